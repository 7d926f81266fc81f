#include "BrevoxaAudioProcessor.h"

void BrevoxaAudioProcessor::setTransportState (int newState)
{
    transportState.store (newState);
}

void BrevoxaAudioProcessor::decideBlockSpeed() noexcept
{
    commandedSpeed = 0.0;
}

void BrevoxaAudioProcessor::runPunchForBlock() noexcept
{
}

double BrevoxaAudioProcessor::nextCurrentSpeed() noexcept
{
    currentSpeed = commandedSpeed;
    return currentSpeed;
}
