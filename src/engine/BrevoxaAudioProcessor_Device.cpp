#include "BrevoxaAudioProcessor.h"

#include "tape/TapePages.h"

#include <cmath>

namespace
{
// TAPE_LENGTH choices, in seconds.
constexpr double tapeLengthChoices[] = { 300.0, 600.0, 1200.0, 1800.0, 2700.0, 3600.0 };

using EngineValues::valueOr;
} // namespace

void BrevoxaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);
    const auto rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;

    // New tapes are mapped in the background once everything here is allocated.
    const TapePages::PassHold holdPagePass;

    lanes.prepare(); // the lanes get their points once, at the first preparation

    // A named reel recorded at another rate is no longer that reel: its tracks
    // are about to be re-sized and lose their audio.
    {
        const auto firstRate = tape.trackOneSampleRate();
        const auto name = getCurrentReelName();

        if (name.isNotEmpty() && name != "Untitled" && tape.trackOneLengthSamples() > 0
            && firstRate > 0.0 && std::abs (firstRate - rate) > 1.0)
        {
            setCurrentReelName ("Untitled");
            setZeroOffset (0.0);
            tape.setAllDirty (false);
            setTransportState (stopped);
            releaseClickTrack(); // a click rendered for the old rate
        }
    }

    // The mechanics rest and the motor stops; a device change is no shuttle move.
    transport.prepare (rate);

    // The reel keeps its length in seconds; a reel without audio yet takes TAPE_LENGTH.
    double tapeSeconds = 600.0;

    if (tape.trackOneLengthSamples() > 0 && tape.trackOneSampleRate() > 0.0)
    {
        tapeSeconds = tape.trackOneLengthSamples() / tape.trackOneSampleRate();
    }
    else
    {
        const auto choice = (int) valueOr (params.tapeLength, 1.0f);
        tapeSeconds = tapeLengthChoices[juce::jlimit (0, 5, choice)];
    }

    tape.prepare (rate, tapeSeconds);
    console.prepare (rate, maxBlock, deviceManager);
    slots.prepare (rate, maxBlock);

    preparedSampleRate = rate;
    preparedBlockSize = maxBlock;

    // A device block longer than this one runs in sub-blocks through these.
    subBlockAudio.setSize (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()),
                           maxBlock);
    subBlockMidi.ensureSize (reservedMidiBytes);
    subBlockMidiOut.ensureSize (reservedMidiBytes);
    midiOutRoom.ensureSize (reservedMidiBytes); // again after a block took it
    midiOutRoomStorage = midiOutRoom.data.getRawDataPointer();
    tape.resetDefectRefresh();
    prepareClickTrack(); // at the new rate, once the tracks have their length

    setTransportState (stopped);
    tape.disarmAll();
}

ConsoleMix::LiveBounceStart BrevoxaAudioProcessor::startLiveBounce (const juce::File& file)
{
    const double rate = preparedSampleRate;
    return console.startLiveBounce (file, rate > 0.0 ? rate : 44100.0);
}
