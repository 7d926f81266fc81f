#include "BrevoxaAudioProcessor.h"

void BrevoxaAudioProcessor::prepareToPlay (double, int)
{
}
