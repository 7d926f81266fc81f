#include "BrevoxaAudioProcessor.h"

void BrevoxaAudioProcessor::setLoopInHere()
{
    transport.setLoopInHere();
    reelChanged.store (true);
}

void BrevoxaAudioProcessor::setLoopOutHere()
{
    transport.setLoopOutHere();
    reelChanged.store (true);
}

void BrevoxaAudioProcessor::clearLoop()
{
    transport.clearLoop();
    reelChanged.store (true);
}

void BrevoxaAudioProcessor::toggleLoop()
{
    transport.toggleLoop();
    reelChanged.store (true);
}

double BrevoxaAudioProcessor::cutLoopRegion()
{
    const auto start = getLoopStart();
    const auto end = getLoopEnd();

    if (start >= end)
        return start;

    suspendProcessing (true);

    if (tape.cutRegion (getSampleRate(), start, end))
    {
        transport.setLoopActive (false);
        setZeroPoint();
    }

    suspendProcessing (false);
    return start;
}
