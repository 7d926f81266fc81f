#include "BrevoxaAudioProcessor.h"

#include <cmath>

namespace
{
constexpr double lowestTempo = 20.0, highestTempo = 300.0;
constexpr double sameTempo = 0.001;            // BPM
constexpr double clicklessTapeSeconds = 600.0; // a reel without audio yet
} // namespace

//==============================================================================
void BrevoxaAudioProcessor::setProjectTempo (double bpm, int beatsPerBar, int beatUnit)
{
    if (! std::isfinite (bpm))
        bpm = click.getTempo();

    bpm = juce::jlimit (lowestTempo, highestTempo, bpm);
    beatsPerBar = juce::jmax (1, beatsPerBar);
    beatUnit = juce::jmax (1, beatUnit);

    if (std::abs (click.getTempo() - bpm) < sameTempo && click.getBeatsPerBar() == beatsPerBar
        && click.getBeatUnit() == beatUnit)
        return;

    storeTempo (bpm, beatsPerBar, beatUnit);

    if (click.isEnabled())
        renderClickTrack (bpm, beatsPerBar, beatUnit, getStoredClickSubdivision());

    reelChanged.store (true);
}

void BrevoxaAudioProcessor::storeTempo (double bpm, int beatsPerBar, int beatUnit)
{
    click.setTempo (bpm, beatsPerBar, beatUnit);
    setStoredBpm (bpm);
    setStoredBeatsPerBar (beatsPerBar);
    setStoredBeatUnit (beatUnit);
}

double BrevoxaAudioProcessor::clickTapeSeconds (double rate, double trackOneRate) const noexcept
{
    const auto length = tape.trackOneLengthSamples();
    return length > 0 && rate > 0.0 ? length / trackOneRate : clicklessTapeSeconds;
}

void BrevoxaAudioProcessor::setClickEnabled (bool on, double bpm, int beatsPerBar, int beatUnit,
                                             int subdivision)
{
    // Rendering allocates and fills up to an hour of audio: a request from the
    // audio thread (a learned MIDI button) or any other thread is done later on
    // the message thread. Without a message loop (a command-line tool) there is
    // no other thread to wait for.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        mm != nullptr && ! mm->isThisTheMessageThread())
    {
        click.setPostedChange ({ bpm, beatsPerBar, beatUnit, subdivision });
        postBox.post (EnginePostBox::Kind::clickEnabled, on ? 1.0f : 0.0f);
        return;
    }

    if (std::isfinite (bpm) && bpm > 0.0)
    {
        storeTempo (bpm, beatsPerBar, beatUnit);
        setStoredClickSubdivision (subdivision);
    }

    suspendProcessing (true);

    if (on)
    {
        const auto holdSlots = slots.hold();
        const double rate = preparedSampleRate;

        if (! click.isEnabled())
            click.create (rate, clickTapeSeconds (rate, rate));

        click.placeAt (tape.trackOnePositionSeconds());
        renderClickTrack (click.getTempo(), click.getBeatsPerBar(), click.getBeatUnit(),
                          subdivision);
        suspendProcessing (false);
    }
    else
    {
        releaseClickTrack();
        suspendProcessing (false);
    }
}

void BrevoxaAudioProcessor::restoreTempoFromState()
{
    // Stored values come back as they were written; the renderer and the clock
    // cope with any that a hand-edited reel might carry.
    click.setTempo (getStoredBpm(), getStoredBeatsPerBar(), getStoredBeatUnit());
}

void BrevoxaAudioProcessor::releaseClickTrack()
{
    // The track leaves its lane under the lock, so that no block runs it half
    // gone; its tape, up to an hour of it, is freed outside.
    auto oldTape = [this]
    {
        const auto holdSlots = slots.hold();
        return click.release();
    }();

    oldTape.setSize (0, 0);
}

void BrevoxaAudioProcessor::prepareClickTrack()
{
    if (! click.isEnabled())
        return;

    const double rate = preparedSampleRate;
    const auto seconds = clickTapeSeconds (rate, tape.trackOneSampleRate());

    {
        const auto holdSlots = slots.hold();
        click.prepare (rate, seconds);
        click.placeAt (tape.trackOnePositionSeconds());
    }

    renderClickTrack (click.getTempo(), click.getBeatsPerBar(), click.getBeatUnit(),
                      getStoredClickSubdivision());
}

void BrevoxaAudioProcessor::renderClickTrack (double bpm, int beatsPerBar, int beatUnit,
                                              int subdivision)
{
    click.render (preparedSampleRate, getZeroOffset(), bpm, beatsPerBar, beatUnit, subdivision);
}
