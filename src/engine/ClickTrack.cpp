/*
 * Synthesises a metronome onto a tape track and configures that track for each audio block, so
 * that it plays from its own lane of the tape bank. The track has to exist first: create makes and
 * prepares it, render then writes the clicks, and placeAt or setPositionSeconds moves its heads.
 * While there is no track, the methods that work on it return without effect. Tempo and signature
 * sit apart in atomics, and render takes its own as arguments instead of reading them.
 */
#include "ClickTrack.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double clickSeconds = 0.05;        // every click sound
constexpr double longestGridSeconds = 1.0e6; // beyond any tape; keeps sample counts finite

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
        // The exponent depends on i / n, so the decay fits the burst at any sample rate: from 1 at
        // the start to about e^-15 (0.0000003) at the end, which lets the sound stop without an
        // audible step.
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
    // NaN and infinity also give 0. The cap is applied before the cast, so the value fits 64 bits:
    // at 48000 Hz it is 4.8e10 samples, too many for an int.
    return std::isfinite (samples) && samples > 0.0
               ? (juce::int64) juce::jmin (samples, longestGridSeconds * sampleRate)
               : 0;
}

juce::int64 positiveModulo (juce::int64 x, juce::int64 m) noexcept
{
    // The C++ remainder takes the sign of x, so points before the zero mark need the correction:
    // -3 modulo 10 gives -3, then 7. m must be positive.
    const auto r = x % m;
    return r < 0 ? r + m : r;
}

using EngineValues::isOn;
using EngineValues::valueOr;
} // namespace

//==============================================================================
void ClickTrack::setTempo (double bpm, int beatsPerBar, int beatUnit) noexcept
{
    // Only the stored values change here. Clicks already on the tape keep their old spacing until
    // render runs again.
    projectTempo.store (bpm);
    projectBeatsPerBar.store (beatsPerBar);
    projectBeatUnit.store (beatUnit);
}

void ClickTrack::setPostedChange (const PostedChange& change) noexcept
{
    // Posting a change leaves the project tempo and the tape as they are.
    postedBpm.store (change.bpm);
    postedBeatsPerBar.store (change.beatsPerBar);
    postedBeatUnit.store (change.beatUnit);
    postedSubdivision.store (change.subdivision);
}

ClickTrack::PostedChange ClickTrack::getPostedChange() const noexcept
{
    return { postedBpm.load(), postedBeatsPerBar.load(), postedBeatUnit.load(),
             postedSubdivision.load() };
}

//==============================================================================
void ClickTrack::create (double sampleRate, double tapeSeconds)
{
    if (clickTrack != nullptr)
        return;

    // The track is prepared before it becomes the member, so isEnabled cannot report one whose
    // preparation failed with an exception.
    auto track = std::make_unique<TapeTrack> (tapeBank, clickLane);
    track->prepare (sampleRate, tapeSeconds);
    clickTrack = std::move (track);
}

juce::AudioBuffer<float> ClickTrack::release() noexcept
{
    juce::AudioBuffer<float> tape;

    // The swap takes the samples out of the track first, so the reset below does not free them
    // while the caller holds the lock.
    if (clickTrack != nullptr)
        std::swap (tape, clickTrack->getTapeBuffer());

    clickTrack.reset();
    return tape;
}

void ClickTrack::prepare (double sampleRate, double tapeSeconds)
{
    if (clickTrack != nullptr)
        clickTrack->prepare (sampleRate, tapeSeconds);
}

void ClickTrack::placeAt (double seconds) noexcept
{
    if (clickTrack == nullptr)
        return;

    clickTrack->setPositionSeconds (seconds);
    clickTrack->setOutputGain (1.0f);
}

void ClickTrack::setPositionSeconds (double seconds) noexcept
{
    if (clickTrack != nullptr)
        clickTrack->setPositionSeconds (seconds);
}

void ClickTrack::seed (juce::int64 seed) noexcept
{
    if (clickTrack != nullptr)
        clickTrack->getChannel().setRandomSeed (seed);
}

void ClickTrack::render (double fs, double zeroOffsetSeconds, double bpm, int beatsPerBar,
                         int beatUnit, int subdivision)
{
    if (clickTrack == nullptr)
        return;

    auto& tape = clickTrack->getTapeBuffer();
    // Clearing comes before the checks, so arguments rejected below leave a silent tape and not
    // the previous grid.
    tape.clear();

    // A signature of 0 has no beats; the track stays silent like one without a rate.
    if (! (fs > 0.0) || ! std::isfinite (bpm) || bpm <= 0.0 || beatsPerBar <= 0 || beatUnit <= 0
        || tape.getNumChannels() < 1)
        return;

    // The tempo counts quarter notes and beatUnit scales them: 120 bpm in 6/8 gives 4 / 8 * 60 /
    // 120 = 0.25 s a beat.
    const auto beatSeconds = 4.0 / beatUnit * 60.0 / bpm;
    const auto gridSeconds = subdivision == 1   ? beatSeconds / 2.0
                             : subdivision == 2 ? beatSeconds / 4.0
                                                : beatSeconds;

    // The bar is a multiple of the beat already cut to whole samples, so bar lines stay on beat
    // lines. Its cap keeps a huge beatsPerBar within 64 bits.
    const auto beat = samplesOf (beatSeconds, fs);
    const auto bar = (juce::int64) juce::jmin ((double) beatsPerBar * (double) beat, 1.0e15);
    const auto grid = samplesOf (gridSeconds, fs);
    const auto n = (int) samplesOf (clickSeconds, fs);

    // A grid of 0 would divide by zero in the modulo and keep the loop below from advancing.
    if (bar <= 0 || grid <= 0 || n <= 0)
        return;

    const auto bars = renderClickSound (barClick, fs, n);
    const auto beats = renderClickSound (beatClick, fs, n);
    const auto subdivisions = renderClickSound (subdivisionClick, fs, n);

    // The grid runs through the zero mark and on to both ends of the tape.
    const auto zero = (juce::int64) (fs * zeroOffsetSeconds);
    const auto length = (juce::int64) tape.getNumSamples();
    const auto halfGrid = grid / 2;
    auto* samples = tape.getWritePointer (0);

    // Starts at the first grid point on the tape that is in step with the zero mark: zero at 30000
    // with a grid of 12000 starts at 6000, so p is negative until the mark.
    for (auto w = positiveModulo (zero, grid); w < length; w += grid)
    {
        const auto p = w - zero;
        const auto& sound = positiveModulo (p, bar) < halfGrid    ? bars
                            : positiveModulo (p, beat) < halfGrid ? beats
                                                                  : subdivisions;
        // The last click is cut off at the end of the tape. Copying replaces samples, so on a grid
        // shorter than a click each new click overwrites the tail of the one before.
        const auto count = (int) juce::jmin ((juce::int64) n, length - w);
        std::copy (sound.begin(), sound.begin() + count, samples + w);
    }

    clickTrack->setRecordedExtent (tape.getNumSamples());
}

//==============================================================================
void ClickTrack::beginBlock (const EngineParameters& params, float hissLevel, float highCut,
                             float age, int format, float noise, double sampleRate,
                             double loopStart, double loopEnd, bool loopOn, bool recordEngaged,
                             bool punchMode, float headGapMs, bool elastic) noexcept
{
    if (clickTrack == nullptr)
        return;

    // The click sounds through the same tape as the reel, with flat EQ.
    const auto lowCut = format == 0 ? 40.0f : format == 1 ? 50.0f : format == 2 ? 60.0f : 80.0f;
    auto& channel = clickTrack->getChannel();
    // The hiss is scaled relative to 0.00015: a hissLevel of 0.0003 with noise 0.5 passes 1.0.
    channel.setParameters (hissLevel / 0.00015f * noise, age, highCut,
                           ! isOn (params.disableNoise));
    channel.setCalibration ((int) valueOr (params.calibration, 0.0f));
    channel.setLowCut (lowCut);
    channel.setTapeFormat (format);
    clickTrack->setStripEq (sampleRate, 1.0f, 1.0f, 1000.0f, 1.0f);
    clickTrack->setLoop (loopStart, loopEnd, loopOn);

    TapeTrack::Controls controls;
    // The head gap is dropped while recording is engaged or punch mode is on.
    controls.headGapMs = recordEngaged || punchMode ? 0.0f : headGapMs;
    controls.monitorMode = 1;
    controls.elastic = elastic;
    tapeBank.setControls (clickLane, controls);
    // Without a track the early return skips this, and the volume keeps its last value.
    clickVolume = valueOr (params.clickVol, 0.0f);
}
