#include "BrevoxaAudioProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout BrevoxaAudioProcessor::createParameterLayout()
{
    return {};
}
