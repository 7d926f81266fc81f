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

    // The save lock first, as for a track swap: a recovery write reads the
    // track buffers without suspending processing.
    const auto saving = tape.holdSaveLock();
    suspendProcessing (true);

    if (tape.cutRegion (getSampleRate(), start, end))
    {
        transport.setLoopActive (false);
        setZeroPoint();

        // The click is no track of the reel: it goes with track 1 and its
        // grid starts again from the new zero mark.
        if (click.isEnabled())
        {
            {
                const auto holdSlots = slots.hold();
                click.placeAt (tape.trackOnePublishedSeconds());
            }

            renderClickTrack (click.getTempo(), click.getBeatsPerBar(), click.getBeatUnit(),
                              getStoredClickSubdivision());
        }
    }

    suspendProcessing (false);
    return start;
}
