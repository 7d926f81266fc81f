/*
 * Renders a monophonic two-oscillator synth whose pitch comes from a slide setting, wheel bend and
 * octave, while keys and panel only open and close one shared gate. Each block first takes in
 * panel presses, then the whole block's MIDI, then reads the settings once and runs the sample
 * loop: glide, vibrato, oscillators, ladder, amplitude envelope, saturation. Panel methods never
 * touch the envelopes directly; they leave a wanted state and a press count in atomics for the
 * render to pick up. The last two methods save and restore the settings as XML attributes.
 */
#include "TannerinSynth.h"

#include <limits>

namespace
{
// Settings arrive unchecked from presets, rack files and learned controls:
// keep them in range and never let a NaN into the render.
float clamped (const std::atomic<float>& value, float low, float high) noexcept
{
    // The low bound doubles as the fallback, so a NaN cutoff renders as 20 Hz and a NaN level as
    // silence.
    return SynthBlocks::clampedSetting (value, low, high, low);
}

int clamped (const std::atomic<int>& value, int low, int high) noexcept
{
    return juce::jlimit (low, high, value.load (std::memory_order_relaxed));
}

float oscillator (int wave, float phase, float dt) noexcept
{
    switch (wave)
    {
    case 1:
        return SynthBlocks::saw (phase, dt);
    case 2:
        return SynthBlocks::square (phase, dt);
    // Every other value, negative or too large included, plays a sine, so the wave settings need
    // no clamping before they get here.
    default:
        return SynthBlocks::sine (phase);
    }
}

} // namespace

TannerinSynth::TannerinSynth()
{
    prepare (sampleRate, 0);
}

void TannerinSynth::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    // The comparison is false for NaN as well, so zero, negative and NaN rates all become 44100
    // and the divisions by the rate stay defined.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    ampEnvelope.setSampleRate (sampleRate);
    filterEnvelope.setSampleRate (sampleRate);
    reset();
}

// Closes a latched gate too; while the latch stays on, only a new panel press reopens it. Bend,
// mod wheel and settings keep their values.
void TannerinSynth::reset() noexcept
{
    heldKeys = 0;
    sustain = false;
    gate = false;
    lfoCounter = 0;
    ampEnvelope.reset();
    filterEnvelope.reset();
    ladder.reset();
    currentFrequency = 440.0f;
    smoothedCutoff = 2000.0f;
    phase1 = phase2 = lfoPhase = 0.0f;

    // Gate presses made before the reset are stale.
    panelPressesApplied = panelPresses.load (std::memory_order_acquire);
}

void TannerinSynth::gateOn() noexcept
{
    panelGateWanted.store (true, std::memory_order_relaxed);
    // The release increment must follow the store: a render that sees the new count through its
    // acquire load then also sees the wanted state. A count, unlike a flag, lets a second press on
    // an open gate retrigger it.
    panelPresses.fetch_add (1, std::memory_order_release);
}

void TannerinSynth::gateOff() noexcept
{
    panelGateWanted.store (false, std::memory_order_relaxed);
    panelPresses.fetch_add (1, std::memory_order_release);
}

void TannerinSynth::applyPanelEvents() noexcept
{
    // Presses within one block collapse to the last: an open and close
    // inside 5 ms would release from silence anyway.
    const auto presses = panelPresses.load (std::memory_order_acquire);
    // Without this test every block would reapply the last press, restarting the attack or
    // overriding the keys.
    if (presses == panelPressesApplied)
        return;

    // Records the count loaded above, not a fresh one, so a press that arrives meanwhile still
    // differs from it in the next block.
    panelPressesApplied = presses;
    if (panelGateWanted.load (std::memory_order_relaxed))
        openGate();
    else
        closeGate();
}

void TannerinSynth::openGate() noexcept
{
    // The framework envelope restarts its attack from the current level.
    ampEnvelope.noteOn();
    filterEnvelope.noteOn();
    // Restarts the vibrato's delay and fade-in; the LFO and oscillator phases run on.
    lfoCounter = 0;
    gate = true;
}

void TannerinSynth::closeGate() noexcept
{
    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
    gate = false;
}

// Note number and velocity are ignored. Each key retriggers, even while others are held, and is
// counted even when the latch keeps it from the gate.
void TannerinSynth::noteOn (int, float) noexcept
{
    ++heldKeys;
    if (! gateLatch.load (std::memory_order_relaxed))
        openGate();
}

void TannerinSynth::noteOff (int) noexcept
{
    if (--heldKeys > 0)
        return;

    // A stray note-off takes the count to -1; back at 0, the next single key counts as one again.
    heldKeys = 0;
    // With the pedal down the gate stays open, and setSustain (false) closes it later.
    if (! gateLatch.load (std::memory_order_relaxed) && ! sustain)
        closeGate();
}

void TannerinSynth::setSustain (bool on) noexcept
{
    sustain = on;
    if (! on && heldKeys == 0 && ! gateLatch.load (std::memory_order_relaxed))
        closeGate();
}

// Closes the gate even with the pedal down; a latched gate stays open.
void TannerinSynth::allNotesOff() noexcept
{
    heldKeys = 0;
    if (! gateLatch.load (std::memory_order_relaxed))
        closeGate();
}

void TannerinSynth::processBlock (juce::AudioBuffer<float>& buffer,
                                  const juce::MidiBuffer& midi) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    applyPanelEvents();
    SynthBlocks::readMidi (midi, *this);

    const auto numSamples = buffer.getNumSamples();
    // Comes after the event handling so that an empty block still delivers its notes and presses.
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    const auto fs = (float) sampleRate;

    SynthBlocks::setEnvelope (
        ampEnvelope, clamped (ampAttackMs, 2.0f, 2000.0f), clamped (ampDecayMs, 10.0f, 2000.0f),
        clamped (ampSustain, 0.0f, 1.0f), clamped (ampReleaseMs, 10.0f, 2000.0f));
    SynthBlocks::setEnvelope (filterEnvelope, clamped (filterAttackMs, 1.0f, 2000.0f),
                              clamped (filterDecayMs, 10.0f, 2000.0f),
                              clamped (filterSustain, 0.0f, 1.0f),
                              clamped (filterReleaseMs, 10.0f, 2000.0f));

    // At 44.1 kHz, 5 ms is 220.5 samples and the coefficient about 0.0045: each sample closes that
    // share of the remaining distance.
    const auto cutoffCoefficient = SynthBlocks::smoothingCoefficient (0.005, sampleRate);
    const auto glideCoefficient =
        SynthBlocks::smoothingCoefficient (juce::jmax (portamentoMs, 1.0f) * 0.001, sampleRate);
    const auto lfoIncrement =
        clamped (lfoRateHz, 1.0f, 20.0f) * juce::MathConstants<float>::twoPi / fs;

    // The slide pitch, bend and octave do not change inside a block, so the
    // glide target is the same for every sample of it.
    const auto bend = std::isfinite (bendSemitones) ? bendSemitones : 0.0f;
    // Slide 60, no bend and octave 1 give note 72, about 523.25 Hz.
    const auto targetFrequency = SynthBlocks::noteFrequency (
        (double) clamped (slidePitch, 36.0f, 84.0f) + bend + clamped (octave, -3, 3) * 12.0);

    // Cents become semitones, then octaves: interval 12 with no fine tuning gives a ratio of 2.
    const auto osc2Ratio = std::exp2 (
        (clamped (osc2FineCents, -100.0f, 100.0f) / 100.0f + clamped (osc2Interval, -24.0f, 24.0f))
        / 12.0f);
    const auto wave1 = osc1Wave.load (std::memory_order_relaxed);
    const auto wave2 = osc2Wave.load (std::memory_order_relaxed);
    const auto level1 = clamped (osc1Level, 0.0f, 1.0f);
    const auto level2 = clamped (osc2Level, 0.0f, 1.0f);
    const auto mode = filterMode.load (std::memory_order_relaxed);
    const auto cutoff = clamped (cutoffHz, 20.0f, 20000.0f);
    const auto res = clamped (resonance, 0.0f, 0.95f);
    const auto envAmount = clamped (filterEnvAmountHz, 0.0f, 10000.0f);
    // The lower limit wins: 19845 Hz at 44.1 kHz, 20000 Hz at 48 kHz.
    const auto maxCutoff = juce::jmin (0.45f * fs, 20000.0f);
    const auto gain = clamped (volume, 0.0f, 1.0f) * 0.35f;

    // Depth in octaves. Amount 1 with the wheel down swings 2 semitones each way; amount 2 with
    // the wheel full up gives 0.5, or 6 semitones.
    const auto vibratoDepth =
        (clamped (lfoAmount, 0.0f, 2.0f) + juce::jlimit (0.0f, 1.0f, modWheel)) * 2.0f / 12.0f;
    const auto delayMs = clamped (lfoDelayMs, 0.0f, 2000.0f);
    const auto attackMs = clamped (lfoAttackMs, 0.0f, 2000.0f);
    const auto noFade = delayMs == 0.0f && attackMs == 0.0f;
    const auto delaySamples = delayMs * 0.001f * fs;
    const auto attackSamples = attackMs * 0.001f * fs;
    // Stops the count before it can overflow on a gate held for hours. Delay and attack end within
    // 4 s, so the cap never alters the fade.
    const auto counterLimit =
        (int) juce::jmin (sampleRate * 3600.0, (double) std::numeric_limits<int>::max());
    const auto gateIsOpen = gate.load (std::memory_order_relaxed);

    buffer.setNotClear();

    for (int i = 0; i < numSamples; ++i)
    {
        currentFrequency += (targetFrequency - currentFrequency) * glideCoefficient;

        lfoPhase = SynthBlocks::advanceLfoPhase (lfoPhase, lfoIncrement);
        const auto lfo = std::sin (lfoPhase);

        // Counts only while the gate is open, so a release keeps the vibrato depth it had reached.
        if (gateIsOpen && lfoCounter < counterLimit)
            ++lfoCounter;

        auto fade = 1.0f;
        if (! noFade)
        {
            // With a 500 ms delay and 1000 ms attack at 48 kHz, count 48000 lies 24000 samples
            // into a 48000-sample ramp: fade 0.5. With no attack the fade jumps to 1 after the
            // delay.
            const auto counter = (float) lfoCounter;
            if (counter < delaySamples)
                fade = 0.0f;
            else if (attackSamples > 0.0f)
                fade = juce::jlimit (0.0f, 1.0f, (counter - delaySamples) / attackSamples);
        }

        // The vibrato scales a copy, so the glide state stays unmodulated, and both oscillators
        // follow it at a constant ratio.
        const auto f = currentFrequency * std::exp2 (vibratoDepth * lfo * fade);
        const auto dt1 = f / fs;
        const auto dt2 = f * osc2Ratio / fs;
        const auto osc1 = oscillator (wave1, phase1, dt1);
        const auto osc2 = oscillator (wave2, phase2, dt2);
        phase1 = SynthBlocks::advancePhase (phase1, dt1);
        phase2 = SynthBlocks::advancePhase (phase2, dt2);

        const auto mix = (osc2 * level2 + osc1 * level1) * 0.3f;

        // Each call advances its envelope, so call both exactly once per sample.
        const auto amp = ampEnvelope.getNextSample();
        const auto filterEnv = filterEnvelope.getNextSample();

        // The envelope adds hertz: cutoff 2000 with amount 10000 at level 0.5 aims for 7000. The
        // smoothing below also softens the steps of settings read once per block.
        const auto cutoffTarget = juce::jlimit (20.0f, maxCutoff, filterEnv * envAmount + cutoff);
        smoothedCutoff += (cutoffTarget - smoothedCutoff) * cutoffCoefficient;

        const auto y = ladder.processSample (mix, smoothedCutoff, res, sampleRate, mode);
        // The envelope acts before the tanh, so louder moments saturate more: 0.5 becomes tanh
        // (1), about 0.76, while 0.05 stays near 0.1. The gain then holds the added sample within
        // 0.35.
        SynthBlocks::addToOutput (buffer, i, std::tanh (y * amp * 2.0f) * gain);
    }
}

// Attribute names are those of presets and rack state: a file format, never rename.
void TannerinSynth::writeState (juce::XmlElement& element) const
{
    // Writes the value as stored, not the range-limited one the render uses.
    auto f = [&element] (const char* name, const std::atomic<float>& value)
    { element.setAttribute (name, (double) value.load()); };
    auto n = [&element] (const char* name, int value) { element.setAttribute (name, value); };

    f ("masterVol", volume);
    f ("slidePitch", slidePitch);
    n ("globalOctave", octave.load());
    n ("waveShape", osc1Wave.load());
    n ("osc2Wave", osc2Wave.load());
    f ("osc1Mix", osc1Level);
    f ("osc2Mix", osc2Level);
    f ("osc2Tune", osc2Interval);
    f ("osc2Fine", osc2FineCents);
    n ("gateLatch", gateLatch.load() ? 1 : 0);
    n ("filterType", filterMode.load());
    f ("synthCutoff", cutoffHz);
    f ("synthRes", resonance);
    f ("synthEnvMod", filterEnvAmountHz);
    f ("fEnvA", filterAttackMs);
    f ("fEnvD", filterDecayMs);
    f ("fEnvS", filterSustain);
    f ("fEnvR", filterReleaseMs);
    f ("aEnvA", ampAttackMs);
    f ("aEnvD", ampDecayMs);
    f ("aEnvS", ampSustain);
    f ("aEnvR", ampReleaseMs);
    f ("lfoRate", lfoRateHz);
    f ("lfoAmt", lfoAmount);
    f ("lfoDelay", lfoDelayMs);
    f ("lfoAttack", lfoAttackMs);
}

void TannerinSynth::readState (const juce::XmlElement& element)
{
    // A missing attribute resets the setting to its default, so nothing carries over from the
    // previous sound. Values are stored unchecked; processBlock limits them.
    auto f = [&element] (const char* name, std::atomic<float>& value, double defaultValue)
    { value = (float) element.getDoubleAttribute (name, defaultValue); };
    auto n = [&element] (const char* name, std::atomic<int>& value, int defaultValue)
    { value = element.getIntAttribute (name, defaultValue); };

    f ("masterVol", volume, 1.0);
    f ("slidePitch", slidePitch, 60.0);
    n ("globalOctave", octave, 1);
    n ("waveShape", osc1Wave, 0);
    n ("osc2Wave", osc2Wave, 0);
    f ("osc1Mix", osc1Level, 1.0);
    f ("osc2Mix", osc2Level, 0.3);
    f ("osc2Tune", osc2Interval, 12.0);
    f ("osc2Fine", osc2FineCents, 0.0);
    // Restores only the latch; the gate itself neither opens nor closes here.
    gateLatch = element.getBoolAttribute ("gateLatch", false);
    n ("filterType", filterMode, 0);
    f ("synthCutoff", cutoffHz, 2000.0);
    f ("synthRes", resonance, 0.1);
    f ("synthEnvMod", filterEnvAmountHz, 0.0);
    f ("fEnvA", filterAttackMs, 5.0);
    f ("fEnvD", filterDecayMs, 500.0);
    f ("fEnvS", filterSustain, 1.0);
    f ("fEnvR", filterReleaseMs, 500.0);
    f ("aEnvA", ampAttackMs, 407.0);
    f ("aEnvD", ampDecayMs, 500.0);
    f ("aEnvS", ampSustain, 1.0);
    f ("aEnvR", ampReleaseMs, 1100.0);
    f ("lfoRate", lfoRateHz, 6.0);
    f ("lfoAmt", lfoAmount, 0.0);
    f ("lfoDelay", lfoDelayMs, 0.0);
    f ("lfoAttack", lfoAttackMs, 0.0);
}
