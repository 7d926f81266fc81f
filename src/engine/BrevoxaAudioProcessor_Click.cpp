#include "BrevoxaAudioProcessor.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double lowestTempo = 20.0, highestTempo = 300.0;
constexpr double sameTempo = 0.001;            // BPM
constexpr double clickSeconds = 0.05;          // every click sound
constexpr double clicklessTapeSeconds = 600.0; // a reel without audio yet
constexpr double longestGridSeconds = 1.0e6;   // beyond any tape; keeps sample counts finite

struct ClickSound
{
    float frequencyHz;
    float gain;
};

// Bar, beat and subdivision: higher and louder on the strong beats.
constexpr ClickSound barClick{ 1600.0f, 2.0f };
constexpr ClickSound beatClick{ 800.0f, 1.5f };
constexpr ClickSound subdivisionClick{ 600.0f, 0.8f };

/** A decaying sine burst of n samples, in single precision like the rest of the tape. */
std::vector<float> renderClickSound (ClickSound sound, double sampleRate, int n)
{
    std::vector<float> samples ((size_t) n);
    const auto fs = (float) sampleRate;
    const auto twoPi = juce::MathConstants<float>::twoPi;

    for (int i = 0; i < n; ++i)
    {
        const auto envelope = std::exp (-15.0f * (float) i / (float) n);
        samples[(size_t) i] =
            std::sin (twoPi * (float) i * sound.frequencyHz / fs) * envelope * sound.gain;
    }

    return samples;
}

/** Whole samples of a length in seconds, 0 for anything not positive. */
juce::int64 samplesOf (double seconds, double sampleRate) noexcept
{
    const auto samples = seconds * sampleRate;
    return std::isfinite (samples) && samples > 0.0
               ? (juce::int64) juce::jmin (samples, longestGridSeconds * sampleRate)
               : 0;
}

juce::int64 positiveModulo (juce::int64 x, juce::int64 m) noexcept
{
    const auto r = x % m;
    return r < 0 ? r + m : r;
}
} // namespace

//==============================================================================
void BrevoxaAudioProcessor::setProjectTempo (double bpm, int beatsPerBar, int beatUnit)
{
    if (! std::isfinite (bpm))
        bpm = projectTempo.load();

    bpm = juce::jlimit (lowestTempo, highestTempo, bpm);
    beatsPerBar = juce::jmax (1, beatsPerBar);
    beatUnit = juce::jmax (1, beatUnit);

    if (std::abs (projectTempo.load() - bpm) < sameTempo && projectBeatsPerBar.load() == beatsPerBar
        && projectBeatUnit.load() == beatUnit)
        return;

    storeTempo (bpm, beatsPerBar, beatUnit);

    if (clickTrack != nullptr)
        renderClickTrack (bpm, beatsPerBar, beatUnit, getStoredClickSubdivision());

    reelChanged.store (true);
}

void BrevoxaAudioProcessor::storeTempo (double bpm, int beatsPerBar, int beatUnit)
{
    projectTempo.store (bpm);
    projectBeatsPerBar.store (beatsPerBar);
    projectBeatUnit.store (beatUnit);
    setStoredBpm (bpm);
    setStoredBeatsPerBar (beatsPerBar);
    setStoredBeatUnit (beatUnit);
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
        postedClickBpm.store (bpm);
        postedClickBeatsPerBar.store (beatsPerBar);
        postedClickBeatUnit.store (beatUnit);
        postedClickSubdivision.store (subdivision);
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
        const juce::ScopedLock slots (slotLock);

        if (clickTrack == nullptr)
        {
            const auto rate = preparedSampleRate;
            auto seconds = clicklessTapeSeconds;

            if (auto* first = getTapeTrack (0);
                first != nullptr && first->getTapeBuffer().getNumSamples() > 0 && rate > 0.0)
                seconds = first->getTapeBuffer().getNumSamples() / rate;

            auto track = std::make_unique<TapeTrack> (tapeBank, clickLane);
            track->prepare (rate, seconds);
            clickTrack = std::move (track);
        }

        clickTrack->setPositionSeconds (trackOnePositionSeconds());
        clickTrack->setOutputGain (1.0f);

        renderClickTrack (projectTempo.load(), projectBeatsPerBar.load(), projectBeatUnit.load(),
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
    projectTempo.store (getStoredBpm());
    projectBeatsPerBar.store (getStoredBeatsPerBar());
    projectBeatUnit.store (getStoredBeatUnit());
}

void BrevoxaAudioProcessor::releaseClickTrack()
{
    juce::AudioBuffer<float> oldTape;

    {
        // The track leaves its lane of the bank under the lock, so no block runs it
        // half gone; its tape, up to an hour of it, is freed outside.
        const juce::ScopedLock slots (slotLock);

        if (clickTrack != nullptr)
            std::swap (oldTape, clickTrack->getTapeBuffer());

        clickTrack.reset();
    }
}

void BrevoxaAudioProcessor::prepareClickTrack()
{
    if (clickTrack == nullptr)
        return;

    const auto rate = preparedSampleRate;
    auto seconds = clicklessTapeSeconds;

    if (auto* first = getTapeTrack (0);
        first != nullptr && first->getTapeBuffer().getNumSamples() > 0 && rate > 0.0)
        seconds = first->getTapeBuffer().getNumSamples() / first->getSampleRate();

    {
        const juce::ScopedLock slots (slotLock);
        clickTrack->prepare (rate, seconds);
        clickTrack->setPositionSeconds (trackOnePositionSeconds());
        clickTrack->setOutputGain (1.0f);
    }

    renderClickTrack (projectTempo.load(), projectBeatsPerBar.load(), projectBeatUnit.load(),
                      getStoredClickSubdivision());
}

void BrevoxaAudioProcessor::renderClickTrack (double bpm, int beatsPerBar, int beatUnit,
                                              int subdivision)
{
    if (clickTrack == nullptr)
        return;

    auto& tape = clickTrack->getTapeBuffer();
    tape.clear();

    const auto fs = preparedSampleRate;

    // A signature of 0 has no beats; the track stays silent like one without a rate.
    if (! (fs > 0.0) || ! std::isfinite (bpm) || bpm <= 0.0 || beatsPerBar <= 0 || beatUnit <= 0
        || tape.getNumChannels() < 1)
        return;

    const auto beatSeconds = 4.0 / beatUnit * 60.0 / bpm;
    const auto gridSeconds = subdivision == 1   ? beatSeconds / 2.0
                             : subdivision == 2 ? beatSeconds / 4.0
                                                : beatSeconds;

    const auto beat = samplesOf (beatSeconds, fs);
    const auto bar = (juce::int64) juce::jmin ((double) beatsPerBar * (double) beat, 1.0e15);
    const auto grid = samplesOf (gridSeconds, fs);
    const auto n = (int) samplesOf (clickSeconds, fs);

    if (bar <= 0 || grid <= 0 || n <= 0)
        return;

    const auto bars = renderClickSound (barClick, fs, n);
    const auto beats = renderClickSound (beatClick, fs, n);
    const auto subdivisions = renderClickSound (subdivisionClick, fs, n);

    // The grid runs through the zero mark and on to both ends of the tape.
    const auto zero = (juce::int64) (fs * getZeroOffset());
    const auto length = (juce::int64) tape.getNumSamples();
    const auto halfGrid = grid / 2;
    auto* samples = tape.getWritePointer (0);

    for (auto w = positiveModulo (zero, grid); w < length; w += grid)
    {
        const auto p = w - zero;
        const auto& sound = positiveModulo (p, bar) < halfGrid    ? bars
                            : positiveModulo (p, beat) < halfGrid ? beats
                                                                  : subdivisions;
        const auto count = (int) juce::jmin ((juce::int64) n, length - w);
        std::copy (sound.begin(), sound.begin() + count, samples + w);
    }

    clickTrack->setRecordedExtent (tape.getNumSamples());
}

//==============================================================================
void BrevoxaAudioProcessor::runClickForBlock (float age, int format, float noise, double sampleRate,
                                              bool recordEngaged, bool punchMode,
                                              float headGapMs) noexcept
{
    if (clickTrack == nullptr)
        return;

    // The click sounds through the same tape as the reel, with flat EQ.
    const auto lowCut = format == 0 ? 40.0f : format == 1 ? 50.0f : format == 2 ? 60.0f : 80.0f;
    auto& channel = clickTrack->getChannel();
    channel.setParameters (reelMechanics.getHissAmount() / 0.00015f * noise, age,
                           reelMechanics.getHighCut(),
                           params.disableNoise == nullptr || params.disableNoise->load() <= 0.5f);
    channel.setCalibration (params.calibration != nullptr ? (int) params.calibration->load() : 0);
    channel.setLowCut (lowCut);
    channel.setTapeFormat (format);
    clickTrack->setStripEq (sampleRate, 1.0f, 1.0f, 1000.0f, 1.0f);
    clickTrack->setLoop (getLoopStart(), getLoopEnd(), isLoopActive());

    clickGapMs = recordEngaged || punchMode ? 0.0f : headGapMs;
    clickVolume = params.clickVol != nullptr ? params.clickVol->load() : 0.0f;
}
