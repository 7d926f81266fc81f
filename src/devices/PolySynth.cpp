/*
 * Plays notes on a fixed set of voices, each with two oscillators, noise, a four-pole ladder
 * filter and two envelopes. MIDI handling assigns and releases voices; processBlock then takes one
 * snapshot of the settings, copies voice state into arrays with one slot per voice, renders, and
 * copies the state back. The inner loop is built for every pair of oscillator waves and handles
 * lanes in groups of four, as a vector where the platform has one. While a block renders, the
 * lanes hold the current oscillator and filter state and the voices hold the envelopes, so the
 * load and store steps must enclose the render.
 */
#include "PolySynth.h"

#include "devices/NumericGuards.h"
#include "devices/SynthFastMath.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
using SynthBlocks::safeSetting;

// The oscillator shapes of SynthBlocks in branch-free form; the wave is fixed
// for a block, so each choice gets its own loop.
template <int wave, typename T>
TAMBERLO_INLINE T waveSample (T p, T dt, T width) noexcept
{
    namespace fm = SynthFastMath;

    // Phase p runs from 0 to 1 and dt is its step per sample, which polyBlep needs to round off
    // the jump at the wrap.
    if constexpr (wave == 0)
    {
        return 2.0f * p - 1.0f - fm::polyBlep (p, dt);
    }
    else if constexpr (wave == 1)
    {
        // fmod (p + 1 - w, 1) is this one exact subtraction for p in [0, 1), w in [0.02, 0.98].
        const T shifted = p + 1.0f - width;
        // This reaches 0 just as p reaches width, which places the second polyBlep on the falling
        // edge. With width 0.25, p at 0.25 gives shifted 1 and wrapped 0.
        const T wrapped = fm::select (shifted >= 1.0f, shifted - 1.0f, shifted);
        const T q = fm::select (p < width, T{} + 1.0f, T{} - 1.0f);
        return q + fm::polyBlep (p, dt) - fm::polyBlep (wrapped, dt);
    }
    else if constexpr (wave == 2)
    {
        // The triangle has corners but no jump, so it needs no polyBlep: it is 1 at p = 0, -1 at
        // 0.5 and back to 1 at the wrap.
        return 4.0f * fm::absolute (p - 0.5f) - 1.0f;
    }
    else
    {
        return fm::sinTwoPi (p);
    }
}

// Keeps the range that the pulse branch of waveSample relies on for its single subtraction. Adding
// a number to T{} spreads it over a pack and also works when T is a plain float.
template <typename T>
TAMBERLO_INLINE T clampWidth (T w) noexcept
{
    namespace fm = SynthFastMath;
    return fm::minimum (fm::maximum (w, T{} + 0.02f), T{} + 0.98f);
}

// The voice holds no key and sounds no more: envelopes idle, filter cleared.
void silence (PolySynthVoice& v) noexcept
{
    v.note = -1;
    v.keyDown = false;
    v.ladder.reset();
    // The same 1000 Hz that processBlock passes as the fallback cutoff, so the next note's
    // smoothing starts from a usable value, not from 0.
    v.smoothedCutoff = 1000.0f;
    v.ampEnvelope.reset();
    v.filterEnvelope.reset();
}

// Any number outside 0 to 2 becomes the sine. Each index thus stays within 0 to 3, and the
// combined wave number in processBlock within 0 to 15.
int waveIndex (int wave) noexcept
{
    return wave >= 0 && wave <= 2 ? wave : 3;
}

// Takes the phase in radians and returns -1 to 1. The numbering differs from the oscillators: here
// 0 is the triangle, 1 the saw and 2 the square, and anything else is a sine.
float lfoWaveSample (int wave, float phase) noexcept
{
    const auto x = phase / juce::MathConstants<float>::twoPi;

    switch (wave)
    {
    case 0:
        return 4.0f * std::abs (x - 0.5f) - 1.0f;
    case 1:
        return 2.0f * x - 1.0f;
    case 2:
        return phase < juce::MathConstants<float>::pi ? 1.0f : -1.0f;
    default:
        return std::sin (phase);
    }
}

// The fixed osc 2 pitch with keyboard tracking off (C2), and the factor of
// its low-frequency mode.
constexpr float keyboardOffHz = 65.406f;
// Applies with keyboard tracking on as well. Without tracking and with neutral tuning, 65.406 Hz
// becomes about 0.98 Hz, before the octave and fine settings.
constexpr float lowFrequencyFactor = 0.015f;

// Attribute names are a file format (presets and the rack state): never rename.
namespace polyAttr
{
constexpr auto tune = "globalTune";
constexpr auto volume = "masterVol";
constexpr auto glide = "glide";
constexpr auto velSens = "velSens";
// In the stored names oscillator A is osc 1 and oscillator B is osc 2, as writeState and readState
// pair them.
constexpr auto pmodFEnvA = "polyModFEnvFreqA";
constexpr auto pmodOscBA = "polyModOscBFreqA";
constexpr auto pmodFilter = "polyModOscBFilter";
constexpr auto pmodPw = "polyModOscBPW";
constexpr auto osc1Octave = "osc1Octave";
constexpr auto osc1Wave = "osc1Wave";
constexpr auto osc1Pw = "osc1PW";
constexpr auto osc1Mix = "osc1Mix";
constexpr auto sync = "syncMode";
constexpr auto osc2LfoMode = "osc2LfoMode";
constexpr auto osc2KeyTrack = "osc2KeyTrack";
constexpr auto osc2Octave = "osc2Octave";
constexpr auto osc2Wave = "osc2Wave";
constexpr auto osc2Fine = "osc2Fine";
constexpr auto osc2Pw = "osc2PW";
constexpr auto osc2Mix = "osc2Mix";
constexpr auto noiseMix = "noiseMix";
constexpr auto keyTrack = "filterKeyTrack";
constexpr auto lfoWave = "lfoWave";
} // namespace polyAttr
} // namespace

PolySynth::PolySynth() : noise (SynthBlocks::makeNoiseGenerator())
{
#if TAMBERLO_POLY_AVX2
    __builtin_cpu_init();
    // Both features are required because renderBlockAvx2 is compiled for both; running it on a CPU
    // that lacks one would stop on an illegal instruction.
    hasAvx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    useAvx2 = hasAvx2;
#endif
}

void PolySynth::allowWideVectors (bool allowed) noexcept
{
#if TAMBERLO_POLY_AVX2
    // Permission alone cannot turn the wide path on: it still needs the CPU support found in the
    // constructor.
    useAvx2 = allowed && hasAvx2;
#else
    juce::ignoreUnused (allowed);
#endif
}

// Splits one mode number into two flags: 0 is audio rate with key tracking, 1 low frequency with
// tracking, 2 audio rate at a fixed pitch, 3 low frequency at a fixed pitch. Any other number acts
// like 2.
void PolySynth::setOsc2Mode (int mode) noexcept
{
    settings.osc2LowFrequency = mode == 1 || mode == 3;
    settings.osc2KeyTracking = mode == 0 || mode == 1;
}

void PolySynth::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    // The comparison is false for NaN too, so NaN, zero and negative rates all become 44100.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    sustainDown = false;

    for (auto& v : voices)
    {
        v.ampEnvelope.setSampleRate (sampleRate);
        v.filterEnvelope.setSampleRate (sampleRate);

        // A voice forgets its key here, so no note-off could reach it again:
        // left sounding it would hang until the pedal or all-notes-off.
        silence (v);
    }
}

// Goes further than prepare: it also returns the LFO, the oscillator phases and the voice pitches
// to zero. Settings, bend and modulation wheel stay as they are.
void PolySynth::reset() noexcept
{
    sustainDown = false;
    lfoPhase = 0.0f;

    for (auto& v : voices)
    {
        silence (v);
        v.osc1Phase = v.osc2Phase = v.previousOsc2Phase = 0.0f;
        v.currentFrequency = v.targetFrequency = v.velocity = 0.0f;
    }
}

// Takes the first free voice, and steals one only when none is free. A note that is already
// sounding is not looked for, so playing it again can occupy a second voice; noteOff later
// releases every voice that carries the number.
void PolySynth::noteOn (int note, float velocity) noexcept
{
    auto* voice = &voices[0];
    auto found = false;

    for (auto& v : voices)
    {
        if (v.isFree())
        {
            voice = &v;
            found = true;
            break;
        }
    }

    // Steal the oldest-numbered voice whose key is up, else voice 0.
    if (! found)
    {
        for (auto& v : voices)
        {
            if (! v.keyDown)
            {
                voice = &v;
                break;
            }
        }
    }

    auto& v = *voice;
    // Must be read before the envelopes start below, since after that the voice would count as
    // active.
    const auto wasIdle = ! v.ampEnvelope.isActive();
    v.note = note;
    v.keyDown = true;
    v.velocity = velocity;
    v.targetFrequency = SynthBlocks::noteFrequency (note);

    // A sounding voice glides into its new note when glide is on.
    if (! (SynthBlocks::load (settings.glideMs) >= 1.0f) || wasIdle)
        v.currentFrequency = v.targetFrequency;

    // Oscillator phases and filter state are not cleared here, so a stolen voice goes on from its
    // present waveform without a jump to phase 0.
    v.ampEnvelope.noteOn();
    v.filterEnvelope.noteOn();
}

// Starts the release of both envelopes and drops the note number. With -1 in place, a later
// note-off for the same key cannot match this voice again. Callers see to it that keyDown is
// already false.
void PolySynth::releaseVoice (PolySynthVoice& v) noexcept
{
    v.note = -1;
    v.ampEnvelope.noteOff();
    v.filterEnvelope.noteOff();
}

void PolySynth::noteOff (int note) noexcept
{
    for (auto& v : voices)
    {
        if (v.note == note)
        {
            // With the pedal down the voice keeps its note number and sounds on; the cleared
            // keyDown marks it for setSustain to release, and for noteOn to steal if no voice is
            // free.
            v.keyDown = false;

            if (! sustainDown)
                releaseVoice (v);
        }
    }
}

void PolySynth::setSustain (bool isDown) noexcept
{
    sustainDown = isDown;

    // Lifting the pedal releases sounding voices whose key is already up. Voices with a held key
    // carry on until their own note-off.
    if (! isDown)
        for (auto& v : voices)
            if (! v.isFree() && ! v.keyDown)
                releaseVoice (v);
}

// Overrides a held pedal but does not change sustainDown, so notes played afterwards are still
// sustained while the pedal stays down.
void PolySynth::allNotesOff() noexcept
{
    for (auto& v : voices)
    {
        v.keyDown = false;
        releaseVoice (v);
    }
}

// One block's settings, already limited and converted to the units the render uses. Both render
// paths read this same snapshot, so a knob moved during the block takes effect in the next one.
struct PolySynth::BlockValues
{
    float sampleRate, inverseRate;
    float glideCoeff, cutoffCoeff;
    float lfoIncrement, lfoDepth;
    int lfoWave, lfoTarget;
    float bendFactor, tuneFactor, osc1OctaveFactor, osc2Semitones;
    float pmodFilterEnv, pmodOsc2Pitch, pmodOsc2Cutoff, pmodOsc2Width;
    float osc1Width, osc2Width;
    float level1, level2, levelNoise;
    float velocitySensitivity;
    float cutoff, envAmount, keyTrackHz;
    float feedback;
    float volume;
    float maxCutoff, ladderMaxCutoff, halfTwoPiOverRate;
    float syncScale;
    bool keyTracking, lowFrequency;
};

void PolySynth::processBlock (juce::AudioBuffer<float>& buffer,
                              const juce::MidiBuffer& midi) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // All MIDI of the block is handled before its first sample is rendered. Notes, bend and wheel
    // therefore act from the start of the block, and the voices' notes stay fixed during the
    // render.
    SynthBlocks::readMidi (midi, *this);

    // Every setting is read once, here: the panel and learned controllers
    // may change them while the block renders.
    using SynthBlocks::load;
    const auto& s = settings;
    const auto fs = sampleRate;
    const auto ffs = (float) fs;

    // Loading the rates once per block gives the very numbers of reloading them
    // every sample: nothing in the render changes them, and the stage changes a
    // reload can force happen at the first load. A voice busy before that load
    // renders the first sample even if the load ended its envelope, as a
    // per-sample reload would. Voices cannot become busy during the render.
    const auto envelopes = SynthBlocks::envelopeTimes (s);

    for (size_t i = 0; i < (size_t) numVoices; ++i)
    {
        auto& v = voices[i];
        laneLive[i] = ! v.isFree();

        if (laneLive[i])
            SynthBlocks::setEnvelopes (v.filterEnvelope, v.ampEnvelope, envelopes);
    }

    BlockValues b;
    b.sampleRate = ffs;
    b.inverseRate = 1.0f / ffs;
    b.glideCoeff = SynthBlocks::glideCoefficient (load (s.glideMs), 0.0f, fs);
    b.cutoffCoeff = SynthBlocks::smoothingCoefficient (0.005, fs);
    b.lfoIncrement = SynthBlocks::lfoIncrement (load (s.lfoRateHz), ffs);
    b.lfoDepth = SynthBlocks::lfoDepth (modWheel, load (s.lfoAmount));
    b.lfoWave = load (s.lfoWave);
    b.lfoTarget = load (s.lfoTarget);
    // Semitones to a frequency ratio: a bend of 2 gives 2^(2/12), about 1.122.
    b.bendFactor = std::pow (2.0f, bendSemitones / 12.0f);
    // Cents over 100 are octaves here: the tune control spans an octave each way.
    b.tuneFactor = std::pow (2.0f, safeSetting (load (s.tuneCents), 0.0f, 1000.0f) / 100.0f);
    // Limiting to ten octaves keeps the factor between 1/1024 and 1024, whatever number a preset
    // holds.
    b.osc1OctaveFactor = std::pow (2.0f, (float) juce::jlimit (-10, 10, load (s.osc1Octave)));
    // Octave and fine tuning are summed in semitones: octave 1 with 50 cents gives 12.5. The LFO's
    // pitch offset is added to this for each sample before the exponential.
    b.osc2Semitones = (float) juce::jlimit (-10, 10, load (s.osc2Octave)) * 12.0f
                      + safeSetting (load (s.osc2FineCents), 0.0f, 1.0e4f) / 100.0f;
    b.pmodFilterEnv = safeSetting (load (s.polyModFilterEnvToOsc1), 0.0f, 100.0f);
    b.pmodOsc2Pitch = safeSetting (load (s.polyModOsc2ToOsc1), 0.0f, 100.0f);
    // Osc 2 swings between -1 and 1, so a depth of 1 moves the cutoff by 5000 Hz each way. The
    // width depth below works alike: 1 moves the pulse width by 0.4 each way.
    b.pmodOsc2Cutoff = safeSetting (load (s.polyModOsc2ToCutoff), 0.0f, 100.0f) * 5000.0f;
    b.pmodOsc2Width = safeSetting (load (s.polyModOsc2ToPulseWidth), 0.0f, 100.0f) * 0.4f;
    // The wide limit here is no final range. The widths are held to 0.02 to 0.98 later, once the
    // modulation has been added.
    b.osc1Width = safeSetting (load (s.osc1PulseWidth), 0.5f, 10.0f);
    b.osc2Width = safeSetting (load (s.osc2PulseWidth), 0.5f, 10.0f);
    b.level1 = safeSetting (load (s.osc1Level), 1.0f, 1000.0f);
    b.level2 = safeSetting (load (s.osc2Level), 1.0f, 1000.0f);
    b.levelNoise = safeSetting (load (s.noiseLevel), 0.0f, 1000.0f);
    b.velocitySensitivity = safeSetting (load (s.velocitySensitivity), 0.5f, 1000.0f);
    b.cutoff = safeSetting (load (s.cutoffHz), 1000.0f, 1.0e6f);
    b.envAmount = safeSetting (load (s.filterEnvAmountHz), 4000.0f, 1.0e6f);
    // The result is in Hz per semitone from note 60: a setting of 0.5 gives 10, which raises the
    // cutoff by 120 Hz for note 72.
    b.keyTrackHz = safeSetting (load (s.filterKeyTracking), 0.5f, 1000.0f) * 20.0f;
    // Resonance from 0 to 1 becomes a feedback of 0 to 4, where 4 is the classic self-oscillation
    // point of a four-pole ladder. Infinity is turned into 0 here, not into full resonance.
    b.feedback = 4.0f * juce::jlimit (0.0f, 1.0f, finiteOr (load (s.resonance), 0.0f));
    b.volume = safeSetting (load (s.volume), 1.0f, 1000.0f);
    // The target cutoff has two ceilings and the smoothed one just the second. At 48 kHz they are
    // 20000 and 21600 Hz; at 44.1 kHz both are 19845 Hz.
    b.maxCutoff = juce::jmin (0.45f * ffs, 20000.0f);
    b.ladderMaxCutoff = 0.45f * ffs;
    // Times a cutoff in Hz this gives pi * cutoff / rate, the angle whose tangent the ladder
    // needs.
    b.halfTwoPiOverRate = juce::MathConstants<float>::twoPi * b.inverseRate * 0.5f;
    b.syncScale = load (s.sync) ? 1.0f : 0.0f;
    b.keyTracking = load (s.osc2KeyTracking);
    b.lowFrequency = load (s.osc2LowFrequency);

    loadLanes();

    // Packs both waves into one number, osc 1 in steps of four. Pulse with saw gives 1 * 4 + 0 =
    // 4, the case that calls renderSamples<1, 0>.
    const auto waves = waveIndex (load (s.osc1Wave)) * 4 + waveIndex (load (s.osc2Wave));
#if TAMBERLO_POLY_AVX2
    if (useAvx2)
        renderBlockAvx2 (buffer, b, waves);
    else
#endif
        renderBlock (buffer, b, waves);

    storeLanes();
}

// Copies the voices into one array per value, so that four neighbouring voices load as one pack.
// Free voices are copied too, because a lane is computed whenever another voice in its group
// sounds.
void PolySynth::loadLanes() noexcept
{
    auto& l = lanes;

    for (size_t i = 0; i < (size_t) numVoices; ++i)
    {
        const auto& v = voices[i];
        l.currentFrequency[i] = v.currentFrequency;
        l.targetFrequency[i] = v.targetFrequency;
        l.velocity[i] = v.velocity;
        l.osc1Phase[i] = v.osc1Phase;
        l.osc2Phase[i] = v.osc2Phase;
        l.previousOsc2Phase[i] = v.previousOsc2Phase;
        l.smoothedCutoff[i] = v.smoothedCutoff;
        l.s1[i] = v.ladder.s1;
        l.s2[i] = v.ladder.s2;
        l.s3[i] = v.ladder.s3;
        l.s4[i] = v.ladder.s4;
        // Semitones from note 60, so note 72 gives 12. Once per block is enough, since notes
        // change only in the MIDI step before the render.
        l.keyOffset[i] = (float) (v.note - 60);
    }
}

void PolySynth::storeLanes() noexcept
{
    // Skips voices that were free at the start, and those that became free on the way, whose state
    // renderSamples has already stored.
    for (size_t i = 0; i < (size_t) numVoices; ++i)
        if (laneLive[i])
            storeLane (i);
}

// Writes back just what the render changes. Target pitch, velocity and key offset are inputs to
// the lanes and stay untouched in the voice.
void PolySynth::storeLane (size_t i) noexcept
{
    const auto& l = lanes;
    auto& v = voices[i];
    v.currentFrequency = l.currentFrequency[i];
    v.osc1Phase = l.osc1Phase[i];
    v.osc2Phase = l.osc2Phase[i];
    v.previousOsc2Phase = l.previousOsc2Phase[i];
    v.smoothedCutoff = l.smoothedCutoff[i];
    v.ladder.s1 = l.s1[i];
    v.ladder.s2 = l.s2[i];
    v.ladder.s3 = l.s3[i];
    v.ladder.s4 = l.s4[i];
}

template <typename T, typename Array>
TAMBERLO_INLINE T loadPack (const Array& values, size_t first) noexcept
{
    T v;
    // memcpy asks for no alignment and breaks no aliasing rule. The values from first onwards must
    // fill a whole T: four floats for a vector pack, one for plain float.
    std::memcpy (&v, values.data() + first, sizeof (T));
    return v;
}

template <typename T, typename Array>
TAMBERLO_INLINE void storePack (Array& values, size_t first, T v) noexcept
{
    std::memcpy (values.data() + first, &v, sizeof (T));
}

// The block's and the sample's values spread over a pack once, so that the
// voice lanes read them straight from memory.
template <typename T>
struct PolySynth::LaneConstants
{
    // Some products are worked out here once per block: the fixed osc 2 base pitch, the part of
    // the level that ignores velocity, and the input gain, which rises from 1 to 3 as the feedback
    // goes from 0 to 4 to make up for the level that resonance takes away.
    explicit LaneConstants (const BlockValues& b)
        : glideCoeff (spread (b.glideCoeff)), bendFactor (spread (b.bendFactor)),
          tuneFactor (spread (b.tuneFactor)),
          keyboardOffBase (spread (b.tuneFactor * keyboardOffHz)),
          inverseRate (spread (b.inverseRate)), osc1OctaveFactor (spread (b.osc1OctaveFactor)),
          pmodOsc2Pitch (spread (b.pmodOsc2Pitch)), pmodFilterEnv (spread (b.pmodFilterEnv)),
          syncScale (spread (b.syncScale)), pmodOsc2Width (spread (b.pmodOsc2Width)),
          velocitySensitivity (spread (b.velocitySensitivity)),
          velocityOffset (spread (1.0f - b.velocitySensitivity)), envAmount (spread (b.envAmount)),
          cutoff (spread (b.cutoff)), pmodOsc2Cutoff (spread (b.pmodOsc2Cutoff)),
          keyTrackHz (spread (b.keyTrackHz)), maxCutoff (spread (b.maxCutoff)),
          cutoffCoeff (spread (b.cutoffCoeff)), level1 (spread (b.level1)),
          level2 (spread (b.level2)), levelNoise (spread (b.levelNoise)),
          ladderMaxCutoff (spread (b.ladderMaxCutoff)),
          halfTwoPiOverRate (spread (b.halfTwoPiOverRate)), feedback (spread (b.feedback)),
          inputGain (spread (1.0f + 0.5f * b.feedback)), keyTracking (b.keyTracking),
          lowFrequency (b.lowFrequency)
    {
    }

    static T spread (float x) noexcept { return T{} + x; }

    T glideCoeff, bendFactor, tuneFactor, keyboardOffBase, inverseRate, osc1OctaveFactor;
    T pmodOsc2Pitch, pmodFilterEnv, syncScale, pmodOsc2Width;
    T velocitySensitivity, velocityOffset, envAmount, cutoff, pmodOsc2Cutoff, keyTrackHz;
    T maxCutoff, cutoffCoeff, level1, level2, levelNoise, ladderMaxCutoff, halfTwoPiOverRate;
    T feedback, inputGain;
    // These stay plain bools: they are the same for all voices, so an ordinary choice in
    // renderLanes will do.
    bool keyTracking, lowFrequency;
};

template <typename T>
struct PolySynth::LaneSample
{
    // What the LFO changes from sample to sample but is equal for all voices. The osc 1 width is a
    // base value here, since osc 2 still modulates it voice by voice.
    T pitchOffset, cutoffOffset, osc2Factor, width2, osc1WidthBase;
};

// Renders one sample for the pack of voices that starts at lane v, and leaves the result in
// l.output. Choices between lanes are made with select and not with branches, since neighbouring
// voices may need different answers. Osc 2 is computed first because it can modulate the pitch,
// the pulse width and the cutoff of the same sample.
template <typename T, int osc1Wave, int osc2Wave>
TAMBERLO_INLINE void PolySynth::renderLanes (Lanes& l, size_t v, const LaneConstants<T>& b,
                                             const LaneSample<T>& sv) noexcept
{
    namespace fm = SynthFastMath;
    auto load = [v] (const LaneArray& a) { return loadPack<T> (a, v); };
    auto store = [v] (LaneArray& a, T x) { storePack<T> (a, v, x); };

    const T filterLevel = load (l.filterLevel);
    const T previousCurrent = load (l.currentFrequency);
    // Moves a fixed share of the remaining distance per sample: from 220 towards 440 Hz, a
    // coefficient of 0.01 gives 222.2 Hz next. Once the target is reached the pitch stays put.
    const T current = previousCurrent + (load (l.targetFrequency) - previousCurrent) * b.glideCoeff;
    const T fn = current * b.bendFactor;

    // Without key tracking, osc 2 ignores note, glide and bend and follows just the tuning.
    T base2 = b.keyTracking ? b.tuneFactor * fn : b.keyboardOffBase;
    base2 = b.lowFrequency ? base2 * lowFrequencyFactor : base2;
    const T dt2 = fm::safeIncrement<T> (base2 * sv.osc2Factor * b.inverseRate);
    const T phase2 = fm::advancePhase<T> (load (l.osc2Phase), dt2);
    const T osc2 = waveSample<osc2Wave, T> (phase2, dt2, sv.width2);

    // The modulation is summed in semitones and divided by 12 for the power of two. With a depth
    // of 12 and osc 2 at its peak of 1, osc 1 is one octave up.
    const T f1 =
        b.tuneFactor * fn * b.osc1OctaveFactor
        * fm::exp2<T> ((osc2 * b.pmodOsc2Pitch + filterLevel * b.pmodFilterEnv + sv.pitchOffset)
                       * (1.0f / 12.0f));
    const T dt1 = fm::safeIncrement<T> (f1 * b.inverseRate);

    // Hard sync: osc 1 restarts when osc 2 wraps. Scaling the previous phase
    // by 0 turns sync off without a branch.
    const T start1 = fm::select (phase2 < load (l.previousOsc2Phase) * b.syncScale, T{} * 0.0f,
                                 load (l.osc1Phase));
    const T phase1 = fm::advancePhase<T> (start1, dt1);
    const T width1 = clampWidth<T> (osc2 * b.pmodOsc2Width + sv.osc1WidthBase);
    const T osc1 = waveSample<osc1Wave, T> (phase1, dt1, width1);

    // Sensitivity blends between full level and the played velocity: at 0.5, a velocity of 0.4
    // gives 0.2 + 0.5 = 0.7. The same factor scales the filter envelope and the output.
    const T velocityScale = b.velocitySensitivity * load (l.velocity) + b.velocityOffset;

    // The key offset is from the note field, -61 once the key was released
    // without the pedal, so a releasing voice's key tracking drops with it.
    T cutoffTarget = filterLevel * b.envAmount * velocityScale + b.cutoff + sv.cutoffOffset
                     + osc2 * b.pmodOsc2Cutoff + load (l.keyOffset) * b.keyTrackHz;
    // The modulation sum can go far out of range or below zero, so it is limited before the
    // smoothing. Otherwise the smoothed cutoff would need time to come back from a value that
    // cannot be heard.
    cutoffTarget = fm::maximum (fm::minimum (cutoffTarget, b.maxCutoff), T{} + 20.0f);
    const T previousCutoff = load (l.smoothedCutoff);
    const T smoothed = previousCutoff + (cutoffTarget - previousCutoff) * b.cutoffCoeff;

    // Oscillators and noise are finite for any settings that passed the block's
    // checks, so the ladder's input needs no test.
    const T mix = (osc1 * b.level1 + osc2 * b.level2 + load (l.noise) * b.levelNoise) * 0.3f;

    // The ladder low-pass of SynthBlocks::LadderFilter, one reciprocal in place
    // of four divisions.
    const T ladderCutoff = fm::maximum (fm::minimum (smoothed, b.ladderMaxCutoff), T{} + 20.0f);
    // From here on the ladder is solved without a delay in the feedback path. The tangent corrects
    // the cutoff for the bilinear transform, and G is the share of its input that one stage passes
    // on at once.
    const T g = fm::tanForCutoff<T> (ladderCutoff * b.halfTwoPiOverRate);
    const T r = 1.0f / (1.0f + g);
    const T G = g * r;
    const T s1 = load (l.s1), s2 = load (l.s2), s3 = load (l.s3), s4 = load (l.s4);
    const T sigma1 = s1 * r;
    const T sigma2 = s2 * r;
    const T sigma3 = s3 * r;
    const T sigma4 = s4 * r;
    const T G2 = G * G;
    // The part of the fourth stage's output that comes from stored state alone. The whole output
    // would be G^4 * u + S, which lets the next line solve for u directly, with no iteration.
    const T S = G2 * G * sigma1 + G2 * sigma2 + G * sigma3 + sigma4;
    // The divisor is never below 1, as feedback and G are not negative.
    const T u = (b.inputGain * mix - b.feedback * S) / (1.0f + b.feedback * G2 * G2);
    // The loop is solved as if it were linear and the saturation is applied afterwards, which
    // limits what enters the first stage to -1 to 1 and so keeps strong resonance bounded.
    const T saturated = fm::tanh<T> (u);
    const T y1 = G * saturated + sigma1;
    const T y2 = G * y1 + sigma2;
    const T y3 = G * y2 + sigma3;
    const T y4 = G * y3 + sigma4;

    // A non-finite result clears the voice's ladder and yields 0.
    const auto finite = fm::absolute (y4) <= std::numeric_limits<float>::max();
    const T zero = T{} * 0.0f;

    store (l.output, load (l.ampLevel) * fm::select (finite, y4, zero) * velocityScale);
    store (l.currentFrequency, current);
    store (l.osc2Phase, phase2);
    // Kept for the sync test of the next sample, which compares the new osc 2 phase with this one.
    store (l.previousOsc2Phase, phase2);
    store (l.osc1Phase, phase1);
    store (l.smoothedCutoff, smoothed);
    // The trapezoidal update of each stage: the new state is twice the output minus the old state.
    // It needs the s values loaded above, not those already stored.
    store (l.s1, fm::select (finite, 2.0f * y1 - s1, zero));
    store (l.s2, fm::select (finite, 2.0f * y2 - s2, zero));
    store (l.s3, fm::select (finite, 2.0f * y3 - s3, zero));
    store (l.s4, fm::select (finite, 2.0f * y4 - s4, zero));
}

template <int osc1Wave, int osc2Wave>
TAMBERLO_INLINE void PolySynth::renderSamples (juce::AudioBuffer<float>& buffer,
                                               const BlockValues& b) noexcept
{
    auto& l = lanes;
    SynthFastMath::InlineNoise white (noise);
#if TAMBERLO_HAS_FLOAT4
    using Pack = SynthFastMath::Float4;
#else
    using Pack = float;
#endif
    const LaneConstants<Pack> constants (b);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The LFO belongs to the synth, not to a voice. It advances before the check for sounding
        // voices, so it keeps running through silence.
        lfoPhase = SynthBlocks::advanceLfoPhase (lfoPhase, b.lfoIncrement);
        const auto lfo = lfoWaveSample (b.lfoWave, lfoPhase) * b.lfoDepth;
        // One target at a time receives the LFO; the other offsets stay 0. A full-scale swing is 2
        // semitones of pitch, 0.4 of pulse width or 4000 Hz of cutoff.
        const auto pitchOffset = b.lfoTarget == lfoTargetPitch ? 2.0f * lfo : 0.0f;
        const auto widthOffset = b.lfoTarget == lfoTargetPulseWidth ? 0.4f * lfo : 0.0f;

        // Worked out once for all voices. Osc 1 gets the same pitch offset in renderLanes, where
        // its own modulation makes the exponential differ from voice to voice.
        const auto osc2Factor =
            SynthFastMath::exp2 ((b.osc2Semitones + pitchOffset) * (1.0f / 12.0f));
        const auto cutoffOffset = b.lfoTarget == lfoTargetCutoff ? 4000.0f * lfo : 0.0f;
        const auto width2 = juce::jlimit (0.02f, 0.98f, b.osc2Width + widthOffset);
        const LaneSample<Pack> sv{ Pack{} + pitchOffset, Pack{} + cutoffOffset, Pack{} + osc2Factor,
                                   Pack{} + width2, Pack{} + (b.osc1Width + widthOffset) };

        // The envelopes and the shared noise stay scalar, voice by voice. Every
        // lane is then computed, but a free voice takes no part: its level is 0
        // and its state was kept when it became free.
        auto anyActive = false;
        // One flag per group of four lanes. A group with no sounding voice can then be skipped as
        // a whole.
        std::array<bool, numLanes / 4> groupActive{};

        for (size_t v = 0; v < (size_t) numVoices; ++v)
        {
            auto& voice = voices[v];

            // The first sample goes by the flags taken before the envelope times were loaded;
            // later samples ask the voice itself, whose envelope may have ended in the meantime.
            if (i == 0 ? ! laneLive[v] : voice.isFree())
            {
                if (laneLive[v])
                {
                    // Saves the state as the voice's last sounding sample left it. The lane may go
                    // on being computed along with its neighbours, and clearing the flag stops
                    // storeLanes from copying that later state over the saved one.
                    storeLane (v);
                    laneLive[v] = false;
                }

                l.ampLevel[v] = 0.0f;
                continue;
            }

            anyActive = true;
            groupActive[v / 4] = true;
            l.ampLevel[v] = voice.ampEnvelope.getNextSample();
            l.filterLevel[v] = voice.filterEnvelope.getNextSample();
            // Each sounding voice draws its own noise value, in voice order. With the noise level
            // at 0 nothing is drawn, so the generator does not advance.
            l.noise[v] = b.levelNoise != 0.0f ? white.next() : 0.0f;
        }

        if (! anyActive)
        {
            SynthBlocks::addToOutput (buffer, i, 0.0f);
            continue;
        }

        // Four lanes at a time; a group of free voices is left alone.
        for (size_t v = 0; v < (size_t) numLanes; v += 4)
        {
            if (! groupActive[v / 4])
            {
                // The sum below reads every voice's output, so a skipped group must be zeroed or
                // its last sample would be added again and again.
                std::fill_n (l.output.begin() + (std::ptrdiff_t) v, 4, 0.0f);
                continue;
            }

#if TAMBERLO_HAS_FLOAT4
            renderLanes<Pack, osc1Wave, osc2Wave> (l, v, constants, sv);
#else
            // Without a vector type the four lanes run one by one through the same code, free ones
            // included, as they would in a pack.
            for (size_t lane = v; lane < v + 4; ++lane)
                renderLanes<Pack, osc1Wave, osc2Wave> (l, lane, constants, sv);
#endif
        }

        // Summed voice by voice, in order, as one voice after another would add up.
        auto sum = 0.0f;
        // The order matters because float addition rounds at each step: adding in another order
        // could change the last bits of the result.
        for (size_t v = 0; v < (size_t) numVoices; ++v)
            sum += l.output[v];

        // Soft-limits the mix, so many loud voices approach 0.65 times the volume and never pass
        // it. A sum of 1 gives tanh (0.5) * 0.65, about 0.30. The volume comes after the curve and
        // so does not change the saturation.
        SynthBlocks::addToOutput (buffer, i, SynthFastMath::tanh (sum * 0.5f) * 0.65f * b.volume);
    }
}

// One instantiation per pair of oscillator waves (four each). A macro, because
// the same body is compiled twice under different target attributes.
// clang-format off
#define TAMBERLO_POLY_RENDER_FOR_WAVES(waves)                                         \
    switch (waves)                                                                    \
    {                                                                                 \
    case 0:  renderSamples<0, 0> (buffer, b); break;                                  \
    case 1:  renderSamples<0, 1> (buffer, b); break;                                  \
    case 2:  renderSamples<0, 2> (buffer, b); break;                                  \
    case 3:  renderSamples<0, 3> (buffer, b); break;                                  \
    case 4:  renderSamples<1, 0> (buffer, b); break;                                  \
    case 5:  renderSamples<1, 1> (buffer, b); break;                                  \
    case 6:  renderSamples<1, 2> (buffer, b); break;                                  \
    case 7:  renderSamples<1, 3> (buffer, b); break;                                  \
    case 8:  renderSamples<2, 0> (buffer, b); break;                                  \
    case 9:  renderSamples<2, 1> (buffer, b); break;                                  \
    case 10: renderSamples<2, 2> (buffer, b); break;                                  \
    case 11: renderSamples<2, 3> (buffer, b); break;                                  \
    case 12: renderSamples<3, 0> (buffer, b); break;                                  \
    case 13: renderSamples<3, 1> (buffer, b); break;                                  \
    case 14: renderSamples<3, 2> (buffer, b); break;                                  \
    default: renderSamples<3, 3> (buffer, b); break;                                  \
    }
// clang-format on

// The same render, once for any x86-64 and once where AVX2 and FMA are there
// to shorten it; the CPU is asked once.
void PolySynth::renderBlock (juce::AudioBuffer<float>& buffer, const BlockValues& b,
                             int waves) noexcept
{
    // The wave number must lie within 0 to 15, as waveIndex ensures; the default case then stands
    // for 15, sine with sine.
    TAMBERLO_POLY_RENDER_FOR_WAVES (waves)
}

#if TAMBERLO_POLY_AVX2
// Call this only when useAvx2 is set. The attribute lets the compiler use AVX2 and FMA in this
// function while the rest of the file still suits CPUs without them.
__attribute__ ((target ("avx2,fma"))) void
PolySynth::renderBlockAvx2 (juce::AudioBuffer<float>& buffer, const BlockValues& b,
                            int waves) noexcept
{
    TAMBERLO_POLY_RENDER_FOR_WAVES (waves)
}
#endif

// Stores the settings as they are, without the limits that processBlock applies, so a value
// outside the usual range survives saving and loading. Held notes, phases and other playing state
// are not stored.
void PolySynth::writeState (juce::XmlElement& e) const
{
    using SynthBlocks::load;
    const auto& s = settings;
    e.setAttribute (polyAttr::tune, (double) load (s.tuneCents));
    e.setAttribute (polyAttr::volume, (double) load (s.volume));
    e.setAttribute (polyAttr::glide, (double) load (s.glideMs));
    e.setAttribute (polyAttr::velSens, (double) load (s.velocitySensitivity));
    e.setAttribute (polyAttr::pmodFEnvA, (double) load (s.polyModFilterEnvToOsc1));
    e.setAttribute (polyAttr::pmodOscBA, (double) load (s.polyModOsc2ToOsc1));
    e.setAttribute (polyAttr::pmodFilter, (double) load (s.polyModOsc2ToCutoff));
    e.setAttribute (polyAttr::pmodPw, (double) load (s.polyModOsc2ToPulseWidth));
    e.setAttribute (polyAttr::osc1Octave, load (s.osc1Octave));
    e.setAttribute (polyAttr::osc1Wave, load (s.osc1Wave));
    e.setAttribute (polyAttr::osc1Pw, (double) load (s.osc1PulseWidth));
    e.setAttribute (polyAttr::osc1Mix, (double) load (s.osc1Level));
    e.setAttribute (polyAttr::sync, load (s.sync) ? 1 : 0);
    // The osc 2 mode is saved as its two flags and not as the number that setOsc2Mode takes. A new
    // attribute here needs its counterpart in readState.
    e.setAttribute (polyAttr::osc2LfoMode, load (s.osc2LowFrequency) ? 1 : 0);
    e.setAttribute (polyAttr::osc2KeyTrack, load (s.osc2KeyTracking) ? 1 : 0);
    e.setAttribute (polyAttr::osc2Octave, load (s.osc2Octave));
    e.setAttribute (polyAttr::osc2Wave, load (s.osc2Wave));
    e.setAttribute (polyAttr::osc2Fine, (double) load (s.osc2FineCents));
    e.setAttribute (polyAttr::osc2Pw, (double) load (s.osc2PulseWidth));
    e.setAttribute (polyAttr::osc2Mix, (double) load (s.osc2Level));
    e.setAttribute (polyAttr::noiseMix, (double) load (s.noiseLevel));
    SynthBlocks::writeFilterState (e, s);
    e.setAttribute (polyAttr::keyTrack, (double) load (s.filterKeyTracking));
    SynthBlocks::writeEnvelopeState (e, s);
    e.setAttribute (polyAttr::lfoWave, load (s.lfoWave));
    SynthBlocks::writeLfoState (e, s);
}

void PolySynth::readState (const juce::XmlElement& e, StateSource source)
{
    using SynthBlocks::load;
    // A default-built Settings supplies the value for nearly every missing attribute, so a state
    // that lacks some entries still loads in full and keeps nothing from the previous sound.
    const Settings d;
    auto real = [&e] (const char* name, float fallback)
    { return (float) e.getDoubleAttribute (name, fallback); };

    auto& s = settings;
    s.tuneCents = real (polyAttr::tune, d.tuneCents);
    s.volume = real (polyAttr::volume, d.volume);
    s.glideMs = real (polyAttr::glide, d.glideMs);
    s.velocitySensitivity = real (polyAttr::velSens, d.velocitySensitivity);
    s.polyModFilterEnvToOsc1 = real (polyAttr::pmodFEnvA, d.polyModFilterEnvToOsc1);
    s.polyModOsc2ToOsc1 = real (polyAttr::pmodOscBA, d.polyModOsc2ToOsc1);
    s.polyModOsc2ToCutoff = real (polyAttr::pmodFilter, d.polyModOsc2ToCutoff);
    s.polyModOsc2ToPulseWidth = real (polyAttr::pmodPw, d.polyModOsc2ToPulseWidth);
    // Integers are taken over unchecked here as well: processBlock limits the octaves, and
    // waveIndex maps unknown waves to the sine.
    s.osc1Octave = e.getIntAttribute (polyAttr::osc1Octave, load (d.osc1Octave));
    s.osc1Wave = e.getIntAttribute (polyAttr::osc1Wave, load (d.osc1Wave));
    s.osc1PulseWidth = real (polyAttr::osc1Pw, d.osc1PulseWidth);
    s.osc1Level = real (polyAttr::osc1Mix, d.osc1Level);
    s.sync = e.getBoolAttribute (polyAttr::sync, load (d.sync));
    s.osc2LowFrequency = e.getBoolAttribute (polyAttr::osc2LfoMode, load (d.osc2LowFrequency));
    s.osc2KeyTracking = e.getBoolAttribute (polyAttr::osc2KeyTrack, load (d.osc2KeyTracking));
    s.osc2Octave = e.getIntAttribute (polyAttr::osc2Octave, load (d.osc2Octave));
    // The rack reader has always taken 0 (saw) for a missing osc 2 wave, and
    // the panel's "Default" preset shows saw too.
    s.osc2Wave = e.getIntAttribute (polyAttr::osc2Wave,
                                    source == StateSource::preset ? load (d.osc2Wave) : 0);
    s.osc2FineCents = real (polyAttr::osc2Fine, d.osc2FineCents);
    s.osc2PulseWidth = real (polyAttr::osc2Pw, d.osc2PulseWidth);
    s.osc2Level = real (polyAttr::osc2Mix, d.osc2Level);
    s.noiseLevel = real (polyAttr::noiseMix, d.noiseLevel);
    // One call here stands against the three shared helpers for filter, envelopes and LFO in
    // writeState. Key tracking and the LFO wave are read separately below, with this synth's own
    // names and defaults.
    SynthBlocks::readSubtractiveState (e, s);
    s.filterKeyTracking = real (polyAttr::keyTrack, d.filterKeyTracking);
    s.lfoWave = e.getIntAttribute (polyAttr::lfoWave, load (d.lfoWave));
}
