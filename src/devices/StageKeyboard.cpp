#include "StageKeyboard.h"

#include "SynthBlocks.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace
{
constexpr float radiansPerCycle = juce::MathConstants<float>::twoPi;

using SynthBlocks::clampedSetting;

// sin for the moderate arguments the recipes produce (|x| < 100): reduced to
// [-pi/2, pi/2] and evaluated by its Taylor series to x^11, whose error there
// (below 1e-7) is under the float rounding of the library sin. Twenty-four
// voices with up to six sines each per sample need this to stay cheap.
inline float fastSin (float x) noexcept
{
    constexpr float invTwoPi = 0.159154943f;
    constexpr float twoPiHigh = 6.28125f; // few mantissa bits: q * twoPiHigh is exact
    constexpr float twoPiLow = 0.00193530717958647692f;
    constexpr float pi = juce::MathConstants<float>::pi;

    // Round to the nearest whole turn by the 1.5 * 2^23 trick: branch-free, so
    // loops over arrays of arguments vectorize.
    constexpr float roundingShift = 12582912.0f;
    const auto q = (x * invTwoPi + roundingShift) - roundingShift;
    auto r = (x - q * twoPiHigh) - q * twoPiLow;
    // Fold [-pi, pi] onto [-pi/2, pi/2] by sin (r) = sin (pi - r), written as
    // min and max so that no branch stops vectorization.
    r = std::min (r, pi - r);
    r = std::max (r, -pi - r);

    const auto r2 = r * r;
    return r
           * (1.0f
              + r2
                    * (-1.66666667e-1f
                       + r2
                             * (8.33333333e-3f
                                + r2
                                      * (-1.98412698e-4f
                                         + r2 * (2.75573192e-6f + r2 * -2.50521084e-8f)))));
}

// The framework generator's white noise (its 48-bit congruential step and its
// float mapping, capped below 1) without a call per sample: the seed is taken
// from the instrument's generator for a block and handed back after it.
class NoiseStream
{
public:
    explicit NoiseStream (juce::Random& r) noexcept : random (r), seed ((std::uint64_t) r.getSeed())
    {
    }

    ~NoiseStream() { random.setSeed ((juce::int64) seed); }

    float nextNoise() noexcept
    {
        seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        const auto value = (float) (std::uint32_t) (seed >> 16) / 4294967296.0f;
        return 2.0f * (value == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : value) - 1.0f;
    }

    NoiseStream (const NoiseStream&) = delete;
    NoiseStream& operator= (const NoiseStream&) = delete;

private:
    juce::Random& random;
    std::uint64_t seed;
};

// Phases wrap once at 2 pi; an increment of more than 2 pi (a very high note's
// upper partial) would otherwise let the phase grow without bound.
inline float advanceRadians (float phase, float increment) noexcept
{
    phase += increment;
    if (phase >= radiansPerCycle)
    {
        phase -= radiansPerCycle;
        if (phase >= radiansPerCycle)
            phase = std::fmod (phase, radiansPerCycle);
    }
    return phase;
}

// A decaying exponential exp (-rate * t), exact at the start of a sub-block and
// stepped by multiplication inside it.
struct Decay
{
    Decay (float rate, float t, float secondsPerSample) noexcept
        : value (std::exp (-rate * t)), step (std::exp (-rate * secondsPerSample))
    {
    }

    float next() noexcept
    {
        const auto v = value;
        value *= step;
        return v;
    }

    float value, step;
};
struct BlockSettings
{
    int model;
    float bendFactor;
    float secondsPerSample;
    float radiansPerHz;
};

// Voices are rendered at most this many samples at a time.
constexpr int maxSubBlock = 256;
} // namespace

StageKeyboard::StageKeyboard() : noise (SynthBlocks::makeNoiseGenerator())
{
    prepare (sampleRate, 0);
}

void StageKeyboard::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    reset();
}

void StageKeyboard::reset() noexcept
{
    for (auto& voice : voices)
    {
        voice.state = StageKeyboardVoice::idle;
        voice.note = -1;
        voice.keyDown = false;
    }

    tremoloPhase = toneLow = toneHighSplit = 0.0f;
}

void StageKeyboard::noteOn (int note, float velocity) noexcept
{
    auto* chosen = &voices[0];
    auto found = false;

    for (auto wanted : { StageKeyboardVoice::idle, StageKeyboardVoice::releasing })
    {
        for (auto& voice : voices)
        {
            if (voice.state == wanted)
            {
                chosen = &voice;
                found = true;
                break;
            }
        }

        if (found)
            break;
    }

    if (! found)
        for (auto& voice : voices)
            if (voice.age > chosen->age)
                chosen = &voice;

    chosen->note = note;
    chosen->keyDown = true;
    chosen->velocity = velocity;
    chosen->state = StageKeyboardVoice::held;
    chosen->age = 0.0f;
    chosen->releaseTime = 0.0f;
    chosen->frequency = SynthBlocks::noteFrequency (note);
    chosen->phases.fill (0.0f);
}

void StageKeyboard::noteOff (int note) noexcept
{
    for (auto& voice : voices)
    {
        if (voice.note != note || ! voice.keyDown)
            continue;

        voice.keyDown = false;
        if (! sustain && voice.state == StageKeyboardVoice::held)
        {
            voice.state = StageKeyboardVoice::releasing;
            voice.releaseTime = 0.0f;
        }
    }
}

void StageKeyboard::setSustain (bool on) noexcept
{
    sustain = on;
    if (on)
        return;

    for (auto& voice : voices)
    {
        if (voice.state == StageKeyboardVoice::held && ! voice.keyDown)
        {
            voice.state = StageKeyboardVoice::releasing;
            voice.releaseTime = 0.0f;
        }
    }
}

void StageKeyboard::allNotesOff() noexcept
{
    sustain = false;
    for (auto& voice : voices)
    {
        voice.keyDown = false;
        if (voice.state == StageKeyboardVoice::held)
        {
            voice.state = StageKeyboardVoice::releasing;
            voice.releaseTime = 0.0f;
        }
    }
}

namespace
{
void renderVoice (StageKeyboardVoice& voice, const BlockSettings& settings, NoiseStream& noise,
                  float* sum, int numSamples) noexcept
{
    // Two passes: the sequential part (levels, ages, phases, decays and noise,
    // each as the recipes step them) fills arrays, then the sines run over
    // those arrays in loops the compiler can vectorize.
    struct Partials
    {
        int count;
        float multiples[5];
    };

    static constexpr Partials partials[] = {
        { 2, { 1.0f, 14.0f } },                        // StageKeyboard::tinePiano
        { 2, { 1.0f, 2.0f } },                         // StageKeyboard::reedPiano
        { 4, { 1.0f, 1.0025f, 0.9975f, 12.5f } },      // tack piano
        { 3, { 1.0f, 14.0f, 1.001f } },                // fm piano
        { 5, { 0.5f, 1.0f, 1.4983f, 2.0f, 2.9966f } }, // StageKeyboard::tonewheel
        { 3, { 1.0f, 2.0f, 3.0f } },                   // StageKeyboard::transistor
    };

    const auto dt = settings.secondsPerSample;
    const auto w = voice.frequency * settings.bendFactor * settings.radiansPerHz;
    const auto k = juce::jmax (voice.frequency / 300.0f, 0.5f);
    const auto v = voice.velocity;
    const auto recipe = settings.model;
    const auto organ = recipe == StageKeyboard::tonewheel || recipe == StageKeyboard::transistor;
    const auto startAge = voice.age;

    alignas (16) float level[maxSubBlock];
    alignas (16) float extra[maxSubBlock]; // tack noise memory, or StageKeyboard::tonewheel click
    alignas (16) float phase[5][maxSubBlock];
    alignas (16) float decayA[maxSubBlock], decayB[maxSubBlock];

    // Level, age and release; the voice may die away inside the block.
    auto count = 0;
    Decay release (organ ? 50.0f : 12.0f, voice.releaseTime, dt);
    for (; count < numSamples; ++count)
    {
        if (voice.state == StageKeyboardVoice::held)
        {
            level[count] = voice.age < 0.005f ? voice.age / 0.005f : 1.0f;
        }
        else
        {
            level[count] = release.next();
            voice.releaseTime += dt;
            if (level[count] < 0.001f)
            {
                voice.state = StageKeyboardVoice::idle;
                break;
            }
        }

        if (recipe == StageKeyboard::tonewheel)
            extra[count] = voice.age < 0.015f
                               ? std::exp (-200.0f * voice.age) * noise.nextNoise() * 0.06f
                               : 0.0f;

        voice.age += dt;
    }

    if (recipe == StageKeyboard::tackPiano)
    {
        auto n = voice.noiseMemory;
        for (int i = 0; i < count; ++i)
        {
            n = n * 0.5f + noise.nextNoise() * 0.5f;
            extra[i] = n;
        }
        voice.noiseMemory = n;
    }

    if (! juce::isPositiveAndBelow (recipe, (int) std::size (partials)))
        return; // an unknown model sounds nothing, but its voices still age and release

    // All partials in one loop, so that their separate running sums overlap.
    auto fillPhases = [&] (auto numPartials) noexcept
    {
        constexpr auto n = (std::size_t) decltype (numPartials)::value;
        std::array<float, n> p, increment;
        for (std::size_t j = 0; j < n; ++j)
        {
            p[j] = voice.phases[j];
            increment[j] = partials[recipe].multiples[j] * w;
        }

        for (int i = 0; i < count; ++i)
        {
            for (std::size_t j = 0; j < n; ++j)
            {
                phase[j][i] = p[j];
                p[j] = advanceRadians (p[j], increment[j]);
            }
        }

        for (std::size_t j = 0; j < n; ++j)
            voice.phases[j] = p[j];
    };

    switch (partials[recipe].count)
    {
    case 2:
        fillPhases (std::integral_constant<int, 2>());
        break;
    case 3:
        fillPhases (std::integral_constant<int, 3>());
        break;
    case 4:
        fillPhases (std::integral_constant<int, 4>());
        break;
    default:
        fillPhases (std::integral_constant<int, 5>());
        break;
    }

    auto fillDecays = [&] (float rateA, float rateB) noexcept
    {
        Decay a (rateA, startAge, dt), b (rateB, startAge, dt);
        for (int i = 0; i < count; ++i)
        {
            decayA[i] = a.next();
            decayB[i] = b.next();
        }
    };

    const float* __restrict p1 = phase[0];
    const float* __restrict p2 = phase[1];
    const float* __restrict p3 = phase[2];
    const float* __restrict p4 = phase[3];
    const float* __restrict p5 = phase[4];
    const float* __restrict gA = decayA;
    const float* __restrict gB = decayB;
    const float* __restrict x = extra;
    const float* __restrict l = level;
    float* __restrict out = sum;

    switch (recipe)
    {
    case StageKeyboard::tinePiano:
    {
        fillDecays (0.8f * k, 10.0f);
        const auto index = 2.0f * v + 0.5f;
        for (int i = 0; i < count; ++i)
        {
            const auto g = gA[i];
            out[i] += l[i]
                      * ((fastSin (fastSin (2.0f * p1[i]) * index * g + p1[i]) * g
                          + gB[i] * v * fastSin (p2[i]) * 0.5f)
                         * v);
        }
        break;
    }
    case StageKeyboard::reedPiano:
    {
        fillDecays (1.5f * k, 5.0f);
        for (int i = 0; i < count; ++i)
        {
            const auto m = gB[i] * 2.5f * v + 0.8f;
            const auto h = fastSin (m * fastSin (p2[i]) + p1[i]);
            out[i] += l[i] * (gA[i] * (h + 0.4f * h * h) * v);
        }
        break;
    }
    case StageKeyboard::tackPiano:
    {
        fillDecays (0.6f * k, 30.0f);
        const auto index = v + 0.5f;
        for (int i = 0; i < count; ++i)
        {
            const auto m = fastSin (2.0f * p1[i]) * index;
            out[i] += l[i]
                      * (((fastSin (m + p2[i]) + fastSin (m + p1[i]) + fastSin (m + p3[i])) * 0.33f
                              * gA[i]
                          + fastSin (3.0f * x[i] + p4[i]) * gB[i] * 1.5f)
                         * v);
        }
        break;
    }
    case StageKeyboard::fmPiano:
    {
        fillDecays (0.7f * k, 3.0f * k);
        for (int i = 0; i < count; ++i)
        {
            const auto e = gA[i];
            const auto c = fastSin (gB[i] * fastSin (p2[i]) * 2.0f * v + p1[i]) * e * 3.0f;
            out[i] += l[i] * ((fastSin (c + p3[i]) + fastSin (c + p1[i])) * 0.5f * e * v);
        }
        break;
    }
    case StageKeyboard::tonewheel:
    {
        const auto velocityGain = 0.5f * v + 0.5f;
        for (int i = 0; i < count; ++i)
        {
            const auto drawbars = 0.8f * fastSin (p1[i]) + fastSin (p2[i]) + 0.6f * fastSin (p3[i])
                                  + 0.5f * fastSin (p4[i]) + 0.4f * fastSin (p5[i]);
            out[i] += l[i] * ((0.3f * drawbars + x[i]) * velocityGain);
        }
        break;
    }
    case StageKeyboard::transistor:
    {
        const auto velocityGain = 0.5f * v + 0.5f;
        for (int i = 0; i < count; ++i)
        {
            // sin 3x and sin 5x from sin x by the multiple-angle identities.
            const auto s1 = fastSin (p1[i]), s2 = fastSin (p2[i]);
            const auto s1Squared = s1 * s1, s2Squared = s2 * s2;
            const auto s1Triple = s1 * (3.0f - 4.0f * s1Squared);
            const auto s1Quintuple = s1 * (5.0f + s1Squared * (-20.0f + 16.0f * s1Squared));
            const auto s2Triple = s2 * (3.0f - 4.0f * s2Squared);
            const auto q =
                0.33f * s1Triple + s1 + 0.2f * s1Quintuple + 0.7f * (0.33f * s2Triple + s2);
            out[i] += l[i] * ((q + 0.4f * fastSin (p3[i])) * 0.3f * velocityGain);
        }
        break;
    }
    default:
        break;
    }
}
} // namespace

void StageKeyboard::processBlock (juce::AudioBuffer<float>& buffer,
                                  const juce::MidiBuffer& midi) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    SynthBlocks::readMidi (midi, *this);

    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    const auto fs = (float) sampleRate;
    const auto bend = std::isfinite (bendSemitones) ? bendSemitones : 0.0f;
    const BlockSettings settings{ model.load (std::memory_order_relaxed), std::exp2 (bend / 12.0f),
                                  1.0f / fs, radiansPerCycle / fs };

    const auto driveGain = clampedSetting (drive, 0.0f, 1.0f, 0.0f) * 4.0f + 1.0f;
    const auto tremoloIncrement =
        clampedSetting (tremoloRateHz, 0.1f, 15.0f, 4.0f) * radiansPerCycle / fs;
    const auto depth = juce::jlimit (0.0f, 1.0f,
                                     (std::isfinite (modWheel) ? modWheel : 0.0f)
                                         + clampedSetting (tremoloDepth, 0.0f, 1.0f, 0.0f));
    const auto bassGain =
        juce::Decibels::decibelsToGain (clampedSetting (bass, -1.0f, 1.0f, 0.0f) * 12.0f);
    const auto trebleGain =
        juce::Decibels::decibelsToGain (clampedSetting (treble, -1.0f, 1.0f, 0.0f) * 12.0f);
    const auto outputGain = clampedSetting (volume, 0.0f, 2.0f, 1.0f);
    const auto inputGain = 0.15f * driveGain;

    buffer.setNotClear();

    static_assert (subBlockSize <= maxSubBlock);
    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        const auto count = juce::jmin (subBlockSize, numSamples - start);
        std::fill (voiceSum.begin(), voiceSum.begin() + count, 0.0f);

        NoiseStream noiseStream (noise);
        for (auto& voice : voices)
            if (voice.state != StageKeyboardVoice::idle)
                renderVoice (voice, settings, noiseStream, voiceSum.data(), count);

        for (int i = 0; i < count; ++i)
        {
            tremoloPhase = SynthBlocks::advanceLfoPhase (tremoloPhase, tremoloIncrement);
            const auto tremolo = 1.0f - (std::sin (tremoloPhase) * 0.5f + 0.5f) * depth;

            const auto sum = voiceSum[(size_t) i];
            toneLow += (sum - toneLow) * 0.05f;
            toneHighSplit += (sum - toneHighSplit) * 0.4f;
            const auto shaped =
                sum + (bassGain - 1.0f) * toneLow + (trebleGain - 1.0f) * (sum - toneHighSplit);

            SynthBlocks::addToOutput (buffer, start + i,
                                      std::tanh (shaped * inputGain) * tremolo * outputGain);
        }
    }

    // The tone filters ring down towards zero in silence: keep them out of
    // the denormal range.
    if (std::abs (toneLow) < 1.0e-15f)
        toneLow = 0.0f;
    if (std::abs (toneHighSplit) < 1.0e-15f)
        toneHighSplit = 0.0f;
}

// Attribute names are those of presets and rack state: a file format, never rename.
void StageKeyboard::writeState (juce::XmlElement& element) const
{
    element.setAttribute ("masterVol", (double) volume.load());
    element.setAttribute ("model", model.load());
    element.setAttribute ("drive", (double) drive.load());
    element.setAttribute ("bass", (double) bass.load());
    element.setAttribute ("treble", (double) treble.load());
    element.setAttribute ("tremRate", (double) tremoloRateHz.load());
    element.setAttribute ("tremDepth", (double) tremoloDepth.load());
}

void StageKeyboard::readState (const juce::XmlElement& element)
{
    volume = (float) element.getDoubleAttribute ("masterVol", 1.0);
    model = element.getIntAttribute ("model", tinePiano);
    drive = (float) element.getDoubleAttribute ("drive", 0.0);
    bass = (float) element.getDoubleAttribute ("bass", 0.0);
    treble = (float) element.getDoubleAttribute ("treble", 0.0);
    tremoloRateHz = (float) element.getDoubleAttribute ("tremRate", 4.0);
    tremoloDepth = (float) element.getDoubleAttribute ("tremDepth", 0.0);
}
