#include "StageKeyboard.h"

#include "SynthBlocks.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float clamped (const std::atomic<float>& value, float low, float high, float fallback) noexcept
{
    const auto v = value.load (std::memory_order_relaxed);
    return std::isfinite (v) ? juce::jlimit (low, high, v) : fallback;
}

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
    constexpr float halfPi = juce::MathConstants<float>::halfPi;

    const auto shifted = x * invTwoPi;
    const auto q = (float) (int) (shifted + (shifted >= 0.0f ? 0.5f : -0.5f));
    auto r = (x - q * twoPiHigh) - q * twoPiLow;
    r = r > halfPi ? pi - r : (r < -halfPi ? -pi - r : r);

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

// Phases wrap once at 2 pi; an increment of more than 2 pi (a very high note's
// upper partial) would otherwise let the phase grow without bound.
inline float advance (float phase, float increment) noexcept
{
    phase += increment;
    if (phase >= twoPi)
    {
        phase -= twoPi;
        if (phase >= twoPi)
            phase = std::fmod (phase, twoPi);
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
} // namespace

struct StageKeyboard::BlockSettings
{
    int model;
    float bendFactor;
    float secondsPerSample;
    float radiansPerHz;
};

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
        voice.state = StageKeyboardVoice::free;
        voice.note = -1;
        voice.keyDown = false;
    }

    tremoloPhase = toneLow = toneHighSplit = 0.0f;
}

void StageKeyboard::noteOn (int note, float velocity) noexcept
{
    auto* chosen = &voices[0];
    auto found = false;

    for (auto wanted : { StageKeyboardVoice::free, StageKeyboardVoice::releasing })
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

    if (!found)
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
        if (voice.note != note || !voice.keyDown)
            continue;

        voice.keyDown = false;
        if (!sustain && voice.state == StageKeyboardVoice::held)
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
        if (voice.state == StageKeyboardVoice::held && !voice.keyDown)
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

void StageKeyboard::renderVoice (StageKeyboardVoice& voice, const BlockSettings& settings,
                                 float* sum, int numSamples) noexcept
{
    const auto dt = settings.secondsPerSample;
    const auto w = voice.frequency * settings.bendFactor * settings.radiansPerHz;
    const auto k = juce::jmax (voice.frequency / 300.0f, 0.5f);
    const auto v = voice.velocity;
    const auto organ = settings.model == tonewheel || settings.model == transistor;
    Decay release (organ ? 50.0f : 12.0f, voice.releaseTime, dt);
    auto& p = voice.phases;

    // The level, age and release bookkeeping shared by every recipe; false
    // once the voice has died away.
    auto level = [&voice, &release, dt] (float& out) noexcept
    {
        if (voice.state == StageKeyboardVoice::held)
        {
            out = voice.age < 0.005f ? voice.age / 0.005f : 1.0f;
            return true;
        }

        out = release.next();
        voice.releaseTime += dt;
        if (out >= 0.001f)
            return true;

        voice.state = StageKeyboardVoice::free;
        return false;
    };

    auto run = [&] (auto&& recipe) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float gain;
            if (!level (gain))
                return;

            sum[i] += gain * recipe();
            voice.age += dt;
        }
    };

    switch (settings.model)
    {
    case rhodes:
    {
        Decay body (0.8f * k, voice.age, dt), tine (10.0f, voice.age, dt);
        const auto index = 2.0f * v + 0.5f;
        run (
            [&]() noexcept
            {
                const auto g = body.next();
                const auto s = (fastSin (fastSin (2.0f * p[0]) * index * g + p[0]) * g
                                + tine.next() * v * fastSin (p[1]) * 0.5f)
                               * v;
                p[0] = advance (p[0], w);
                p[1] = advance (p[1], 14.0f * w);
                return s;
            });
        break;
    }
    case wurli:
    {
        Decay body (1.5f * k, voice.age, dt), index (5.0f, voice.age, dt);
        run (
            [&]() noexcept
            {
                const auto m = index.next() * 2.5f * v + 0.8f;
                const auto h = fastSin (m * fastSin (p[1]) + p[0]);
                const auto s = body.next() * (h + 0.4f * h * h) * v;
                p[0] = advance (p[0], w);
                p[1] = advance (p[1], 2.0f * w);
                return s;
            });
        break;
    }
    case tackPiano:
    {
        Decay body (0.6f * k, voice.age, dt), tack (30.0f, voice.age, dt);
        run (
            [&]() noexcept
            {
                const auto m = fastSin (2.0f * p[0]) * (v + 0.5f);
                auto& n = voice.noiseMemory;
                n = n * 0.5f + SynthBlocks::whiteNoise (noise) * 0.5f;
                const auto s = ((fastSin (m + p[1]) + fastSin (m + p[0]) + fastSin (m + p[2]))
                                    * 0.33f * body.next()
                                + fastSin (3.0f * n + p[3]) * tack.next() * 1.5f)
                               * v;
                p[0] = advance (p[0], w);
                p[1] = advance (p[1], 1.0025f * w);
                p[2] = advance (p[2], 0.9975f * w);
                p[3] = advance (p[3], 12.5f * w);
                return s;
            });
        break;
    }
    case fmPiano:
    {
        Decay body (0.7f * k, voice.age, dt), index (3.0f * k, voice.age, dt);
        run (
            [&]() noexcept
            {
                const auto e = body.next();
                const auto c = fastSin (index.next() * fastSin (p[1]) * 2.0f * v + p[0]) * e * 3.0f;
                const auto s = (fastSin (c + p[2]) + fastSin (c + p[0])) * 0.5f * e * v;
                p[0] = advance (p[0], w);
                p[1] = advance (p[1], 14.0f * w);
                p[2] = advance (p[2], 1.001f * w);
                return s;
            });
        break;
    }
    case tonewheel:
    {
        const auto velocityGain = 0.5f * v + 0.5f;
        run (
            [&]() noexcept
            {
                const auto drawbars = 0.8f * fastSin (p[0]) + fastSin (p[1]) + 0.6f * fastSin (p[2])
                                      + 0.5f * fastSin (p[3]) + 0.4f * fastSin (p[4]);
                const auto click =
                    voice.age < 0.015f
                        ? std::exp (-200.0f * voice.age) * SynthBlocks::whiteNoise (noise) * 0.06f
                        : 0.0f;
                p[0] = advance (p[0], 0.5f * w);
                p[1] = advance (p[1], w);
                p[2] = advance (p[2], 1.4983f * w);
                p[3] = advance (p[3], 2.0f * w);
                p[4] = advance (p[4], 2.9966f * w);
                return (0.3f * drawbars + click) * velocityGain;
            });
        break;
    }
    case transistor:
    {
        const auto velocityGain = 0.5f * v + 0.5f;
        run (
            [&]() noexcept
            {
                // sin 3x and sin 5x from sin x by the multiple-angle identities.
                const auto s1 = fastSin (p[0]), s2 = fastSin (p[1]);
                const auto s1Squared = s1 * s1, s2Squared = s2 * s2;
                const auto s1Triple = s1 * (3.0f - 4.0f * s1Squared);
                const auto s1Quintuple = s1 * (5.0f + s1Squared * (-20.0f + 16.0f * s1Squared));
                const auto s2Triple = s2 * (3.0f - 4.0f * s2Squared);
                const auto q =
                    0.33f * s1Triple + s1 + 0.2f * s1Quintuple + 0.7f * (0.33f * s2Triple + s2);
                const auto s = (q + 0.4f * fastSin (p[2])) * 0.3f * velocityGain;
                p[0] = advance (p[0], w);
                p[1] = advance (p[1], 2.0f * w);
                p[2] = advance (p[2], 3.0f * w);
                return s;
            });
        break;
    }
    default:
        // An unknown model sounds nothing but its voices still age and release.
        run ([]() noexcept { return 0.0f; });
        break;
    }
}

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
                                  1.0f / fs, twoPi / fs };

    const auto driveGain = clamped (drive, 0.0f, 1.0f, 0.0f) * 4.0f + 1.0f;
    const auto tremoloIncrement = clamped (tremoloRateHz, 0.1f, 15.0f, 4.0f) * twoPi / fs;
    const auto depth = juce::jlimit (0.0f, 1.0f,
                                     (std::isfinite (modWheel) ? modWheel : 0.0f)
                                         + clamped (tremoloDepth, 0.0f, 1.0f, 0.0f));
    const auto bassGain =
        juce::Decibels::decibelsToGain (clamped (bass, -1.0f, 1.0f, 0.0f) * 12.0f);
    const auto trebleGain =
        juce::Decibels::decibelsToGain (clamped (treble, -1.0f, 1.0f, 0.0f) * 12.0f);
    const auto outputGain = clamped (volume, 0.0f, 2.0f, 1.0f);
    const auto inputGain = 0.15f * driveGain;

    buffer.setNotClear();

    for (int start = 0; start < numSamples; start += subBlockSize)
    {
        const auto count = juce::jmin (subBlockSize, numSamples - start);
        std::fill (voiceSum.begin(), voiceSum.begin() + count, 0.0f);

        for (auto& voice : voices)
            if (voice.state != StageKeyboardVoice::free)
                renderVoice (voice, settings, voiceSum.data(), count);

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
    model = element.getIntAttribute ("model", rhodes);
    drive = (float) element.getDoubleAttribute ("drive", 0.0);
    bass = (float) element.getDoubleAttribute ("bass", 0.0);
    treble = (float) element.getDoubleAttribute ("treble", 0.0);
    tremoloRateHz = (float) element.getDoubleAttribute ("tremRate", 4.0);
    tremoloDepth = (float) element.getDoubleAttribute ("tremDepth", 0.0);
}
