#pragma once

#include "devices/NumericGuards.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

/** The signal-processing pieces the built-in instruments share: the ladder
    filter, polyBLEP oscillators, noise, smoothing, the common MIDI reading and
    the envelopes, LFO and glide of the subtractive synths. Everything that runs
    in the render is audio-thread safe: no allocation, no locks. */
namespace SynthBlocks
{
/** Four-stage zero-delay-feedback ladder with tanh at the loop input. */
struct LadderFilter
{
    enum Mode
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2
    };

    /** Audio thread. Cutoff is clamped to [20 Hz, 0.45 fs], resonance to [0, 1];
        a non-finite result resets the state and returns 0. */
    float processSample (float input, float cutoffHz, float resonance, double sampleRate,
                         int mode) noexcept;

    void reset() noexcept { s1 = s2 = s3 = s4 = 0.0f; }

    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
};

/** The polyBLEP residual for phase t in [0, 1) and increment dt. */
inline float polyBlep (float t, float dt) noexcept
{
    if (dt < 0.000001f)
        return 0.0f;

    if (t < dt)
    {
        const auto x = t / dt;
        return x + x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const auto x = (t - 1.0f) / dt;
        return x * x + x + x + 1.0f;
    }

    return 0.0f;
}

inline float saw (float p, float dt) noexcept
{
    return 2.0f * p - 1.0f - polyBlep (p, dt);
}

inline float pulse (float p, float dt, float width) noexcept
{
    const auto q = p < width ? 1.0f : -1.0f;
    return q + polyBlep (p, dt) - polyBlep (std::fmod (p + 1.0f - width, 1.0f), dt);
}

inline float square (float p, float dt) noexcept
{
    const auto q = p < 0.5f ? 1.0f : -1.0f;
    return q + polyBlep (p, dt) - polyBlep (std::fmod (p + 0.5f, 1.0f), dt);
}

inline float triangle (float p) noexcept
{
    return 4.0f * std::abs (p - 0.5f) - 1.0f;
}

inline float sine (float p) noexcept
{
    return std::sin (juce::MathConstants<float>::twoPi * p);
}

/** Advances a phase in [0, 1) by dt and wraps it; negative or large steps wrap too. */
inline float advancePhase (float phase, float dt) noexcept
{
    phase += dt;
    phase -= std::floor (phase);
    return phase < 1.0f ? phase : 0.0f;
}

/** Advances an LFO phase in radians, wrapping once at 2 pi. */
inline float advanceLfoPhase (float phase, float increment) noexcept
{
    phase += increment;
    if (phase >= juce::MathConstants<float>::twoPi)
        phase -= juce::MathConstants<float>::twoPi;
    return phase;
}

/** 440 * 2^((note - 69) / 12), computed in double precision. */
inline float noteFrequency (double note) noexcept
{
    return (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0));
}

/** One-pole smoothing coefficient for a time constant in seconds. */
inline float smoothingCoefficient (double timeSeconds, double sampleRate) noexcept
{
    const auto samples = timeSeconds * sampleRate;
    return samples > 0.0 ? (float) (1.0 - std::exp (-1.0 / samples)) : 1.0f;
}

/** White noise in [-1, 1) from the framework's generator. */
inline float whiteNoise (juce::Random& random) noexcept
{
    return 2.0f * random.nextFloat() - 1.0f;
}

/** A noise generator as the instruments make one: seed 1, then seeded randomly. */
inline juce::Random makeNoiseGenerator()
{
    juce::Random random (1);
    random.setSeedRandomly();
    return random;
}

/** Sets an ADSR from times in milliseconds and a sustain level; unchanged
    values leave a running release as it is. Audio thread. */
void setEnvelope (juce::ADSR& adsr, float attackMs, float decayMs, float sustain,
                  float releaseMs) noexcept;

/** A time setting in milliseconds made safe for the render: NaN or infinity
    gives the fallback, and nothing runs longer than 1000 s. Settings arrive
    unchecked from presets and the rack state; every in-range value passes. */
inline float safeTimeMs (float milliseconds, float fallback) noexcept
{
    return juce::jmin (finiteOr (milliseconds, fallback), 1.0e6f);
}

/** A setting held within +-limit; NaN or infinity gives the fallback. */
inline float safeSetting (float value, float fallback, float limit) noexcept
{
    return juce::jlimit (-limit, limit, finiteOr (value, fallback));
}

/** A panel setting read from its atomic for the render: held within
    low..high; NaN or infinity gives the fallback. Settings arrive unchecked
    from presets, rack files and learned controls. */
inline float clampedSetting (const std::atomic<float>& value, float low, float high,
                             float fallback) noexcept
{
    const auto v = value.load (std::memory_order_relaxed);
    return std::isfinite (v) ? juce::jlimit (low, high, v) : fallback;
}

/** A setting the panel (message thread) and learned controllers (audio
    thread, between blocks) write while the render reads it: a relaxed atomic,
    since each value stands alone. It reads and assigns like the plain value
    and copies value by value. Any thread. */
template <typename T>
class Setting
{
public:
    constexpr Setting (T initial = T()) noexcept : value (initial) {}
    Setting (const Setting& other) noexcept : value (other.load()) {}

    Setting& operator= (const Setting& other) noexcept
    {
        store (other.load());
        return *this;
    }

    Setting& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }
    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free, "the render reads settings");
};

/** A setting's value, read once for a block. Any thread. */
template <typename T>
T load (const Setting<T>& setting) noexcept
{
    return setting.load();
}

/** The settings the subtractive synths share, as the user sets them: the
    filter, the filter and amplitude envelopes and the LFO. Each synth adds its
    own; defaults are the construction defaults. The render reads each once
    per block. */
struct SubtractiveSettings
{
    Setting<float> cutoffHz{ 1000.0f };
    Setting<float> resonance{ 0.5f };
    Setting<float> filterEnvAmountHz{ 4000.0f };
    Setting<float> filterAttackMs{ 5.0f }, filterDecayMs{ 500.0f }, filterSustain{ 0.2f },
        filterReleaseMs{ 500.0f };
    Setting<float> ampAttackMs{ 5.0f }, ampDecayMs{ 500.0f }, ampSustain{ 1.0f },
        ampReleaseMs{ 500.0f };
    Setting<float> lfoRateHz{ 5.0f };
    Setting<float> lfoAmount{ 0.0f };
    Setting<int> lfoTarget{ 0 }; // the synth's own targets; 0 is pitch in each
};

/** The envelopes' settings as one block reads them. */
struct EnvelopeTimes
{
    float filterAttackMs, filterDecayMs, filterSustain, filterReleaseMs;
    float ampAttackMs, ampDecayMs, ampSustain, ampReleaseMs;
};

/** Reads the envelope settings once, each made safe for the render. Audio thread. */
EnvelopeTimes envelopeTimes (const SubtractiveSettings& settings) noexcept;

/** Sets a voice's envelopes from a block's envelope settings. Audio thread. */
void setEnvelopes (juce::ADSR& filterEnvelope, juce::ADSR& ampEnvelope,
                   const EnvelopeTimes& times) noexcept;

/** Write the filter's, the envelopes' and the LFO's settings as attributes of
    a rack or preset element, each group where the synth's attributes place
    it. Message thread. */
void writeFilterState (juce::XmlElement& element, const SubtractiveSettings& settings);
void writeEnvelopeState (juce::XmlElement& element, const SubtractiveSettings& settings);
void writeLfoState (juce::XmlElement& element, const SubtractiveSettings& settings);

/** Reads the shared settings, a missing attribute giving its default.
    Message thread. */
void readSubtractiveState (const juce::XmlElement& element, SubtractiveSettings& settings);

/** The glide's smoothing coefficient for a glide time in milliseconds (never
    shorter than 2 ms; NaN or infinity gives the fallback). */
inline float glideCoefficient (float glideMs, float fallbackMs, double sampleRate) noexcept
{
    return smoothingCoefficient (juce::jmax (safeTimeMs (glideMs, fallbackMs), 2.0f) * 0.001,
                                 sampleRate);
}

/** The LFO's phase increment in radians per sample for a rate setting held
    within 0..1000 Hz (NaN or infinity: 5 Hz). */
inline float lfoIncrement (float rateHz, float sampleRate) noexcept
{
    const auto rate = juce::jlimit (0.0f, 1000.0f, finiteOr (rateHz, 5.0f));
    return rate * juce::MathConstants<float>::twoPi / sampleRate;
}

/** The LFO's depth: half the mod wheel plus the amount setting (within +-10). */
inline float lfoDepth (float modWheel, float amount) noexcept
{
    return modWheel * 0.5f + safeSetting (amount, 0.0f, 10.0f);
}

/** Pitch-wheel position (0..16383) to a bend of +-2 semitones. */
inline float pitchWheelToSemitones (int value) noexcept
{
    return (float) (value - 8192) / 8192.0f * 2.0f;
}

/** Reads every event of a block before rendering, as all built-in instruments
    do: offsets are ignored, so a note starts with the block it arrives in.
    The instrument provides noteOn (note, velocity), noteOff (note),
    setModWheel (0..1), setPitchBend (semitones), setSustain (bool) and
    allNotesOff (). Audio thread. */
template <typename Instrument>
void readMidi (const juce::MidiBuffer& midi, Instrument& instrument)
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (message.isNoteOn())
            instrument.noteOn (message.getNoteNumber(), message.getVelocity() * 0.007874016f);
        else if (message.isNoteOff())
            instrument.noteOff (message.getNoteNumber());
        else if (message.isPitchWheel())
            instrument.setPitchBend (pitchWheelToSemitones (message.getPitchWheelValue()));
        else if (message.isController())
        {
            const auto number = message.getControllerNumber();
            const auto value = message.getControllerValue();

            if (number == 1)
                instrument.setModWheel ((float) value / 127.0f);
            else if (number == 64)
                instrument.setSustain (value > 63);
            else if (number == 120 || number == 123)
                instrument.allNotesOff();
        }
    }
}

/** Adds a mono sample to channel 0 and, when present, channel 1. */
inline void addToOutput (juce::AudioBuffer<float>& buffer, int sample, float value) noexcept
{
    buffer.addSample (0, sample, value);
    if (buffer.getNumChannels() > 1)
        buffer.addSample (1, sample, value);
}
} // namespace SynthBlocks
