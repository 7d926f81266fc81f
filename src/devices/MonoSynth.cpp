/*
 * Renders one voice from a stack of held notes. MIDI handlers change only targets, the gate and
 * the envelopes; the render loop then moves the smoothed pitch, velocity and cutoff towards those
 * targets sample by sample. Two oscillators and noise are mixed, filtered by the ladder, scaled by
 * envelope and velocity, and softly limited. The gate tells whether a new note starts afresh or
 * glides from the previous one, and it can stay open on the pedal alone.
 */
#include "MonoSynth.h"

#include "devices/NumericGuards.h"

namespace
{
float safeLevel (float level, float fallback) noexcept
{
    return SynthBlocks::safeSetting (level, fallback, 1.0e3f);
}

// Values other than 0 and 1, negative ones from a file included, select the triangle.
float waveSample (int wave, float phase, float dt) noexcept
{
    switch (wave)
    {
    case 0:
        return SynthBlocks::saw (phase, dt);
    case 1:
        return SynthBlocks::square (phase, dt);
    default:
        return SynthBlocks::triangle (phase);
    }
}

// Attribute names are a file format (presets and the rack state): never rename.
namespace attr
{
constexpr auto octave = "globalOctave";
constexpr auto tune = "globalTune";
constexpr auto osc1Wave = "osc1Wave";
constexpr auto osc2Wave = "osc2Wave";
constexpr auto osc2Tune = "osc2Tune";
constexpr auto osc1Mix = "osc1Mix";
constexpr auto osc2Mix = "osc2Mix";
constexpr auto noiseMix = "noiseMix";
constexpr auto glide = "synthGlide";
// Older files: without "fEnvD", the filter decay is "synthDecay".
constexpr auto legacyWave = "synthWave";
constexpr auto filterDecay = "fEnvD";
constexpr auto legacyDecay = "synthDecay";
} // namespace attr
} // namespace

MonoSynth::MonoSynth() : noise (SynthBlocks::makeNoiseGenerator()) {}

void MonoSynth::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    // Zero, negative and NaN rates fail the comparison and become 44.1 kHz.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    ampEnvelope.setSampleRate (sampleRate);
    filterEnvelope.setSampleRate (sampleRate);

    stackCount = 0;
    smoothedVelocity = 0.0f;
    smoothedAmplitude = 0.0f;
    sustainDown = false;
    ladder.reset();
    smoothedCutoff = 1000.0f;
}

void MonoSynth::reset() noexcept
{
    stackCount = 0;
    smoothedVelocity = targetVelocity = 0.0f;
    smoothedAmplitude = 0.0f;
    sustainDown = false;
    ladder.reset();
    smoothedCutoff = 1000.0f;
    gate = false;
    ampEnvelope.reset();
    filterEnvelope.reset();
    osc1Phase = osc2Phase = lfoPhase = 0.0f;
    currentFrequency = targetFrequency = 0.0f;
}

// Adds octave, cents and bend in semitones, then converts the sum to a frequency factor. Octave 1,
// 50 cents and a bend of 2 make 14.5 semitones, a factor of about 2.31. NaN is replaced before the
// limit is applied, and the limits keep the power finite.
float MonoSynth::pitchFactor (float bend) const noexcept
{
    using SynthBlocks::load;
    const auto octave = (float) juce::jlimit (-10, 10, load (settings.octave));
    const auto cents = juce::jlimit (-1.0e4f, 1.0e4f, finiteOr (load (settings.tuneCents), 0.0f));
    return std::pow (2.0f, (octave * 12.0f + cents / 100.0f + bend) / 12.0f);
}

void MonoSynth::noteOn (int note, float velocity) noexcept
{
    // With 16 notes held, a further note still sounds but is not remembered: its release finds
    // nothing to remove and the pitch returns to the newest stacked note.
    if (stackCount < maxStackedNotes)
        noteStack[(size_t) stackCount++] = note;

    // Stored without octave, tune or bend; the render multiplies them in, so they also act on a
    // note already held.
    targetFrequency = SynthBlocks::noteFrequency (note);
    targetVelocity = velocity;

    // The gate is also open while only the pedal holds the sound, so a note played then glides and
    // does not restart the envelopes.
    if (! gate)
    {
        // The first note starts at its pitch; later ones glide (legato).
        currentFrequency = targetFrequency * pitchFactor (0.0f);
        gate = true;
        ampEnvelope.noteOn();
        filterEnvelope.noteOn();
    }
}

void MonoSynth::noteOff (int note) noexcept
{
    // Closes the gap so that the stack stays in playing order. With 60, 64, 67 held, releasing 64
    // leaves 60, 67 and the pitch stays at 67; releasing 67 instead returns it to 64. A note
    // stacked twice loses one entry per release.
    for (int i = 0; i < stackCount; ++i)
    {
        if (noteStack[(size_t) i] == note)
        {
            for (int j = i; j < stackCount - 1; ++j)
                noteStack[(size_t) j] = noteStack[(size_t) j + 1];

            --stackCount;
            break;
        }
    }

    if (stackCount > 0)
        targetFrequency = SynthBlocks::noteFrequency (noteStack[(size_t) stackCount - 1]);
    else if (! sustainDown)
        releaseGate();
}

void MonoSynth::setSustain (bool isDown) noexcept
{
    sustainDown = isDown;

    // Ends a note whose last key went up while the pedal was down; noteOff left the gate open for
    // this moment.
    if (! isDown && stackCount == 0)
        releaseGate();
}

void MonoSynth::allNotesOff() noexcept
{
    // Emptied first and released without asking the pedal, so a held pedal does not keep the sound
    // going.
    stackCount = 0;
    releaseGate();
}

// Only starts the release stage: the oscillators and the filter run on, and the sound fades with
// the envelopes. Closing the gate makes the next note start at its own pitch with fresh envelopes.
void MonoSynth::releaseGate() noexcept
{
    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
    gate = false;
}

void MonoSynth::processBlock (juce::AudioBuffer<float>& buffer,
                              const juce::MidiBuffer& midi) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    // The handlers run before the first sample is rendered, so each event takes effect from the
    // start of the block, and the bend and wheel values read below are already the new ones.
    SynthBlocks::readMidi (midi, *this);

    // Every setting is read once, here: the panel and learned controllers
    // may change them while the block renders.
    using SynthBlocks::load;
    const auto& s = settings;
    SynthBlocks::setEnvelopes (filterEnvelope, ampEnvelope, SynthBlocks::envelopeTimes (s));

    const auto fs = sampleRate;
    const auto ffs = (float) fs;
    const auto glideCoeff = SynthBlocks::glideCoefficient (load (s.glideMs), 50.0f, fs);
    const auto smoothCoeff = SynthBlocks::smoothingCoefficient (0.005, fs);
    const auto amplitudeCoeff = SynthBlocks::smoothingCoefficient (0.01, fs);
    const auto lfoIncrement = SynthBlocks::lfoIncrement (load (s.lfoRateHz), ffs);
    const auto lfoDepth = SynthBlocks::lfoDepth (modWheel, load (s.lfoAmount));
    const auto lfoTarget = load (s.lfoTarget);
    const auto lfoToPitch = lfoTarget == lfoTargetPitch;
    const auto lfoToCutoff = lfoTarget == lfoTargetCutoff;
    const auto osc1Wave = load (s.osc1Wave);
    const auto osc2Wave = load (s.osc2Wave);

    // Everything below is constant through the block: octave, tune and bend
    // only change between blocks, so the pitch factor is the same each sample.
    const auto pitch = pitchFactor (bendSemitones);
    // -12 semitones gives a ratio of 0.5, one octave below oscillator 1; NaN falls back to that
    // same default.
    const auto osc2Ratio = std::pow (
        2.0f, juce::jlimit (-96.0f, 96.0f, finiteOr (load (s.osc2TuneSemitones), -12.0f)) / 12.0f);
    const auto level1 = safeLevel (load (s.osc1Level), 1.0f);
    const auto level2 = safeLevel (load (s.osc2Level), 0.5f);
    const auto levelNoise = safeLevel (load (s.noiseLevel), 0.0f);
    const auto envAmount =
        juce::jlimit (-1.0e6f, 1.0e6f, finiteOr (load (s.filterEnvAmountHz), 4000.0f));
    const auto cutoff = juce::jlimit (-1.0e6f, 1.0e6f, finiteOr (load (s.cutoffHz), 1000.0f));
    const auto resonance = load (s.resonance);
    // At 44.1 kHz this is 19845 Hz; at 48 kHz 0.45 of the rate would be 21600 Hz, so the 20 kHz
    // limit applies.
    const auto maxCutoff = juce::jmin (0.45f * ffs, 20000.0f);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Octave, tune and bend are part of the goal, so a change in them glides just as a new
        // note does.
        currentFrequency += (pitch * targetFrequency - currentFrequency) * glideCoeff;
        smoothedVelocity += (targetVelocity - smoothedVelocity) * smoothCoeff;

        lfoPhase = SynthBlocks::advanceLfoPhase (lfoPhase, lfoIncrement);
        const auto lfo = std::sin (lfoPhase) * lfoDepth;

        // Up to +-2 semitones of vibrato per unit of depth.
        const auto f =
            lfoToPitch ? currentFrequency * std::pow (2.0f, 2.0f * lfo / 12.0f) : currentFrequency;
        // Cycles per sample: 441 Hz at 44.1 kHz advances the phase by 0.01.
        const auto dt1 = f / ffs;
        const auto dt2 = f * osc2Ratio / ffs;
        osc1Phase = SynthBlocks::advancePhase (osc1Phase, dt1);
        osc2Phase = SynthBlocks::advancePhase (osc2Phase, dt2);
        const auto osc1 = waveSample (osc1Wave, osc1Phase, dt1);
        const auto osc2 = waveSample (osc2Wave, osc2Phase, dt2);
        const auto white = SynthBlocks::whiteNoise (noise);
        const auto mix = (osc1 * level1 + osc2 * level2 + white * levelNoise) * 0.3f;

        // Each call moves an envelope on by one sample, so both must be called exactly once per
        // pass to keep their times right.
        const auto filterLevel = filterEnvelope.getNextSample();
        const auto ampLevel = ampEnvelope.getNextSample();
        smoothedAmplitude += (ampLevel - smoothedAmplitude) * amplitudeCoeff;

        // With the envelope at 0.5, an amount of 4000 Hz and a cutoff of 1000 Hz, the goal is 3000
        // Hz. A negative amount makes the envelope pull the cutoff down.
        auto cutoffTarget = filterLevel * envAmount + cutoff + (lfoToCutoff ? lfo * 4000.0f : 0.0f);
        // Written with the comparison this way round so that NaN ends up at 20 Hz and cannot enter
        // the smoothed cutoff, where it would stay.
        cutoffTarget = cutoffTarget >= 20.0f ? juce::jmin (cutoffTarget, maxCutoff) : 20.0f;
        smoothedCutoff += (cutoffTarget - smoothedCutoff) * smoothCoeff;

        const auto y = ladder.processSample (mix, smoothedCutoff, resonance, fs,
                                             SynthBlocks::LadderFilter::lowPass);
        // The tanh keeps the voice within +-0.35 however hot the filter gets. At full amplitude
        // and velocity, a filter output of 0.5 gives about 0.27.
        const auto out = std::tanh (y * smoothedAmplitude * smoothedVelocity * 2.0f) * 0.35f;
        SynthBlocks::addToOutput (buffer, i, out);
    }
}

void MonoSynth::writeState (juce::XmlElement& e) const
{
    using SynthBlocks::load;
    const auto& s = settings;
    e.setAttribute (attr::octave, load (s.octave));
    e.setAttribute (attr::tune, (double) load (s.tuneCents));
    e.setAttribute (attr::osc1Wave, load (s.osc1Wave));
    e.setAttribute (attr::osc2Wave, load (s.osc2Wave));
    e.setAttribute (attr::osc2Tune, (double) load (s.osc2TuneSemitones));
    e.setAttribute (attr::osc1Mix, (double) load (s.osc1Level));
    e.setAttribute (attr::osc2Mix, (double) load (s.osc2Level));
    e.setAttribute (attr::noiseMix, (double) load (s.noiseLevel));
    e.setAttribute (attr::glide, (double) load (s.glideMs));
    SynthBlocks::writeFilterState (e, s);
    SynthBlocks::writeEnvelopeState (e, s);
    SynthBlocks::writeLfoState (e, s);
}

void MonoSynth::readState (const juce::XmlElement& e)
{
    using SynthBlocks::load;
    // A fresh set supplies the defaults, so a missing attribute resets its setting and does not
    // leave the previous preset's value behind.
    const Settings d;
    auto real = [&e] (const char* name, float fallback)
    { return (float) e.getDoubleAttribute (name, fallback); };

    auto& s = settings;
    s.octave = e.getIntAttribute (attr::octave, load (d.octave));
    s.tuneCents = real (attr::tune, d.tuneCents);
    // The newer name wins, then the older one, then the default.
    s.osc1Wave = e.hasAttribute (attr::osc1Wave)
                     ? e.getIntAttribute (attr::osc1Wave)
                     : e.getIntAttribute (attr::legacyWave, load (d.osc1Wave));
    s.osc2Wave = e.getIntAttribute (attr::osc2Wave, load (d.osc2Wave));
    s.osc2TuneSemitones = real (attr::osc2Tune, d.osc2TuneSemitones);
    s.osc1Level = real (attr::osc1Mix, d.osc1Level);
    s.osc2Level = real (attr::osc2Mix, d.osc2Level);
    s.noiseLevel = real (attr::noiseMix, d.noiseLevel);
    s.glideMs = real (attr::glide, d.glideMs);
    SynthBlocks::readSubtractiveState (e, s);
    // Must follow the shared read, because it overwrites the filter decay. A file with only
    // "synthDecay" at 300 gets 300 ms; one with neither name gets the default.
    if (! e.hasAttribute (attr::filterDecay))
        s.filterDecayMs = real (attr::legacyDecay, d.filterDecayMs);
}
