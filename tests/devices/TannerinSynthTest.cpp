/*
 * Plays the synth with short MIDI renders and measures what comes out: pitch from rising zero
 * crossings, level from peaks, and the gate from its own query. A synth keeps its state between
 * renders, so a test can press a key in one call, change a setting or release the key in the next,
 * and examine each stretch separately. Most tests prepare first and set parameters afterwards, so
 * the values must take effect on a synth that is already running. Window times are seconds from
 * the start of the vector being measured, not from the first note.
 */
#include "devices/TannerinSynth.h"
#include "support/InstrumentRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace TannerinSynthTests
{

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Renders `seconds` of the synth in blocks, `midi` sent with the first block.
std::vector<float> render (TannerinSynth& synth, double seconds, const juce::MidiBuffer& midi = {},
                           int block = blockSize, double rate = sampleRate)
{
    // The product is truncated to whole samples. Without a midi argument the call sends no events,
    // so a held key stays held and the sound simply goes on.
    return InstrumentRender::render (synth, (int) (seconds * rate), midi, block);
}

juce::MidiBuffer message (const juce::MidiMessage& m)
{
    return InstrumentRender::events ({ m });
}
juce::MidiBuffer noteOn (int note = 60)
{
    return message (InstrumentRender::on (note));
}
juce::MidiBuffer noteOff (int note = 60)
{
    return message (InstrumentRender::off (note));
}

juce::MidiBuffer controller (int number, int value)
{
    return message (InstrumentRender::controller (number, value));
}

using InstrumentRender::risingCrossings;

double frequencyOf (const std::vector<float>& x, double fromSeconds, double toSeconds,
                    double rate = sampleRate)
{
    // The rate has to be the one used for the render: reading a 44.1 kHz render as 48 kHz would
    // turn 523 Hz into about 570 Hz.
    return InstrumentRender::frequency (x, rate, (size_t) (fromSeconds * rate),
                                        (size_t) (toSeconds * rate));
}

// The widest ratio between two cycle lengths in a window: 1 without vibrato.
double periodSpread (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const auto c =
        risingCrossings (x, (size_t) (fromSeconds * sampleRate), (size_t) (toSeconds * sampleRate));
    // These start values lose to the first real cycle. With fewer than two crossings the loop does
    // not run and the result is 0 instead of 1 or more, so a window should span several cycles.
    auto shortest = std::numeric_limits<double>::max(), longest = 0.0;
    for (size_t i = 1; i < c.size(); ++i)
    {
        shortest = std::min (shortest, c[i] - c[i - 1]);
        longest = std::max (longest, c[i] - c[i - 1]);
    }
    return longest / shortest;
}

float peak (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    auto p = 0.0f;
    // The end is exclusive and nothing checks it against the vector's size, so the window must lie
    // inside the render. A NaN sample loses the comparison in std::max and leaves the peak as it
    // was, which is why finiteness needs a check of its own.
    for (auto i = (size_t) (fromSeconds * sampleRate); i < (size_t) (toSeconds * sampleRate); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// A clean sine voice: one oscillator, the filter wide open, quick envelopes.
void makePlain (TannerinSynth& synth, double rate = sampleRate)
{
    // Muting oscillator 2 leaves one pitch to count crossings of, and the short attack is over
    // long before the measuring windows open. Tests that need slower envelopes or a second
    // oscillator override these values after the call.
    synth.prepare (rate, blockSize);
    synth.osc2Level = 0.0f;
    synth.cutoffHz = 20000.0f;
    synth.resonance = 0.0f;
    synth.ampAttackMs = 2.0f;
    synth.ampReleaseMs = 10.0f;
}
} // namespace

TEST (TannerinSynth, SoundsTheSlidePitchNotTheNote)
{
    struct Case
    {
        const char* name;
        float slidePitch;
        int octave;
        int note;
        float osc1Level, osc2Level;
        float osc2Interval, osc2Fine;
        double expectedHz;
        // Rows that leave out the last value run at 48 kHz.
        double rate = sampleRate;
    };

    // The expected pitch is 440 Hz times 2^((p - 69) / 12), where p is the slide pitch plus 12 per
    // octave, plus interval and cents for oscillator 2. Slide pitch 60 an octave up is 72, or
    // 523.2511 Hz; 57 with 7 semitones is 64, or 329.6276 Hz; 57 with 50 cents is 57.5, or
    // 226.4465 Hz. The MIDI note does not enter into it, so notes 60 and 96 give the same 130.8128
    // Hz.
    const Case cases[] = {
        { "default pitch and octave", 60.0f, 1, 60, 1.0f, 0.0f, 12.0f, 0.0f, 523.2511 },
        { "lowest slide pitch", 36.0f, 1, 60, 1.0f, 0.0f, 12.0f, 0.0f, 130.8128 },
        { "note number is ignored", 36.0f, 1, 96, 1.0f, 0.0f, 12.0f, 0.0f, 130.8128 },
        { "octave down", 69.0f, -1, 60, 1.0f, 0.0f, 12.0f, 0.0f, 220.0 },
        { "fractional pitch", 69.5f, 0, 60, 1.0f, 0.0f, 12.0f, 0.0f, 452.8929 },
        { "osc 2 a fifth up", 57.0f, 0, 60, 0.0f, 1.0f, 7.0f, 0.0f, 329.6276 },
        { "osc 2 fine tune", 57.0f, 0, 60, 0.0f, 1.0f, 0.0f, 50.0f, 226.4465 },
        { "default at 44.1 kHz", 60.0f, 1, 60, 1.0f, 0.0f, 12.0f, 0.0f, 523.2511, 44100.0 },
        { "osc 2 at 96 kHz", 57.0f, 0, 60, 0.0f, 1.0f, -12.0f, 0.0f, 110.0, 96000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TannerinSynth synth;
        makePlain (synth, c.rate);
        synth.slidePitch = c.slidePitch;
        synth.octave = c.octave;
        synth.osc1Level = c.osc1Level;
        synth.osc2Level = c.osc2Level;
        synth.osc2Interval = c.osc2Interval;
        synth.osc2FineCents = c.osc2Fine;

        const auto out = render (synth, 0.8, noteOn (c.note), blockSize, c.rate);
        // A tenth of a percent is about 1.7 cents. Starting at 0.3 s keeps the attack out of the
        // measurement.
        EXPECT_NEAR (frequencyOf (out, 0.3, 0.8, c.rate), c.expectedHz, c.expectedHz * 0.001);
    }
}

TEST (TannerinSynth, PitchWheelBendsTwoSemitones)
{
    TannerinSynth synth;
    makePlain (synth);
    synth.slidePitch = 69.0f;
    synth.octave = 0;

    auto midi = noteOn();
    // Wheel value 0 is the bottom of the 14-bit range, whose centre is 8192, so this is the full
    // bend down: 440 Hz falls to about 392 Hz.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 0);
    const auto out = render (synth, 0.8, midi);
    EXPECT_NEAR (frequencyOf (out, 0.3, 0.8), 440.0 * std::pow (2.0, -2.0 / 12.0), 0.3);
}

TEST (TannerinSynth, SlidePitchGlidesToItsNewValue)
{
    TannerinSynth synth;
    makePlain (synth);
    auto out = render (synth, 0.5, noteOn());
    synth.slidePitch = 72.0f;
    // No MIDI is sent here, so the same note continues at the new pitch. Joining both renders puts
    // the change at 0.5 s on one time line.
    const auto glide = render (synth, 0.5);
    out.insert (out.end(), glide.begin(), glide.end());

    // The 20 ms portamento: on its way after a few milliseconds, there after 200 ms.
    const auto early = frequencyOf (out, 0.5, 0.508);
    // The note starts at 523.25 Hz and ends at 1046.5 Hz, so these bounds reject both a pitch that
    // has not moved and one that jumped. They are wide because 8 ms holds just a few cycles.
    EXPECT_GT (early, 540.0);
    EXPECT_LT (early, 1000.0);
    EXPECT_NEAR (frequencyOf (out, 0.7, 1.0), 1046.502, 1.0);
}

TEST (TannerinSynth, GateFollowsKeysPedalAndLatch)
{
    // The first six actions reach the synth as MIDI in the next block; the two panel actions are
    // direct calls made before it.
    enum Action
    {
        keyDown,
        keyUp,
        pedalDown,
        pedalUp,
        allNotesOff,
        allSoundOff,
        panelGateOn,
        panelGateOff
    };

    struct Step
    {
        Action action;
        // The gate expected once a short render has followed the action.
        bool gateAfter;
    };

    struct Case
    {
        const char* name;
        bool latch;
        std::vector<Step> steps;
    };

    // Both presses in the first row are note 60, so the gate must count presses, not distinct
    // notes: 1, 2, 1, 0. In the second row a release at zero has to leave the count at 0; at -1,
    // the next press would bring it back to 0 and the gate would stay shut. With the latch on,
    // keys, pedal and all-notes-off change nothing and the panel alone moves the gate.
    const Case cases[] = {
        { "two keys, the last release closes",
          false,
          { { keyDown, true }, { keyDown, true }, { keyUp, true }, { keyUp, false } } },
        { "extra releases do not go below zero keys",
          false,
          { { keyUp, false }, { keyDown, true }, { keyUp, false } } },
        { "pedal holds the gate after the key",
          false,
          { { keyDown, true }, { pedalDown, true }, { keyUp, true }, { pedalUp, false } } },
        { "pedal up with a key still down keeps the gate",
          false,
          { { pedalDown, false }, { keyDown, true }, { pedalUp, true }, { keyUp, false } } },
        { "all notes off closes",
          false,
          { { keyDown, true }, { keyDown, true }, { allNotesOff, false } } },
        { "all sound off closes", false, { { keyDown, true }, { allSoundOff, false } } },
        { "latched: keys do nothing",
          true,
          { { keyDown, false },
            { panelGateOn, true },
            { keyUp, true },
            { allNotesOff, true },
            { pedalUp, true },
            { panelGateOff, false } } },
        { "panel gate without latch", false, { { panelGateOn, true }, { panelGateOff, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TannerinSynth synth;
        synth.prepare (sampleRate, blockSize);
        synth.gateLatch = c.latch;
        auto index = 0;

        for (const auto& step : c.steps)
        {
            // Counts steps from 0, so a failure names the step within its row.
            SCOPED_TRACE (index++);
            juce::MidiBuffer midi;
            switch (step.action)
            {
            case keyDown:
                midi = noteOn();
                break;
            case keyUp:
                midi = noteOff();
                break;
            case pedalDown:
                // Controller 64 is the sustain pedal, with 127 for down and 0 for up. Further
                // down, 123 is all notes off and 120 is all sound off.
                midi = controller (64, 127);
                break;
            case pedalUp:
                midi = controller (64, 0);
                break;
            case allNotesOff:
                midi = controller (123, 0);
                break;
            case allSoundOff:
                midi = controller (120, 0);
                break;
            case panelGateOn:
                synth.gateOn();
                break;
            case panelGateOff:
                synth.gateOff();
                break;
            }
            // The same synth goes through the whole row, so held keys, pedal and gate carry over
            // from one step to the next.
            render (synth, 0.01, midi);
            EXPECT_EQ (synth.isGateOpen(), step.gateAfter);
        }
    }
}

TEST (TannerinSynth, LastPanelPressWinsAfterManyBetweenBlocks)
{
    for (auto endOpen : { false, true })
    {
        SCOPED_TRACE (endOpen);
        TannerinSynth synth;
        synth.prepare (sampleRate, blockSize);
        // The presses alternate with no render between them. The last index is 500, which is even,
        // so the final call is gateOn when endOpen is true and gateOff when it is false.
        for (int i = 0; i < 501; ++i)
            (i % 2 == 0) == endOpen ? synth.gateOn() : synth.gateOff();
        render (synth, 0.01);
        EXPECT_EQ (synth.isGateOpen(), endOpen);
    }
}

TEST (TannerinSynth, EnvelopeAttackAndReleaseTakeTheirTimes)
{
    TannerinSynth synth;
    makePlain (synth);
    synth.ampAttackMs = 100.0f;
    synth.ampReleaseMs = 200.0f;

    auto out = render (synth, 0.5, noteOn());
    // Taken well after the 100 ms attack. The level is the divisor and the yardstick below, so a
    // silent render has to stop the test here.
    const auto full = peak (out, 0.4, 0.5);
    ASSERT_GT (full, 0.1f);

    // Linear attack: half the level at 50 ms (about 0.55 of the output after
    // the output tanh), all of it by 100 ms.
    EXPECT_NEAR (peak (out, 0.048, 0.052) / full, 0.55f, 0.04f);
    // The window opens just after the attack should end, so a ramp that takes noticeably longer
    // than 100 ms fails.
    EXPECT_NEAR (peak (out, 0.105, 0.115), full, full * 0.02f);

    // Times in the tail count from the release. Near the middle of the 200 ms there must still be
    // sound, and from 210 ms on the output must be exactly zero, not just very quiet.
    const auto tail = render (synth, 0.5, noteOff());
    EXPECT_GT (peak (tail, 0.09, 0.1), 0.2f * full);
    EXPECT_EQ (peak (tail, 0.21, 0.5), 0.0f);
}

TEST (TannerinSynth, RetriggerDuringReleaseStartsFromTheCurrentLevel)
{
    TannerinSynth synth;
    makePlain (synth);
    synth.ampAttackMs = 500.0f;
    synth.ampReleaseMs = 2000.0f;

    auto out = render (synth, 1.0, noteOn());
    const auto full = peak (out, 0.9, 1.0);
    // The output is dropped; the call just moves the synth 0.2 s into its 2 s release, so most of
    // the level is still there when the key comes down again.
    render (synth, 0.2, noteOff());
    const auto again = render (synth, 0.02, noteOn());

    // A restart from zero would be at 4 % of full level after 20 ms.
    EXPECT_GT (peak (again, 0.0, 0.02), 0.5f * full);
}

TEST (TannerinSynth, VibratoWaitsForItsDelayThenFadesIn)
{
    TannerinSynth synth;
    makePlain (synth);
    synth.octave = 0;
    synth.lfoAmount = 1.0f;
    synth.lfoRateHz = 5.0f;
    synth.lfoDelayMs = 500.0f;
    synth.lfoAttackMs = 1000.0f;

    const auto out = render (synth, 2.0, noteOn());

    // Full depth is +-2 semitones: cycle lengths differ by up to 2^(4/12).
    EXPECT_LT (periodSpread (out, 0.2, 0.48), 1.005);
    // The fade runs from 0.5 s to 1.5 s, so the depth is near one half around 1.0 s. That is +-1
    // semitone, a ratio of 2^(2/12) or about 1.12, between the two bounds. The window is 0.2 s,
    // one full turn of the 5 Hz LFO, so it takes in both extremes.
    const auto half = periodSpread (out, 0.9, 1.1);
    EXPECT_GT (half, 1.05);
    EXPECT_LT (half, 1.2);
    // The fade is over by now, and the expected ratio is about 1.26.
    EXPECT_NEAR (periodSpread (out, 1.6, 2.0), std::pow (2.0, 4.0 / 12.0), 0.03);
}

TEST (TannerinSynth, ExtremeSettingsStayFiniteAndEndInSilence)
{
    // Being constexpr lets the lambdas below use these two without capturing them.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        std::function<void (TannerinSynth&)> apply;
    };

    const Case cases[] = {
        { "everything at its maximum",
          [] (TannerinSynth& s)
          {
              s.volume = 1.0f;
              s.slidePitch = 84.0f;
              s.octave = 3;
              s.osc1Wave = 1;
              s.osc2Wave = 2;
              s.osc2Interval = 24.0f;
              s.osc2FineCents = 100.0f;
              s.cutoffHz = 20000.0f;
              s.resonance = 0.95f;
              s.filterEnvAmountHz = 10000.0f;
              s.lfoAmount = 2.0f;
              s.lfoRateHz = 20.0f;
          } },
        { "everything at its minimum",
          [] (TannerinSynth& s)
          {
              s.slidePitch = 36.0f;
              s.octave = -3;
              s.osc2Interval = -24.0f;
              s.cutoffHz = 20.0f;
              s.resonance = 0.95f;
              s.filterMode = 1;
              s.ampAttackMs = 2.0f;
              s.ampDecayMs = 10.0f;
              s.ampSustain = 0.0f;
              s.ampReleaseMs = 10.0f;
          } },
        { "out of range and not numbers",
          [] (TannerinSynth& s)
          {
              s.slidePitch = nan;
              s.octave = 99;
              s.cutoffHz = inf;
              s.resonance = 50.0f;
              s.filterEnvAmountHz = -inf;
              s.osc2Interval = 1.0e30f;
              s.lfoRateHz = nan;
              s.ampAttackMs = -5.0f;
              s.volume = 1.0e9f;
              s.filterMode = 7;
              s.osc1Wave = -3;
          } },
        { "band-pass at full resonance",
          [] (TannerinSynth& s)
          {
              s.filterMode = 2;
              s.resonance = 0.95f;
              s.cutoffHz = 5000.0f;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TannerinSynth synth;
        synth.prepare (sampleRate, blockSize);
        // Written straight to the parameters after prepare, so the synth has to bound them itself
        // when it uses them.
        c.apply (synth);

        auto out = render (synth, 1.0, noteOn());
        const auto tail = render (synth, 3.0, noteOff());
        out.insert (out.end(), tail.begin(), tail.end());

        // Each sample must be finite, within -1 to 1, and either exactly zero or at least the
        // smallest normal float. The last rule catches denormals, which a decaying filter or
        // envelope can leave behind and which can slow the processor down.
        for (auto x : out)
        {
            ASSERT_TRUE (std::isfinite (x));
            ASSERT_LE (std::abs (x), 1.0f);
            ASSERT_TRUE (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min());
        }

        // Silence here means exact zeros in the last half second of a three-second tail.
        EXPECT_EQ (peak (tail, 2.5, 3.0), 0.0f);
    }
}

TEST (TannerinSynth, BlockSizeDoesNotChangeTheSound)
{
    std::vector<float> reference;
    for (auto block : { 1, 64, 512, 173 })
    {
        SCOPED_TRACE (block);
        TannerinSynth synth;
        // Prepared for the largest block in the list, since the renders below use up to 512
        // samples at a time.
        synth.prepare (sampleRate, 512);
        synth.ampAttackMs = 2.0f;
        const auto out = render (synth, 0.3, noteOn(), block);
        // The first pass, with blocks of one sample, becomes the reference and is compared with
        // itself; the later sizes are compared with it. The size 173 does not divide the 14400
        // samples evenly.
        if (reference.empty())
            reference = out;
        // Per-block settings are constant here, so the render is block-size blind.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], reference[i], 1.0e-5f) << "sample " << i;
    }
}

TEST (TannerinSynth, StateKeepsEverySettingAndDefaultsMissingOnes)
{
    TannerinSynth original;
    original.slidePitch = 47.5f;
    original.octave = -2;
    original.gateLatch = true;
    original.ampReleaseMs = 1234.0f;
    original.lfoAttackMs = 99.0f;

    juce::XmlElement element ("BUILTIN_INSTRUMENT");
    original.writeState (element);
    // A new saved setting changes this count, so the number has to be raised along with it.
    EXPECT_EQ (element.getNumAttributes(), 26);

    TannerinSynth restored;
    restored.readState (element);
    // The values chosen are exact in binary, and they must survive the trip through text without
    // rounding.
    EXPECT_EQ (restored.slidePitch.load(), 47.5f);
    EXPECT_EQ (restored.octave.load(), -2);
    EXPECT_TRUE (restored.gateLatch.load());
    EXPECT_EQ (restored.ampReleaseMs.load(), 1234.0f);
    EXPECT_EQ (restored.lfoAttackMs.load(), 99.0f);

    // An element without attributes must bring the defaults back, not keep what was loaded before:
    // the slide pitch goes from 47.5 to 60 and the latch from on to off. The tag differs from the
    // one written above, so reading must not depend on it.
    restored.readState (juce::XmlElement ("PRESET"));
    EXPECT_EQ (restored.slidePitch.load(), 60.0f);
    EXPECT_EQ (restored.ampAttackMs.load(), 407.0f);
    EXPECT_FALSE (restored.gateLatch.load());
}
} // namespace TannerinSynthTests
