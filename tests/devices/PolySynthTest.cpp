/*
 * Plays MIDI into the synth and checks the rendered audio, the voice state and the saved XML. A
 * scalar model of the whole synth serves as the yardstick for one test; the others compare against
 * figures worked out by hand. Most tests set the settings, call prepare and then render in
 * consecutive stretches. Voices, envelopes and phases carry on from one render call to the next,
 * so the order of those calls is part of what is tested. Where a wide-vector switch is flipped,
 * the same expectations must hold on both paths.
 */
#include "devices/PolySynth.h"
#include "support/InstrumentRender.h"

#include <gtest/gtest.h>

#include <functional>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace PolySynthTests
{

using namespace InstrumentRender;

namespace
{
constexpr double rate = 48000.0;
using Change = std::function<void (PolySynth::Settings&)>;

using InstrumentRender::hzOf;

// Fills in the file's default rate. A test running at another rate has to pass its own, or its
// measuring windows land at the wrong time.
size_t at (double seconds, double sampleRate = rate)
{
    return InstrumentRender::sampleAt (seconds, sampleRate);
}

// A sine on osc 1 through a wide-open filter.
void makeCleanTone (PolySynth& synth, double sampleRate = rate)
{
    // Filter envelope and key tracking are zeroed so the cutoff stays put at 20 kHz. Osc 2 is only
    // taken out of the mix: it keeps running and can still drive sync. Callers make their own
    // changes afterwards, since these assignments would overwrite an earlier osc2Level or
    // osc1Wave.
    auto& s = synth.settings;
    s.osc1Wave = 3;
    s.osc2Level = 0.0f;
    s.cutoffHz = 20000.0f;
    s.filterEnvAmountHz = 0.0f;
    s.filterKeyTracking = 0.0f;
    s.resonance = 0.0f;
    synth.prepare (sampleRate, 256);
}

// The voice written out step by step with the library functions and the
// envelope rates reloaded every sample, to hold the render against.
struct ReferenceVoice
{
    // Goes back to -1 at note-off, while the release is still sounding, so -1 alone does not mean
    // the voice is silent.
    int note = -1;
    bool keyDown = false;
    // current and target are in Hz. previous2 keeps osc 2's phase from the sample before, which is
    // how a wrap is noticed for sync.
    float current = 0, target = 0, velocity = 0, phase1 = 0, phase2 = 0, previous2 = 0;
    // Not reset by noteOn: a reused voice starts from the cutoff its last note left behind.
    float smoothedCutoff = 1000.0f;
    juce::ADSR amp, filter;
    SynthBlocks::LadderFilter ladder;

    // Both conditions are needed: a released voice has no note but rings on until its amp envelope
    // has run out.
    bool isFree() const { return note < 0 && ! amp.isActive(); }
};

// Takes the place of the whole synth: voice choice, shared LFO, ten voices and output stage. It
// has no noise source, so settings compared against it must not bring noise into the mix.
struct ReferencePoly
{
    // A copy, read afresh on each sample. It has to be taken after a test case has changed the
    // synth's settings.
    PolySynth::Settings s;
    std::array<ReferenceVoice, 10> voices;
    double fs = rate;
    float lfoPhase = 0.0f;

    void prepare (double sampleRate)
    {
        // Sets rates only and clears nothing, so it is meant to be called once, before the first
        // note.
        fs = sampleRate;
        for (auto& v : voices)
        {
            v.amp.setSampleRate (fs);
            v.filter.setSampleRate (fs);
        }
    }

    void noteOn (int note, float velocity)
    {
        // Voices are picked in three steps: the lowest free one, else the lowest whose key is up,
        // else voice 0, which the initial pointer already holds. found stops a later match from
        // replacing an earlier one.
        auto* chosen = &voices[0];
        auto found = false;
        for (auto& v : voices)
            if (! found && v.isFree())
                chosen = &v, found = true;
        for (auto& v : voices)
            if (! found && ! v.keyDown)
                chosen = &v, found = true;

        auto& v = *chosen;
        // Must be read before amp.noteOn() below, which makes the envelope active and would hide
        // that the voice was idle.
        const auto wasIdle = ! v.amp.isActive();
        v.note = note, v.keyDown = true, v.velocity = velocity;
        // Only the target is set here. A voice that was still sounding, with a glide of 1 ms or
        // more, keeps its old current frequency and slides from there; otherwise it jumps. Phases
        // and filter state are left as they were, so a stolen voice carries on without a restart.
        v.target = (float) hzOf (note);
        if (s.glideMs < 1.0f || wasIdle)
            v.current = v.target;
        v.amp.noteOn();
        v.filter.noteOn();
    }

    void noteOff (int note)
    {
        // Does not stop at the first match: if the same key was struck twice and holds two voices,
        // both are released.
        for (auto& v : voices)
            if (v.note == note)
            {
                // Clearing the note at once also changes the sound of the release, because key
                // tracking in renderSample then works from -1.
                v.keyDown = false, v.note = -1;
                v.amp.noteOff();
                v.filter.noteOff();
            }
    }

    // Numbers outside 0 to 2 fall through to the sine, so 3 is the sine the tests ask for. Only
    // the pulse looks at width.
    static float wave (int w, float p, float dt, float width)
    {
        switch (w)
        {
        case 0:
            return SynthBlocks::saw (p, dt);
        case 1:
            return SynthBlocks::pulse (p, dt, width);
        case 2:
            return SynthBlocks::triangle (p);
        default:
            return SynthBlocks::sine (p);
        }
    }

    float renderSample()
    {
        const auto twoPi = juce::MathConstants<float>::twoPi;
        const auto ffs = (float) fs;
        // Glide times below 2 ms are raised to 2 ms, so a setting of 1 ms slides as a 2 ms one.
        // Below 1 ms noteOn has already set current to target, and the coefficient has nothing to
        // move.
        const auto g =
            SynthBlocks::smoothingCoefficient (std::max ((float) s.glideMs, 2.0f) * 0.001, fs);
        const auto h = SynthBlocks::smoothingCoefficient (0.005, fs);

        // Advanced once per sample, outside the voice loop and even when no voice sounds, so the
        // voices share one LFO phase that notes do not restart.
        lfoPhase = SynthBlocks::advanceLfoPhase (lfoPhase, s.lfoRateHz * twoPi / ffs);
        const auto x = lfoPhase / twoPi;
        // Triangle, saw, square and sine, in the order of lfoWave. The triangle starts at its top:
        // x = 0 gives 1, x = 0.5 gives -1. lfoWave is used as an index, so it must be 0 to 3 here.
        const float shapes[] = { 4.0f * std::abs (x - 0.5f) - 1.0f, 2.0f * x - 1.0f,
                                 lfoPhase < juce::MathConstants<float>::pi ? 1.0f : -1.0f,
                                 std::sin (lfoPhase) };
        const auto lfo = shapes[s.lfoWave] * s.lfoAmount;
        // At most one of the three offsets is non-zero. With lfo at 1 they amount to 2 semitones,
        // 4000 Hz of cutoff or 0.4 of pulse width.
        const auto pitchOffset = s.lfoTarget == 0 ? 2.0f * lfo : 0.0f;
        const auto cutoffOffset = s.lfoTarget == 1 ? 4000.0f * lfo : 0.0f;
        const auto widthOffset = s.lfoTarget == 2 ? 0.4f * lfo : 0.0f;

        auto sum = 0.0f;
        for (auto& v : voices)
        {
            // A free voice is frozen, not just muted: its phases, glide, cutoff and ladder stay
            // where they are until it is chosen again.
            if (v.isFree())
                continue;

            SynthBlocks::setEnvelope (v.filter, s.filterAttackMs, s.filterDecayMs, s.filterSustain,
                                      s.filterReleaseMs);
            SynthBlocks::setEnvelope (v.amp, s.ampAttackMs, s.ampDecayMs, s.ampSustain,
                                      s.ampReleaseMs);
            v.current += (v.target - v.current) * g;
            const auto fn = v.current;
            const auto ampLevel = v.amp.getNextSample();
            const auto filterLevel = v.filter.getNextSample();
            // tuneCents is divided by 100, not 1200, so 100 is a full octave and -30 gives a
            // factor of 2^-0.3, about 0.81.
            const auto t = std::pow (2.0f, s.tuneCents / 100.0f);

            // With key tracking off, osc 2 ignores both key and glide but still follows the
            // tuning. Low-frequency mode then brings 65.406 Hz down to about 0.98 Hz.
            auto base = s.osc2KeyTracking ? t * fn : t * 65.406f;
            if (s.osc2LowFrequency)
                base *= 0.015f;
            // The exponent is added up in semitones and divided by 12. Here 100 fine cents are one
            // semitone: octave -1 with fine 50 makes -11.5 semitones.
            const auto f2 = base
                            * std::pow (2.0f, ((float) s.osc2Octave * 12.0f
                                               + s.osc2FineCents / 100.0f + pitchOffset)
                                                  / 12.0f);
            const auto dt2 = f2 / ffs;
            // Osc 2 has to come first: its output b modulates osc 1's pitch and width and the
            // cutoff, and its new phase decides whether osc 1 is synced on this same sample.
            v.phase2 = SynthBlocks::advancePhase (v.phase2, dt2);
            const auto b = wave (s.osc2Wave, v.phase2, dt2,
                                 juce::jlimit (0.02f, 0.98f, s.osc2PulseWidth + widthOffset));

            // Poly-mod to pitch is in semitones: with b at 1, an amount of 3 raises osc 1 by three
            // semitones. The filter envelope is added in the same exponent before any velocity
            // scaling.
            const auto f1 =
                t * fn * std::pow (2.0f, (float) s.osc1Octave)
                * std::pow (2.0f, (b * s.polyModOsc2ToOsc1 + filterLevel * s.polyModFilterEnvToOsc1
                                   + pitchOffset)
                                      / 12.0f);
            const auto dt1 = f1 / ffs;
            // A phase smaller than the last one means osc 2 has wrapped. The reset comes before
            // osc 1 advances, so the synced sample is already one step into the new cycle.
            if (s.sync && v.phase2 < v.previous2)
                v.phase1 = 0.0f;
            v.previous2 = v.phase2;
            v.phase1 = SynthBlocks::advancePhase (v.phase1, dt1);
            // Osc 2, the LFO and the setting are summed before limiting, so heavy modulation rests
            // at 2% or 98% width and the pulse never collapses into a constant level.
            const auto a = wave (s.osc1Wave, v.phase1, dt1,
                                 juce::jlimit (0.02f, 0.98f,
                                               b * s.polyModOsc2ToPulseWidth * 0.4f
                                                   + s.osc1PulseWidth + widthOffset));

            // Blends between full level and the velocity: sensitivity 0.25 at velocity 0.5 gives
            // 0.125 + 0.75 = 0.875. The result scales the filter envelope's depth as well as the
            // level.
            const auto vs = s.velocitySensitivity * v.velocity + (1.0f - s.velocitySensitivity);
            // Everything is added in Hz. Key tracking counts 20 Hz per semitone from note 60, so a
            // released voice, with note -1, is pulled down by 61 steps.
            auto target = filterLevel * s.filterEnvAmountHz * vs + s.cutoffHz + cutoffOffset
                          + b * s.polyModOsc2ToCutoff * 5000.0f
                          + (float) (v.note - 60) * s.filterKeyTracking * 20.0f;
            // At 48 kHz 0.45 of the rate is 21600 Hz, so the 20000 Hz ceiling applies; the rate
            // takes over below about 44.4 kHz. Limiting before smoothing keeps the smoothed cutoff
            // within the same range.
            target = target < 20.0f ? 20.0f : std::min (target, std::min (0.45f * ffs, 20000.0f));
            v.smoothedCutoff += (target - v.smoothedCutoff) * h;

            const auto mix = (a * s.osc1Level + b * s.osc2Level) * 0.3f;
            const auto y = v.ladder.processSample (mix, v.smoothedCutoff, s.resonance, fs, 0);
            // The amp envelope acts after the ladder, so a fading voice still drives its filter at
            // full input level.
            sum += ampLevel * y * vs;
        }

        // tanh stays within -1 to 1, so however many voices add up the output cannot pass 0.65
        // times the volume.
        return std::tanh (sum * 0.5f) * 0.65f * s.volume;
    }
};
} // namespace

// Measures from 0.1 s on, past the start of the note, and allows 0.1%, a little under two cents.
// That is tight enough to tell a wrong tuning formula from measuring error.
TEST (PolySynth, PlaysTheNoteAtItsPitch)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int note;
        Change change;
        double expectedHz;
    };

    // Swaps the oscillators in the mix, so the measured frequency is osc 2's alone.
    auto osc2Sine = [] (PolySynth::Settings& s)
    {
        s.osc1Level = 0.0f;
        s.osc2Level = 1.0f;
        s.osc2Wave = 3;
    };

    // The two units of detuning are kept apart: tune +100 doubles the pitch, while osc 2 fine -100
    // lowers it by one semitone, to about 415.3 Hz. Keyboard-off cases use different keys to show
    // that the key has no say.
    const Case cases[] = {
        { "A4", 48000.0, 69, [] (auto&) {}, 440.0 },
        { "A3 at 44.1 kHz", 44100.0, 57, [] (auto&) {}, 220.0 },
        { "osc 1 an octave up", 48000.0, 69, [] (auto& s) { s.osc1Octave = 1; }, 880.0 },
        { "tune +100 is an octave", 48000.0, 69, [] (auto& s) { s.tuneCents = 100.0f; }, 880.0 },
        { "osc 2 fine -100 cents", 48000.0, 69,
          [osc2Sine] (auto& s) { osc2Sine (s), s.osc2FineCents = -100.0f; },
          440.0 * std::pow (2.0, -1.0 / 12.0) },
        { "osc 2 keyboard off, high key", 48000.0, 90,
          [osc2Sine] (auto& s) { osc2Sine (s), s.osc2KeyTracking = false; }, 65.406 },
        { "osc 2 keyboard off, octave up", 48000.0, 40,
          [osc2Sine] (auto& s) { osc2Sine (s), s.osc2KeyTracking = false, s.osc2Octave = 1; },
          130.812 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PolySynth synth;
        makeCleanTone (synth, c.sampleRate);
        // Has to follow makeCleanTone, which would otherwise silence osc 2 again.
        c.change (synth.settings);

        const auto out = render (synth, at (1.0, c.sampleRate), events ({ on (c.note) }));
        EXPECT_NEAR (frequency (out, c.sampleRate, at (0.1, c.sampleRate), out.size()),
                     c.expectedHz, c.expectedHz * 0.001);
    }
}

// Plays the same notes through the synth and the scalar model and compares sample by sample. The
// cases are chosen to reach different branches of the formulas, since the defaults leave much of
// the modulation unexercised.
TEST (PolySynth, RenderMatchesTheDirectFormulas)
{
    struct Case
    {
        const char* name;
        Change change;
    };

    const Case cases[] = {
        { "defaults", [] (auto&) {} },
        { "poly-mod, sync and pulse-width LFO",
          [] (auto& s)
          {
              s.osc1Wave = 1, s.osc2Wave = 0, s.sync = true, s.osc2Octave = -1;
              s.polyModOsc2ToOsc1 = 3.0f, s.polyModFilterEnvToOsc1 = 7.0f;
              s.polyModOsc2ToCutoff = 0.3f, s.polyModOsc2ToPulseWidth = 0.5f;
              s.lfoAmount = 0.5f, s.lfoTarget = 2, s.lfoWave = 1, s.resonance = 0.9f;
          } },
        { "glide, sine LFO to pitch, low-frequency osc 2",
          [] (auto& s)
          {
              s.glideMs = 80.0f, s.lfoAmount = 0.3f, s.lfoWave = 3, s.osc1Wave = 2;
              s.osc2LowFrequency = true, s.osc2Wave = 3, s.polyModOsc2ToOsc1 = 5.0f;
              s.filterKeyTracking = 1.0f, s.tuneCents = -30.0f;
          } },
        { "square LFO to cutoff, short release",
          [] (auto& s)
          {
              s.lfoAmount = 1.0f, s.lfoTarget = 1, s.lfoWave = 2, s.osc2Wave = 1;
              s.osc2PulseWidth = 0.2f, s.ampReleaseMs = 30.0f, s.filterSustain = 0.0f;
              s.ampSustain = 0.0f, s.ampDecayMs = 200.0f, s.cutoffHz = 15000.0f;
          } },
    };

    for (const auto& c : cases)
        for (const auto wide : { false, true })
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (wide ? "wide vectors where the CPU has them" : "plain x86-64 vectors");
            PolySynth synth;
            synth.allowWideVectors (wide);
            c.change (synth.settings);
            synth.prepare (rate, 256);
            ReferencePoly reference;
            reference.s = synth.settings;
            reference.prepare (rate);

            // Three voices, a steal-free change of note, then the releases.
            const int steps[][2] = { { 48, 100 }, { 55, 60 }, { 64, 127 }, { -55, 0 },
                                     { 67, 90 },  { -48, 0 }, { -64, 0 },  { -67, 0 } };
            std::vector<float> got, expected;
            for (const auto& step : steps)
            {
                // In the steps a negative number releases that key and a positive one strikes it
                // with the velocity beside it.
                const auto note = std::abs (step[0]);
                const auto isOn = step[0] > 0;
                // The model takes its note before the first sample of the 4800, so the MIDI event
                // has to fall at the start of the block too.
                const auto midi = events ({ isOn ? on (note, step[1]) : off (note) });
                const auto part = render (synth, 4800, midi);
                got.insert (got.end(), part.begin(), part.end());

                // The factor is 1/127: velocity 127 becomes 1 and 60 becomes about 0.472.
                if (isOn)
                    reference.noteOn (note, (float) step[1] * 0.007874016f);
                else
                    reference.noteOff (note);
                for (int i = 0; i < 4800; ++i)
                    expected.push_back (reference.renderSample());
            }

            double errorSquares = 0.0, signalSquares = 0.0;
            for (size_t i = 0; i < got.size(); ++i)
            {
                // Stops at the first sample that strays, where the cause is easiest to find; the
                // sum below catches small errors spread over the whole run.
                ASSERT_NEAR (got[i], expected[i], 2.0e-3f) << "at sample " << i;
                errorSquares += (double) (got[i] - expected[i]) * (got[i] - expected[i]);
                signalSquares += (double) expected[i] * expected[i];
            }
            // Two silent renders would agree perfectly. This makes sure there was a signal, and
            // keeps the division below meaningful.
            EXPECT_GT (signalSquares, 1.0);
            // Phase errors of about 1e-7 per sample add up over a note: a wrong formula
            // shows as errors near 1.
            EXPECT_LT (std::sqrt (errorSquares / signalSquares), 3.0e-4);
        }
}

TEST (PolySynth, EleventhNoteStealsAReleasedVoiceElseVoiceZero)
{
    PolySynth synth;
    synth.prepare (rate, 256);
    synth.settings.glideMs = 50.0f;

    // Ten notes at the same position fill the voices in order, so voice i holds note 60 + i and
    // the later checks can name a voice by its key.
    juce::MidiBuffer ten;
    for (int i = 0; i < 10; ++i)
        ten.addEvent (on (60 + i), 0);
    render (synth, 256, ten);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (synth.getVoice (i).note, 60 + i);

    // All keys down: voice 0 takes the note and slides into it.
    render (synth, 1, events ({ on (72) }));
    EXPECT_EQ (synth.getVoice (0).note, 72);
    // After one sample of a 50 ms glide the pitch has barely left note 60: roughly 0.04% of a 262
    // Hz gap, about 0.1 Hz.
    EXPECT_NEAR (synth.getVoice (0).currentFrequency, hzOf (60), 1.0);
    render (synth, at (0.5));
    EXPECT_NEAR (synth.getVoice (0).currentFrequency, hzOf (72), 0.1);

    // A voice whose key is up (still releasing) goes before any held one.
    render (synth, 256, events ({ off (63) }));
    // Only 256 samples after note-off the release still runs. This proves that the next note takes
    // a sounding voice and not a free one.
    EXPECT_FALSE (synth.getVoice (3).isFree());
    render (synth, 256, events ({ on (74) }));
    EXPECT_EQ (synth.getVoice (3).note, 74);
    EXPECT_EQ (synth.getVoice (0).note, 72);

    // Once a voice has fallen silent it is free and comes first.
    render (synth, at (1.0), events ({ off (65) }));
    // Key 65 was on voice 5. The other nine are still held, so the next note can only land there
    // by the free-voice rule.
    EXPECT_TRUE (synth.getVoice (5).isFree());
    render (synth, 256, events ({ on (50) }));
    EXPECT_EQ (synth.getVoice (5).note, 50);
}

TEST (PolySynth, GlideStartsAtOneMillisecond)
{
    // 0.9 and 1.0 sit on either side of the threshold. From note 60 to 84 is a gap of about 785
    // Hz, so a 1% step is near 8 Hz and fits the tolerance of 10.
    for (const auto glide : { 0.0f, 0.9f, 1.0f, 100.0f })
    {
        SCOPED_TRACE (glide);
        PolySynth synth;
        synth.prepare (rate, 256);
        synth.settings.glideMs = glide;

        // Occupies all the voices so that the next note must steal voice 0. An idle voice would
        // jump to its pitch whatever the glide, and the test would show nothing.
        juce::MidiBuffer ten;
        for (int i = 0; i < 10; ++i)
            ten.addEvent (on (60 + i), 0);
        render (synth, 256, ten);
        render (synth, 1, events ({ on (84) }));

        // One sample of a 2 ms glide moves about 1% of the way.
        if (glide >= 1.0f)
            EXPECT_NEAR (synth.getVoice (0).currentFrequency, hzOf (60), 10.0);
        else
            EXPECT_FLOAT_EQ (synth.getVoice (0).currentFrequency, (float) hzOf (84));
    }
}

// Under the pedal a note-off clears keyDown but leaves the note and the envelope alone. Lifting
// the pedal then does the rest of the release for voices whose key is up, and must spare the one
// still held.
TEST (PolySynth, SustainPedalHoldsReleasedKeysUntilLifted)
{
    PolySynth synth;
    synth.prepare (rate, 256);

    render (synth, 256, events ({ controller (64, 127), on (60), on (64), on (67) }));
    render (synth, at (0.5), events ({ off (60), off (64) }));
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_FALSE (synth.getVoice (i).isFree());
        EXPECT_EQ (synth.getVoice (i).keyDown, i == 2);
        EXPECT_EQ (synth.getVoice (i).note, 60 + (i == 0 ? 0 : i == 1 ? 4 : 7));
    }

    render (synth, 256, events ({ controller (64, 0) }));
    // The note is cleared as soon as the pedal lifts, although the voice goes on sounding until
    // its release ends.
    EXPECT_EQ (synth.getVoice (0).note, -1);
    EXPECT_EQ (synth.getVoice (1).note, -1);
    EXPECT_EQ (synth.getVoice (2).note, 67);

    render (synth, at (1.0));
    EXPECT_TRUE (synth.getVoice (0).isFree());
    EXPECT_TRUE (synth.getVoice (1).isFree());
    EXPECT_FALSE (synth.getVoice (2).isFree());
}

// Both controllers must override the pedal, which is still down: one voice is held by its key and
// the other by the pedal alone.
TEST (PolySynth, AllNotesOffControllersReleaseEveryVoice)
{
    for (const auto number : { 120, 123 })
    {
        SCOPED_TRACE (number);
        PolySynth synth;
        synth.prepare (rate, 256);
        // Short enough for the release to be over well before the silence check starts at 0.2 s.
        synth.settings.ampReleaseMs = 50.0f;

        render (synth, 256, events ({ controller (64, 127), on (60), on (64), off (64) }));
        const auto after = render (synth, at (0.5), events ({ controller (number, 0) }));
        for (int i = 0; i < PolySynth::numVoices; ++i)
        {
            EXPECT_TRUE (synth.getVoice (i).isFree());
            EXPECT_FALSE (synth.getVoice (i).keyDown);
        }
        // Exactly zero, not merely quiet: a finished voice must add nothing at all to the output.
        EXPECT_EQ (peak (after, at (0.2), after.size()), 0.0f);
    }
}

TEST (PolySynth, PreparingAgainLeavesNoVoiceHanging)
{
    PolySynth synth;
    synth.prepare (44100.0, 256);
    render (synth, 4410, events ({ on (60), on (64) }));

    // The device changes rate while the keys are held; their note-offs come later.
    synth.prepare (rate, 256);
    // The late note-offs must find no voice to release. Since the output is checked from sample 0,
    // prepare itself has to cut the old notes without a tail.
    const auto out = render (synth, at (0.5), events ({ off (60), off (64) }));
    EXPECT_EQ (peak (out, 0, out.size()), 0.0f);
    for (int i = 0; i < PolySynth::numVoices; ++i)
        EXPECT_TRUE (synth.getVoice (i).isFree());
}

// Osc 2 stays out of the mix, so energy at its frequency can only come from osc 1 being restarted
// at that rate.
TEST (PolySynth, SyncRestartsOsc1AtEveryOsc2Cycle)
{
    for (const auto sync : { false, true })
    {
        SCOPED_TRACE (sync);
        PolySynth synth;
        makeCleanTone (synth);
        // Osc 2 (silent) off the keyboard at 65.406 Hz, osc 1 a fifth above it.
        synth.settings.osc2KeyTracking = false;
        synth.settings.sync = sync;

        // Note 43 is about 98 Hz. Unsynced, that sine has next to nothing at 65.406 Hz.
        const auto out = render (synth, at (1.0), events ({ on (43) }));
        const auto osc2Hz = 65.406;
        // The power is judged against the mean square of the same window, so the limits do not
        // depend on how loud the synth plays.
        const auto power = goertzelPower (out, rate, osc2Hz, at (0.2), at (1.0));
        const auto total = rms (out, at (0.2), at (1.0));

        // Synced, the waveform repeats at osc 2's rate and has energy there.
        if (sync)
            EXPECT_GT (power, 0.05 * total * total);
        else
            EXPECT_LT (power, 1.0e-3 * total * total);
    }
}

TEST (PolySynth, KeyTrackingMovesTheCutoffTwentyHertzPerSemitone)
{
    struct Case
    {
        int note;
        float tracking;
        float expectedHz;
    };

    // Twelve semitones from note 60 at 20 Hz each move 1000 Hz to 1240 or 760. Note 84 with half
    // tracking lands on 1240 too: 24 * 0.5 * 20 = 240.
    const Case cases[] = {
        { 72, 1.0f, 1240.0f }, { 48, 1.0f, 760.0f }, { 72, 0.0f, 1000.0f }, { 84, 0.5f, 1240.0f }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        PolySynth synth;
        synth.settings.filterEnvAmountHz = 0.0f;
        synth.settings.cutoffHz = 1000.0f;
        synth.settings.filterKeyTracking = c.tracking;
        synth.prepare (rate, 256);

        // The cutoff is smoothed over about 5 ms, so 0.2 s leaves it settled. The first note on a
        // fresh synth goes to voice 0.
        render (synth, at (0.2), events ({ on (c.note) }));
        EXPECT_NEAR (synth.getVoice (0).smoothedCutoff, c.expectedHz, 0.5f);

        // Released, the voice's note is -1, so its tracking drops by (note + 1) steps.
        render (synth, at (0.2), events ({ off (c.note) }));
        // Full tracking would give 1000 - 1220 = -220 Hz, which the lower limit turns into 20;
        // half tracking gives 390 and none leaves 1000.
        EXPECT_NEAR (synth.getVoice (0).smoothedCutoff,
                     juce::jmax (20.0f, 1000.0f - 61.0f * 20.0f * c.tracking), 0.5f);
    }
}

TEST (PolySynth, VelocitySensitivityScalesLevel)
{
    auto level = [] (float sensitivity, int velocity)
    {
        PolySynth synth;
        synth.settings.velocitySensitivity = sensitivity;
        synth.prepare (rate, 256);
        const auto out = render (synth, at (0.3), events ({ on (60, velocity) }));
        return rms (out, at (0.1), out.size());
    };

    // With sensitivity 0 the factor is exactly 1 for any velocity, so two fresh synths must render
    // the same level.
    EXPECT_DOUBLE_EQ (level (0.0f, 20), level (0.0f, 127));
    // Velocity 20 is about 0.16 of full. Asking only for less than half leaves room for the tanh
    // stage, which squeezes the louder note more.
    EXPECT_LT (level (1.0f, 20), 0.5 * level (1.0f, 127));
}

TEST (PolySynth, Osc2ModeSetsBothFlags)
{
    struct Case
    {
        int mode;
        bool lowFrequency, keyTracking;
    };

    // Odd modes turn low frequency on; modes 2 and 3 turn the keyboard off.
    for (const auto& c : { Case{ 0, false, true }, Case{ 1, true, true }, Case{ 2, false, false },
                           Case{ 3, true, false } })
    {
        SCOPED_TRACE (c.mode);
        PolySynth synth;
        synth.setOsc2Mode (c.mode);
        EXPECT_EQ (synth.settings.osc2LowFrequency, c.lowFrequency);
        EXPECT_EQ (synth.settings.osc2KeyTracking, c.keyTracking);
    }
}

TEST (PolySynth, RenderDoesNotDependOnBlockSize)
{
    // Block size 1 reloads the envelope rates every sample.
    auto play = [] (int blockSize, bool wide)
    {
        PolySynth synth;
        synth.allowWideVectors (wide);
        // LFO, envelope to pitch, decay to a sustain level and release are all moving, so a value
        // updated per block instead of per sample would show up as a difference.
        synth.settings.lfoAmount = 0.4f;
        synth.settings.polyModFilterEnvToOsc1 = 4.0f;
        synth.settings.ampSustain = 0.4f;
        synth.settings.ampReleaseMs = 60.0f;
        synth.prepare (44100.0, blockSize);
        auto out = render (synth, 6000, events ({ on (45), on (52), on (59) }), blockSize);
        // The 60 ms release ends inside these 12000 samples, so voices also go idle at various
        // places within a block while note 59 plays on.
        const auto tail = render (synth, 12000, events ({ off (52), off (45) }), blockSize);
        out.insert (out.end(), tail.begin(), tail.end());
        return out;
    };

    for (const auto wide : { false, true })
    {
        SCOPED_TRACE (wide);
        // Made anew for each vector setting: the test compares block sizes within one path, not
        // the two paths with each other.
        const auto reference = play (256, wide);
        // 37 does not divide 6000 or line up with the other sizes, so its block edges and its
        // shorter last block fall in odd places.
        for (const auto blockSize : { 1, 64, 512, 37 })
        {
            SCOPED_TRACE (blockSize);
            const auto out = play (blockSize, wide);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR (out[i], reference[i], 1.0e-6f) << "first difference at sample " << i;
        }
    }
}

TEST (PolySynth, ExtremeSettingsStayFiniteAndEndInSilence)
{
    struct Case
    {
        const char* name;
        Change change;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Values are put straight into the settings, past any limits a control or a loaded state might
    // apply, so the synth has to cope with them while rendering.
    const Case cases[] = {
        { "defaults", [] (auto&) {} },
        { "cutoff 0, resonance 1e6", [] (auto& s) { s.cutoffHz = 0.0f, s.resonance = 1.0e6f; } },
        { "huge cutoff, envelope and tracking", [] (auto& s)
          { s.cutoffHz = 1.0e9f, s.filterEnvAmountHz = 1.0e9f, s.filterKeyTracking = 1.0e9f; } },
        { "NaN everywhere",
          [nan] (auto& s)
          {
              s.cutoffHz = s.resonance = s.tuneCents = s.glideMs = s.osc1Level = s.volume = nan;
              s.ampAttackMs = s.ampSustain = s.filterReleaseMs = s.lfoRateHz = s.lfoAmount = nan;
              s.polyModOsc2ToOsc1 = s.osc1PulseWidth = s.velocitySensitivity = nan;
          } },
        { "infinite levels and volume",
          [inf] (auto& s) { s.osc1Level = s.noiseLevel = s.volume = inf; } },
        { "octaves 100, fine 1e30",
          [] (auto& s) { s.osc1Octave = 100, s.osc2Octave = -100, s.osc2FineCents = 1.0e30f; } },
        { "poly-mod 1e9",
          [] (auto& s)
          {
              s.polyModFilterEnvToOsc1 = s.polyModOsc2ToOsc1 = 1.0e9f;
              s.polyModOsc2ToCutoff = s.polyModOsc2ToPulseWidth = -1.0e9f;
          } },
        { "negative and huge times",
          [] (auto& s)
          {
              s.glideMs = 1.0e30f, s.ampAttackMs = 0.0f, s.ampDecayMs = -1.0f;
              s.ampReleaseMs = 1.0e30f, s.filterAttackMs = 1.0e30f;
          } },
        { "sustain outside 0..1", [] (auto& s) { s.ampSustain = 5.0f, s.filterSustain = -3.0f; } },
        { "LFO 1e9 Hz, amount 1e9", [] (auto& s) { s.lfoRateHz = 1.0e9f, s.lfoAmount = 1.0e9f; } },
        { "odd waves and targets",
          [] (auto& s) { s.osc1Wave = -7, s.osc2Wave = 99, s.lfoTarget = 5, s.lfoWave = -2; } },
        { "sync with stopped osc 2",
          [] (auto& s) { s.sync = true, s.osc2Octave = -10, s.osc2LowFrequency = true; } },
    };

    for (const auto& c : cases)
        for (const auto wide : { false, true })
        {
            SCOPED_TRACE (c.name);
            SCOPED_TRACE (wide);
            PolySynth synth;
            synth.allowWideVectors (wide);
            c.change (synth.settings);
            synth.prepare (rate, 256);

            // Modulation wheel and pitch bend go to their top as well. Twelve notes for ten voices
            // make stealing happen under the extreme settings too, with keys from 0 to 121.
            juce::MidiBuffer notes =
                events ({ controller (1, 127), juce::MidiMessage::pitchWheel (1, 16383) });
            for (int i = 0; i < 12; ++i)
                notes.addEvent (on (i * 11), 0);
            auto out = render (synth, at (0.5), notes);
            const auto tail = render (synth, at (0.3), events ({ controller (123, 0) }));
            out.insert (out.end(), tail.begin(), tail.end());
            EXPECT_TRUE (isClean (out, 650.0f));

            // Back to sane settings, the same object plays and falls silent again.
            synth.settings = {};
            // The object is kept on purpose: a NaN or a runaway value left in a filter, phase or
            // glide would spoil the notes that follow.
            synth.settings.ampReleaseMs = 50.0f;
            render (synth, at (0.2), events ({ on (60), on (67) }));
            const auto end = render (synth, at (1.0), events ({ off (60), off (67) }));
            // 0.65 is the peak of the output stage at a volume of 1; the looser limit above leaves
            // room for the cases that raise the volume.
            EXPECT_TRUE (isClean (end, 0.65f));
            // The sum must reach exact zero, so voices left ringing by a huge release time have to
            // end under the new 50 ms one as well.
            EXPECT_EQ (peak (end, at (0.5), end.size()), 0.0f);
        }
}

TEST (PolySynth, StateRoundTripKeepsEverySetting)
{
    PolySynth a;
    // A setting lost on the way comes back as its default, which only shows if the value here
    // differs from that default. A new setting needs such a value here and its name in the list
    // below.
    auto& s = a.settings;
    s.volume = 1.5f, s.tuneCents = -20.0f, s.glideMs = 123.0f, s.velocitySensitivity = 0.25f;
    s.polyModFilterEnvToOsc1 = 3.0f, s.polyModOsc2ToOsc1 = 4.0f, s.polyModOsc2ToCutoff = 0.5f;
    s.polyModOsc2ToPulseWidth = 0.6f, s.osc1Octave = -1, s.osc2Octave = 2, s.osc1Wave = 2;
    s.osc2Wave = 3, s.osc1PulseWidth = 0.3f, s.osc2PulseWidth = 0.7f, s.osc2FineCents = 7.0f;
    s.osc1Level = 0.8f, s.osc2Level = 0.4f, s.noiseLevel = 0.2f, s.sync = true;
    s.osc2LowFrequency = true, s.osc2KeyTracking = false, s.cutoffHz = 3000.0f;
    s.resonance = 0.7f, s.filterEnvAmountHz = 2500.0f, s.filterKeyTracking = 0.9f;
    s.filterAttackMs = 1.0f, s.filterDecayMs = 2.0f, s.filterSustain = 0.3f;
    s.filterReleaseMs = 4.0f, s.ampAttackMs = 5.0f, s.ampDecayMs = 6.0f, s.ampSustain = 0.7f;
    s.ampReleaseMs = 8.0f, s.lfoRateHz = 0.05f, s.lfoAmount = 0.9f, s.lfoTarget = 2;
    s.lfoWave = 3;

    juce::XmlElement saved ("BUILTIN_INSTRUMENT");
    a.writeState (saved);

    // The attribute names and their order are a file format.
    const char* names[] = { "globalTune",
                            "masterVol",
                            "glide",
                            "velSens",
                            "polyModFEnvFreqA",
                            "polyModOscBFreqA",
                            "polyModOscBFilter",
                            "polyModOscBPW",
                            "osc1Octave",
                            "osc1Wave",
                            "osc1PW",
                            "osc1Mix",
                            "syncMode",
                            "osc2LfoMode",
                            "osc2KeyTrack",
                            "osc2Octave",
                            "osc2Wave",
                            "osc2Fine",
                            "osc2PW",
                            "osc2Mix",
                            "noiseMix",
                            "synthCutoff",
                            "synthRes",
                            "synthEnvMod",
                            "filterKeyTrack",
                            "fEnvA",
                            "fEnvD",
                            "fEnvS",
                            "fEnvR",
                            "aEnvA",
                            "aEnvD",
                            "aEnvS",
                            "aEnvR",
                            "lfoWave",
                            "lfoRate",
                            "lfoAmt",
                            "lfoTarget" };
    // Has to stop the test on a mismatch, since the loop indexes names by the number of attributes
    // saved.
    ASSERT_EQ (saved.getNumAttributes(), (int) std::size (names));
    for (int i = 0; i < saved.getNumAttributes(); ++i)
        EXPECT_EQ (saved.getAttributeName (i), juce::String (names[i]));
    EXPECT_EQ (saved.getStringAttribute ("syncMode"), "1");

    PolySynth b;
    b.readState (saved, PolySynth::StateSource::rack);
    juce::XmlElement again ("BUILTIN_INSTRUMENT");
    b.writeState (again);
    // False means that the order of the attributes counts too, not just their values.
    EXPECT_TRUE (saved.isEquivalentTo (&again, false));
    EXPECT_FALSE (b.settings.osc2KeyTracking);
    EXPECT_FLOAT_EQ (b.settings.lfoRateHz, 0.05f);
}

// The same empty element gives osc 2 a saw or a pulse depending on where the state comes from, so
// callers must pass the right source.
TEST (PolySynth, MissingOsc2WaveReadsAsSawFromTheRackOnly)
{
    const juce::XmlElement empty ("BUILTIN_INSTRUMENT");

    PolySynth fromRack, fromPreset;
    fromRack.readState (empty, PolySynth::StateSource::rack);
    fromPreset.readState (empty, PolySynth::StateSource::preset);
    EXPECT_EQ (fromRack.settings.osc2Wave, 0);
    EXPECT_EQ (fromPreset.settings.osc2Wave, 1);

    // Everything else falls back to the construction defaults.
    fromRack.settings.osc2Wave = 1;
    // The wave was set to 1 above to remove the one permitted difference. Both elements share the
    // tag name because the comparison includes it.
    juce::XmlElement defaults ("A"), written ("A");
    PolySynth().writeState (defaults);
    fromRack.writeState (written);
    EXPECT_TRUE (defaults.isEquivalentTo (&written, false));
}

// The loader is handed over as a callback because readState needs a source besides the state. The
// settings are replaced on a synth in use, with no new prepare in between.
TEST (PolySynth, SettingsChangeWhileItRenders)
{
    PolySynth synth;
    synth.prepare (48000.0, 64);
    EXPECT_TRUE (
        renderWhileStatesAlternate (synth, [&] (const juce::XmlElement& state)
                                    { synth.readState (state, PolySynth::StateSource::preset); }));
}
} // namespace PolySynthTests
