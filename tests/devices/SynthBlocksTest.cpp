/*
 * Checks the building blocks in SynthBlocks one at a time, mostly against values worked out by
 * hand: the ladder filter, the band-limited saw and its phase, pitch conversion, MIDI dispatch,
 * envelopes and the shared XML state. The ladder tests compare a filter's first sample with a
 * closed formula, which holds only while its state is clear, so they use a new filter or one that
 * has just reset itself. The envelope and state tests make several calls in a row, because what
 * they check is how a later call treats values left by an earlier one.
 */
#include "devices/SynthBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace SynthBlocks;

namespace
{
// The ladder's stages written out directly, to compare the clamps against.
float ladderGainFor (float cutoffHz, double sampleRate)
{
    // The gain of one stage with the cutoff prewarped by tan. The tangent has its pole at half the
    // sample rate, so the cutoff must stay below that: at 0.45 of the rate g is 6.3 and the result
    // 0.86.
    const auto g = std::tan (juce::MathConstants<float>::pi * cutoffHz / (float) sampleRate);
    return g / (1.0f + g);
}

float firstLowPassOutput (float input, float cutoffHz, float resonance, double sampleRate)
{
    // From a cleared state: S = 0, u = (1 + k/2) x / (1 + k G^4), y4 = G^4 tanh (u).
    const auto G = ladderGainFor (cutoffHz, sampleRate);
    // Resonance 0 to 1 becomes feedback 0 to 4. For input 0.3, 5000 Hz and resonance 1 at 44.1
    // kHz, G is 0.271 and u is 0.881, so the first output is about 0.0038.
    const auto k = 4.0f * resonance;
    const auto u = (1.0f + 0.5f * k) * input / (1.0f + k * G * G * G * G);
    return G * G * G * G * std::tanh (u);
}
} // namespace

TEST (SynthBlocks, LadderClampsCutoffAndResonance)
{
    struct Case
    {
        const char* name;
        float cutoff, resonance;
        // The values the filter should really use: the reference is computed from these and the
        // filter gets the raw ones. The upper cutoff limit is 0.45 * 44100 = 19845 Hz.
        float effectiveCutoff, effectiveResonance;
    };

    const Case cases[] = {
        { "zero cutoff is 20 Hz", 0.0f, 0.5f, 20.0f, 0.5f },
        { "cutoff above 0.45 fs", 30000.0f, 0.5f, 19845.0f, 0.5f },
        { "negative resonance is 0", 1000.0f, -0.5f, 1000.0f, 0.0f },
        { "resonance above 1 is 1", 1000.0f, 3.0f, 1000.0f, 1.0f },
        { "full resonance", 5000.0f, 1.0f, 5000.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new filter for each case, since the formula describes only the first sample from a
        // cleared state.
        LadderFilter ladder;
        const auto out =
            ladder.processSample (0.3f, c.cutoff, c.resonance, 44100.0, LadderFilter::lowPass);
        EXPECT_NEAR (out,
                     firstLowPassOutput (0.3f, c.effectiveCutoff, c.effectiveResonance, 44100.0),
                     1e-6f);
    }
}

// The mode selects which output is returned and must not affect what is stored, so switching it
// while playing cannot disturb the filter. High-pass is the input minus the low-pass.
TEST (SynthBlocks, LadderModesShareOneState)
{
    LadderFilter a, b, c;

    for (int i = 0; i < 200; ++i)
    {
        const auto x = std::sin (0.05f * (float) i);
        const auto lp = a.processSample (x, 800.0f, 0.3f, 48000.0, LadderFilter::lowPass);
        const auto hp = b.processSample (x, 800.0f, 0.3f, 48000.0, LadderFilter::highPass);
        c.processSample (x, 800.0f, 0.3f, 48000.0, LadderFilter::bandPass);
        EXPECT_NEAR (hp, x - lp, 1e-5f);
    }

    // Equal inputs through equal arithmetic must leave the same bits, so this comparison has no
    // tolerance.
    EXPECT_EQ (a.s4, c.s4);
}

// Measures the gain as the peak of the second half-second, after the filter has settled. The input
// amplitude of 0.1 keeps tanh almost linear.
TEST (SynthBlocks, LadderPassesLowsAndStopsHighs)
{
    auto gainAt = [] (float frequency)
    {
        LadderFilter ladder;
        float peak = 0.0f;

        for (int i = 0; i < 48000; ++i)
        {
            const auto x =
                0.1f
                * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / 48000.0f);
            const auto y = ladder.processSample (x, 1000.0f, 0.0f, 48000.0, LadderFilter::lowPass);
            if (i > 24000)
                peak = juce::jmax (peak, std::abs (y));
        }

        return peak / 0.1f;
    };

    EXPECT_NEAR (gainAt (50.0f), 1.0f, 0.05f);
    // Four ideal poles at 1 kHz pass 1 / (1 + 8^2)^2, about 0.0002, at 8 kHz, well under the
    // limit.
    EXPECT_LT (gainAt (8000.0f), 0.01f); // four poles: about -24 dB per octave
}

// One bad sample would otherwise stay in the feedback loop for good. The filter has to return 0,
// clear its stages and then treat the next good sample as its first.
TEST (SynthBlocks, LadderRecoversFromNonFiniteInput)
{
    for (auto bad :
         { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
           -std::numeric_limits<float>::infinity() })
    {
        LadderFilter ladder;
        // Fills the stages first, so that the zeros found later prove a reset.
        for (int i = 0; i < 10; ++i)
            ladder.processSample (0.5f, 1000.0f, 0.7f, 44100.0, LadderFilter::lowPass);

        for (int mode : { 0, 1, 2 })
            EXPECT_EQ (ladder.processSample (bad, 1000.0f, 0.7f, 44100.0, mode), 0.0f);

        EXPECT_EQ (ladder.s1, 0.0f);
        EXPECT_EQ (ladder.s4, 0.0f);
        EXPECT_NEAR (ladder.processSample (0.3f, 1000.0f, 0.7f, 44100.0, 0),
                     firstLowPassOutput (0.3f, 1000.0f, 0.7f, 44100.0), 1e-6f);
    }
}

TEST (SynthBlocks, PolyBlepResidual)
{
    // An increment of 0 means a standing phase: there is no jump to correct, and nothing may be
    // divided by it.
    for (float t : { 0.0f, 0.3f, 0.99f })
        EXPECT_EQ (polyBlep (t, 0.0f), 0.0f);

    // With x the distance from the wrap in samples, the correction is 2x - x^2 - 1 after it and
    // x^2 + 2x + 1 before it. Phase 0.05 at increment 0.1 is x = 0.5 and gives -0.25; phase 0.95
    // is x = -0.5 and gives 0.25. Further than one sample away it is 0.
    EXPECT_FLOAT_EQ (polyBlep (0.0f, 0.1f), -1.0f);
    EXPECT_FLOAT_EQ (polyBlep (0.05f, 0.1f), -0.25f);
    EXPECT_NEAR (polyBlep (0.95f, 0.1f), 0.25f, 1e-6f);
    EXPECT_EQ (polyBlep (0.5f, 0.1f), 0.0f);
}

TEST (SynthBlocks, BandLimitedSawHasNoJumpAtTheWrap)
{
    // The naive saw jumps by 2 at the wrap; the correction spreads it over two
    // samples, so no step exceeds 1 + 2f - 2f^2 <= 1.5 (f: where the wrap falls).
    const float dt = 440.0f / 48000.0f;
    float phase = 0.0f, previous = saw (0.0f, dt), largestStep = 0.0f;

    // 4800 samples at 440 Hz take the phase through 44 periods, so the wrap is met many times.
    // Away from it a step is only about 0.018.
    for (int i = 0; i < 4800; ++i)
    {
        phase = advancePhase (phase, dt);
        const auto value = saw (phase, dt);
        largestStep = juce::jmax (largestStep, std::abs (value - previous));
        previous = value;
    }

    EXPECT_LT (largestStep, 1.501f);
}

// Increments beyond one period either way need more than a single subtraction: 0.5 + 2.75 wraps to
// 0.25 and 0.5 - 7.1 to 0.4. The upper bound is strict because adding 1 to a tiny negative float
// can round to exactly 1.
TEST (SynthBlocks, PhaseWrapsForAnyIncrement)
{
    for (float dt : { 0.3f, -0.3f, 2.75f, -7.1f })
    {
        float phase = 0.5f;
        for (int i = 0; i < 100; ++i)
        {
            phase = advancePhase (phase, dt);
            ASSERT_GE (phase, 0.0f);
            ASSERT_LT (phase, 1.0f);
        }
    }
}

// The wheel value has 14 bits with its centre at 8192, so the range is uneven: 0 gives a full -2,
// but 16383 gives 2 * 8191 / 8192.
TEST (SynthBlocks, PitchWheelSpansTwoSemitones)
{
    EXPECT_EQ (pitchWheelToSemitones (64 * 128), 0.0f);
    EXPECT_EQ (pitchWheelToSemitones (0), -2.0f);
    EXPECT_NEAR (pitchWheelToSemitones (127 * 128 + 127), 1.99976f, 1e-5f);
    EXPECT_FLOAT_EQ (noteFrequency (69), 440.0f);
    EXPECT_NEAR (noteFrequency (60), 261.6256f, 1e-3f);
}

TEST (SynthBlocks, MidiIsReadInOrderBeforeRendering)
{
    // Stands in for an instrument: readMidi calls these functions on whatever type it is given.
    // Each call is logged as text, which makes order and arguments comparable at once;
    // std::to_string writes six decimals.
    struct Recorder
    {
        std::vector<std::string> events;
        void noteOn (int note, float velocity)
        {
            events.push_back ("on " + std::to_string (note) + " " + std::to_string (velocity));
        }
        void noteOff (int note) { events.push_back ("off " + std::to_string (note)); }
        void setModWheel (float v) { events.push_back ("mod " + std::to_string (v)); }
        void setPitchBend (float s) { events.push_back ("bend " + std::to_string (s)); }
        void setSustain (bool on) { events.push_back (on ? "sustain on" : "sustain off"); }
        void allNotesOff() { events.push_back ("all off"); }
    };

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 10);
    // A note-on with velocity 0 is a note-off by MIDI convention.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 11);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 12);
    // 64 is the lowest value that counts as pedal down and 63 the highest that counts as up.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 64), 13);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 63), 14);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 15);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 16);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 17);
    // Controller 7 has no handler and must leave no trace: nine messages go in and eight calls are
    // expected.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 18);

    Recorder recorder;
    readMidi (midi, recorder);

    const std::vector<std::string> expected{ "on 60 1.000000", "off 60",        "mod 1.000000",
                                             "sustain on",     "sustain off",   "all off",
                                             "all off",        "bend -2.000000" };
    EXPECT_EQ (recorder.events, expected);
}

TEST (SynthBlocks, ReapplyingEnvelopeSettingsKeepsAReleaseFading)
{
    // Instruments copy their envelope settings into the ADSR every block; with
    // sustain 0 a release must still fade over its time instead of stopping dead.
    juce::ADSR adsr;
    adsr.setSampleRate (48000.0);
    // Attack 1 ms, decay 500 ms, sustain 0, release 100 ms. A juce::ADSR given new parameters
    // works out its release rate from the sustain level, which is 0 here, so setEnvelope must not
    // pass on settings that have not changed.
    setEnvelope (adsr, 1.0f, 500.0f, 0.0f, 100.0f);
    adsr.noteOn();

    for (int i = 0; i < 4800; ++i) // into the decay
        adsr.getNextSample();

    const auto levelAtRelease = adsr.getNextSample();
    // After 100 ms the decay has run for a fifth of its time, so the level is near 0.8.
    ASSERT_GT (levelAtRelease, 0.5f);
    adsr.noteOff();

    float level = levelAtRelease;

    // Ten blocks of 240 samples are 2400 samples, 50 ms, with the same settings applied again
    // before each block.
    for (int block = 0; block < 10; ++block)
    {
        setEnvelope (adsr, 1.0f, 500.0f, 0.0f, 100.0f);

        for (int i = 0; i < 240; ++i)
            level = adsr.getNextSample();
    }

    // Half of the 100 ms release has passed: about half the level is left.
    EXPECT_NEAR (level, levelAtRelease * 0.5f, 0.02f);
    EXPECT_TRUE (adsr.isActive());
}

TEST (SynthBlocks, SharedStateRoundTripsAndMissingAttributesGiveDefaults)
{
    SubtractiveSettings written;
    written.cutoffHz = 123.0f;
    written.resonance = 0.9f;
    written.filterEnvAmountHz = -20.0f;
    written.filterAttackMs = 1.0f;
    written.filterDecayMs = 2.0f;
    written.filterSustain = 0.3f;
    written.filterReleaseMs = 4.0f;
    written.ampAttackMs = 5.0f;
    written.ampDecayMs = 6.0f;
    written.ampSustain = 0.7f;
    written.ampReleaseMs = 8.0f;
    written.lfoRateHz = 9.0f;
    written.lfoAmount = 0.1f;
    written.lfoTarget = 2;

    juce::XmlElement element ("SLOT");
    // Three writers fill one element and a single reader takes all of it back, so their attribute
    // names must not collide.
    writeFilterState (element, written);
    writeEnvelopeState (element, written);
    writeLfoState (element, written);
    SubtractiveSettings read;
    readSubtractiveState (element, read);
    // Compares raw bytes, so fields not named above are covered too, and padding inside the struct
    // would count as a difference.
    EXPECT_EQ (std::memcmp (&read, &written, sizeof read), 0);

    // The struct still holds 0.7 from the first read, so the default can only come from the
    // reader. The filter's sustain has its own attribute and must stay 0.3.
    element.removeAttribute ("aEnvS");
    readSubtractiveState (element, read);
    EXPECT_EQ (read.ampSustain, SubtractiveSettings{}.ampSustain);
    EXPECT_EQ (read.filterSustain, 0.3f);
}

// Each bad value is replaced on its own, in the field where it occurs. Settings are in
// milliseconds and the ADSR takes seconds, hence the factor 0.001; sustain is a level and is not
// scaled.
TEST (SynthBlocks, EnvelopesTakeTheDefaultsForNonFiniteSettings)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    SubtractiveSettings broken;
    broken.filterAttackMs = nan;
    broken.filterSustain = inf;
    broken.ampDecayMs = -inf;
    broken.ampReleaseMs = 1.0e30f;

    juce::ADSR filter, amp;
    setEnvelopes (filter, amp, envelopeTimes (broken));

    const SubtractiveSettings d;
    EXPECT_FLOAT_EQ (filter.getParameters().attack, d.filterAttackMs * 0.001f);
    EXPECT_FLOAT_EQ (filter.getParameters().sustain, d.filterSustain);
    EXPECT_FLOAT_EQ (amp.getParameters().decay, d.ampDecayMs * 0.001f);
    // Finite times pass, held at 1000 s.
    EXPECT_FLOAT_EQ (amp.getParameters().release, 1000.0f);
}
