/*
 * Plays MonoSynth from MIDI events and measures the audio: pitch by frequency, envelopes by RMS
 * level, silence by peak. Successive render calls on one synth continue the same sound, so a note
 * started in one call can be released in the next, and times in a later buffer count from that
 * call. The tests of pitch, envelopes and held notes begin with makeCleanTone, which overwrites
 * several settings and prepares the synth, so their own changes to those settings must follow it.
 * The rest cover block size, extreme values, saved state and settings changed during rendering.
 */
#include "devices/MonoSynth.h"
#include "support/InstrumentRender.h"

#include <gtest/gtest.h>

#include <functional>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace MonoSynthTests
{

using namespace InstrumentRender;

namespace
{
constexpr double rate = 48000.0;

using InstrumentRender::hzOf;

// The default is the file's 48 kHz; a test that renders at another rate has to pass it, or its
// times land on the wrong samples.
size_t at (double seconds, double sampleRate = rate)
{
    return InstrumentRender::sampleAt (seconds, sampleRate);
}

// A near-sine: one triangle oscillator through a wide-open filter.
void makeCleanTone (MonoSynth& synth, double sampleRate = rate)
{
    // Turns off what would blur a pitch reading: the second oscillator, the filter envelope,
    // resonance and glide. Octave, tuning and the amp envelope are left alone, so a caller may set
    // those beforehand.
    auto& s = synth.settings;
    s.osc1Wave = 2;
    s.osc2Level = 0.0f;
    s.cutoffHz = 20000.0f;
    s.filterEnvAmountHz = 0.0f;
    s.resonance = 0.0f;
    s.glideMs = 0.0f;
    synth.prepare (sampleRate, 256);
}

// First time, in seconds, at which the 5 ms RMS crosses the level (rising or falling).
double timeToCross (const std::vector<float>& x, size_t from, double level, bool rising)
{
    // The window is 240 samples and moves on by a quarter of that, 60 samples or 1.25 ms, which
    // sets the resolution.
    const auto window = at (0.005);
    for (auto i = from; i + window < x.size(); i += window / 4)
    {
        const auto r = rms (x, i, i + window);
        // The time is that of the window's centre, counted from `from` and not from the start of
        // the buffer.
        if (rising ? r >= level : r <= level)
            return (double) (i - from + window / 2) / rate;
    }
    return -1.0;
}
} // namespace

TEST (MonoSynth, PlaysTheNoteAtItsPitch)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int note, octave;
        float tuneCents;
        int wheel;
        bool osc2Only;
        double expectedHz;
    };

    // A note sounds at 440 * 2^((note - 69) / 12) Hz, so 57 raised an octave is 440 Hz before the
    // 50 cents. The wheel runs from 0 to 16383 around 8192 and bends by 2 semitones: fully up is
    // 8191 / 8192 * 2 = 1.99976, just short of the range, while fully down is exactly -2.
    const Case cases[] = {
        { "A4", 48000.0, 69, 0, 0.0f, 8192, false, 440.0 },
        { "A2 at 44.1 kHz", 44100.0, 45, 0, 0.0f, 8192, false, 110.0 },
        { "octave up and 50 cents", 48000.0, 57, 1, 50.0f, 8192, false,
          440.0 * std::pow (2.0, 0.5 / 12.0) },
        { "wheel fully up", 48000.0, 69, 0, 0.0f, 16383, false,
          440.0 * std::pow (2.0, 1.99976 / 12.0) },
        { "wheel fully down", 48000.0, 69, 0, 0.0f, 0, false, 440.0 * std::pow (2.0, -2.0 / 12.0) },
        { "osc 2 sounds an octave down", 48000.0, 69, 0, 0.0f, 8192, true, 220.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MonoSynth synth;
        synth.settings.octave = c.octave;
        synth.settings.tuneCents = c.tuneCents;
        if (c.osc2Only)
        {
            synth.settings.osc1Level = 0.0f;
            synth.settings.osc2Wave = 2;
        }
        makeCleanTone (synth, c.sampleRate);
        // Comes after makeCleanTone, which sets this level to 0.
        if (c.osc2Only)
            synth.settings.osc2Level = 1.0f;

        const auto out =
            render (synth, at (0.8, c.sampleRate),
                    events ({ juce::MidiMessage::pitchWheel (1, c.wheel), on (c.note) }));
        EXPECT_NEAR (frequency (out, c.sampleRate, at (0.2, c.sampleRate), out.size()),
                     c.expectedHz, c.expectedHz * 0.001);
    }
}

TEST (MonoSynth, EnvelopesTakeTheirSetTimes)
{
    struct Case
    {
        const char* name;
        float attackMs, releaseMs;
    };

    const Case cases[] = { { "slow attack, short release", 200.0f, 300.0f },
                           { "fast attack, long release", 20.0f, 1000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MonoSynth synth;
        makeCleanTone (synth);
        synth.settings.osc1Level = 0.2f; // keeps the output saturation out of the way
        synth.settings.ampAttackMs = c.attackMs;
        synth.settings.ampReleaseMs = c.releaseMs;

        // Note 81 is 880 Hz, so each 5 ms window holds 4.4 cycles and its RMS hardly depends on
        // phase.
        auto out = render (synth, at (1.0), events ({ on (81, 127) }));
        const auto sustained = rms (out, at (0.8), at (1.0));
        const auto released = render (synth, at (1.5), events ({ off (81) }));
        out.insert (out.end(), released.begin(), released.end());

        // Linear segments, seen through the 10 ms amplitude smoothing.
        EXPECT_NEAR (timeToCross (out, 0, 0.9 * sustained, true), 0.9 * c.attackMs * 0.001 + 0.01,
                     0.01);
        // A linear fall reaches a tenth of the level after nine tenths of the release: 0.27 s for
        // 300 ms, plus 10 ms for the smoothing, makes 0.28 s.
        EXPECT_NEAR (timeToCross (out, at (1.0), 0.1 * sustained, false),
                     0.9 * c.releaseMs * 0.001 + 0.01, 0.012);
    }
}

TEST (MonoSynth, LegatoNoteGlidesToItsPitchWithoutNewAttack)
{
    MonoSynth synth;
    makeCleanTone (synth);
    synth.settings.glideMs = 100.0f;
    // The short decay to a low sustain makes a new attack visible: by 0.4 s the level rests at the
    // sustain, and a restart would lift it.
    synth.settings.ampDecayMs = 50.0f;
    synth.settings.ampSustain = 0.3f;

    const auto before = render (synth, at (0.5), events ({ on (57) }));
    // Note 57 is still held when 64 arrives, which is what makes it legato.
    const auto after = render (synth, at (0.6), events ({ on (64) }));

    const auto from = hzOf (57), to = hzOf (64);
    for (const auto t : { 0.05, 0.1, 0.2, 0.4 })
    {
        SCOPED_TRACE (t);
        // The glide closes in on the new frequency exponentially, in Hz and not in semitones. From
        // 220 to 329.6 Hz, with a constant of 0.1 s, it has reached 289.3 Hz after 0.1 s.
        EXPECT_NEAR (frequencyAt (after, rate, at (t)), to + (from - to) * std::exp (-t / 0.1),
                     to * 0.01);
    }

    // A restarted envelope would climb back towards full level.
    EXPECT_NEAR (rms (after, 0, at (0.1)) / rms (before, at (0.4), at (0.5)), 1.0, 0.05);
}

TEST (MonoSynth, ReleasingTheNewestNoteReturnsToTheHeldOne)
{
    MonoSynth synth;
    makeCleanTone (synth);
    synth.settings.glideMs = 10.0f;
    synth.settings.ampReleaseMs = synth.settings.filterReleaseMs = 100.0f;

    render (synth, at (0.2), events ({ on (60), on (64) }));
    const auto held = render (synth, at (0.4), events ({ off (64) }));
    EXPECT_NEAR (frequency (held, rate, at (0.1), held.size()), hzOf (60), hzOf (60) * 0.002);
    // 0.3 s is three release times after the key was lifted, so a level here shows that the voice
    // is held by note 60 and not fading.
    EXPECT_GT (rms (held, at (0.3), at (0.4)), 0.05);

    const auto released = render (synth, at (0.5), events ({ off (60) }));
    EXPECT_LT (peak (released, at (0.25), released.size()), 1.0e-4f);
    EXPECT_FALSE (synth.isSounding());
}

TEST (MonoSynth, SeventeenthHeldNoteIsNotRemembered)
{
    MonoSynth synth;
    makeCleanTone (synth);
    synth.settings.ampReleaseMs = synth.settings.filterReleaseMs = 50.0f;

    juce::MidiBuffer seventeen;
    // Events at the same position keep the order they were added in, so 40 comes first and 56
    // last. Notes 40 to 55 take up the sixteen places.
    for (int note = 40; note <= 56; ++note)
        seventeen.addEvent (on (note), 0);
    render (synth, at (0.1), seventeen);

    // The unstacked 17th retargets to the newest stacked note.
    const auto afterSeventeenth = render (synth, at (0.3), events ({ off (56) }));
    EXPECT_NEAR (frequency (afterSeventeenth, rate, at (0.1), afterSeventeenth.size()), hzOf (55),
                 hzOf (55) * 0.002);

    juce::MidiBuffer allButNewest;
    for (int note = 40; note <= 54; ++note)
        allButNewest.addEvent (off (note), 0);
    render (synth, at (0.2), allButNewest);
    EXPECT_TRUE (synth.isSounding());

    render (synth, at (0.3), events ({ off (55) }));
    EXPECT_FALSE (synth.isSounding());
}

TEST (MonoSynth, SustainPedalHoldsTheNoteUntilLifted)
{
    MonoSynth synth;
    makeCleanTone (synth);
    synth.settings.ampSustain = 0.5f;
    synth.settings.ampReleaseMs = synth.settings.filterReleaseMs = 100.0f;

    // The key is lifted in the same call that presses it; with the pedal down, controller 64 at
    // 127, that must not start the release.
    const auto held =
        render (synth, at (1.5), events ({ controller (64, 127), on (69), off (69) }));
    EXPECT_GT (rms (held, at (1.3), at (1.5)), 0.03);
    EXPECT_TRUE (synth.isSounding());

    const auto lifted = render (synth, at (0.4), events ({ controller (64, 0) }));
    EXPECT_LT (peak (lifted, at (0.2), lifted.size()), 1.0e-4f);
    EXPECT_FALSE (synth.isSounding());
}

TEST (MonoSynth, AllNotesOffControllersEmptyTheStack)
{
    for (const auto number : { 120, 123 })
    {
        SCOPED_TRACE (number);
        MonoSynth synth;
        makeCleanTone (synth);
        synth.settings.ampReleaseMs = 50.0f;
        // The long glide exposes a note left in the stack: the next one would then still be
        // sliding up from a low pitch while it is measured.
        synth.settings.glideMs = 500.0f;

        render (synth, at (0.2), events ({ on (48), on (52) }));
        const auto silenced = render (synth, at (0.3), events ({ controller (number, 0) }));
        EXPECT_LT (peak (silenced, at (0.2), silenced.size()), 1.0e-4f);

        // A note after it is a first note again: it starts at its pitch, no glide.
        const auto next = render (synth, at (0.1), events ({ on (81) }));
        EXPECT_NEAR (frequency (next, rate, at (0.02), next.size()), hzOf (81), hzOf (81) * 0.003);
    }
}

TEST (MonoSynth, LfoAndModWheelSwingThePitch)
{
    struct Case
    {
        const char* name;
        float lfoAmount;
        int wheel;
        double semitones;
    };

    const Case cases[] = { { "LFO amount 1", 1.0f, 0, 2.0 },
                           { "mod wheel up, amount 0", 0.0f, 127, 1.0 },
                           { "neither", 0.0f, 0, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MonoSynth synth;
        makeCleanTone (synth);
        // At 2 Hz the stretch from 0.2 to 1.2 s covers two full swings, so both extremes are met.
        synth.settings.lfoRateHz = 2.0f;
        synth.settings.lfoAmount = c.lfoAmount;

        const auto out = render (synth, at (1.2), events ({ controller (1, c.wheel), on (81) }));
        auto lowest = 1.0e9, highest = 0.0;
        // Stops 10 ms before the end to leave frequencyAt samples to read. Steps of 2 ms give 250
        // readings a swing.
        for (auto i = at (0.2); i < out.size() - at (0.01); i += at (0.002))
        {
            const auto f = frequencyAt (out, rate, i);
            lowest = std::min (lowest, f);
            highest = std::max (highest, f);
        }

        const auto f = hzOf (81);
        // Two semitones around 880 Hz are 987.8 and 784.0 Hz; the wheel alone gives one semitone
        // each way.
        EXPECT_NEAR (highest, f * std::pow (2.0, c.semitones / 12.0), f * 0.004);
        EXPECT_NEAR (lowest, f * std::pow (2.0, -c.semitones / 12.0), f * 0.004);
    }
}

TEST (MonoSynth, RenderDoesNotDependOnBlockSize)
{
    // Renders two overlapping notes and their release while the LFO moves the cutoff, so a filter
    // update tied to block starts would change with the block size.
    auto play = [] (int blockSize)
    {
        MonoSynth synth;
        synth.settings.lfoAmount = 0.4f;
        synth.settings.lfoTarget = MonoSynth::lfoTargetCutoff;
        synth.prepare (44100.0, blockSize);
        auto out = render (synth, 6000, events ({ on (45), on (52) }), blockSize);
        const auto tail = render (synth, 30000, events ({ off (52), off (45) }), blockSize);
        out.insert (out.end(), tail.begin(), tail.end());
        return out;
    };

    const auto reference = play (256);
    for (const auto blockSize : { 1, 64, 512, 37 })
    {
        SCOPED_TRACE (blockSize);
        const auto out = play (blockSize);
        // Note events land on the first block only, so every size renders the same.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], reference[i], 1.0e-6f) << "first difference at sample " << i;
    }
}

TEST (MonoSynth, ExtremeSettingsStayFiniteAndEndInSilence)
{
    using Change = std::function<void (MonoSynth::Settings&)>;
    struct Case
    {
        const char* name;
        Change change;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // These go straight into the settings, with no setter between, so the synth itself has to hold
    // them in range when it prepares and renders.
    const Case cases[] = {
        { "defaults", [] (auto&) {} },
        { "cutoff 0, resonance 1e6", [] (auto& s) { s.cutoffHz = 0.0f, s.resonance = 1.0e6f; } },
        { "cutoff 1e9, envelope 1e9",
          [] (auto& s) { s.cutoffHz = 1.0e9f, s.filterEnvAmountHz = 1.0e9f; } },
        { "NaN everywhere",
          [nan] (auto& s)
          {
              s.cutoffHz = s.resonance = s.tuneCents = s.glideMs = s.osc1Level = nan;
              s.ampAttackMs = s.ampSustain = s.filterReleaseMs = s.lfoRateHz = s.lfoAmount = nan;
          } },
        { "infinite levels", [inf] (auto& s) { s.osc1Level = s.noiseLevel = inf; } },
        { "octave 100, tune -1e30",
          [] (auto& s) { s.octave = 100, s.tuneCents = -1.0e30f, s.osc2TuneSemitones = 1.0e9f; } },
        { "negative and huge times",
          [] (auto& s)
          {
              s.glideMs = -5.0f, s.ampAttackMs = 0.0f, s.ampDecayMs = -1.0f,
              s.ampReleaseMs = 1.0e30f, s.filterAttackMs = 1.0e30f;
          } },
        { "sustain outside 0..1", [] (auto& s) { s.ampSustain = 5.0f, s.filterSustain = -3.0f; } },
        { "LFO 1e9 Hz, amount 1e9", [] (auto& s) { s.lfoRateHz = 1.0e9f, s.lfoAmount = 1.0e9f; } },
        { "odd waves and target",
          [] (auto& s) { s.osc1Wave = -7, s.osc2Wave = 99, s.lfoTarget = 5; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MonoSynth synth;
        c.change (synth.settings);
        synth.prepare (rate, 256);

        auto out = render (synth, at (0.5),
                           events ({ controller (1, 127), juce::MidiMessage::pitchWheel (1, 16383),
                                     on (127), on (0) }));
        const auto tail = render (synth, at (0.5), events ({ off (0), off (127) }));
        out.insert (out.end(), tail.begin(), tail.end());
        EXPECT_TRUE (isClean (out, 0.35f));

        // Back to sane settings, the same object plays and falls silent again.
        synth.settings = {};
        // There is no second prepare, so whatever state the extreme run left behind must recover
        // on the new settings alone.
        synth.settings.ampReleaseMs = 50.0f;
        render (synth, at (0.2), events ({ on (60) }));
        const auto end = render (synth, at (2.0), events ({ off (60) }));
        EXPECT_TRUE (isClean (end, 0.35f));
        // 1.5 s is thirty releases of 50 ms, which leaves time for any ringing of the filter to
        // die away as well.
        EXPECT_LT (peak (end, at (1.5), end.size()), 1.0e-9f);
    }
}

TEST (MonoSynth, StateRoundTripKeepsEverySetting)
{
    MonoSynth a;
    auto& s = a.settings;
    // Apart from osc1Wave and lfoTarget, both 1, no two fields share a value, so a reader that
    // mixes up two attributes shows.
    s.octave = -2, s.tuneCents = 12.5f, s.osc1Wave = 1, s.osc2Wave = 2, s.osc2TuneSemitones = 7.0f;
    s.osc1Level = 0.25f, s.osc2Level = 0.75f, s.noiseLevel = 0.1f, s.glideMs = 321.0f;
    s.cutoffHz = 2345.0f, s.resonance = 0.9f, s.filterEnvAmountHz = 777.0f;
    s.filterAttackMs = 11.0f, s.filterDecayMs = 22.0f, s.filterSustain = 0.33f;
    s.filterReleaseMs = 44.0f, s.ampAttackMs = 55.0f, s.ampDecayMs = 66.0f, s.ampSustain = 0.77f;
    s.ampReleaseMs = 88.0f, s.lfoRateHz = 9.5f, s.lfoAmount = 0.6f, s.lfoTarget = 1;

    juce::XmlElement saved ("BUILTIN_INSTRUMENT");
    a.writeState (saved);

    // The attribute names and their order are a file format.
    const char* names[] = { "globalOctave", "globalTune",  "osc1Wave", "osc2Wave",   "osc2Tune",
                            "osc1Mix",      "osc2Mix",     "noiseMix", "synthGlide", "synthCutoff",
                            "synthRes",     "synthEnvMod", "fEnvA",    "fEnvD",      "fEnvS",
                            "fEnvR",        "aEnvA",       "aEnvD",    "aEnvS",      "aEnvR",
                            "lfoRate",      "lfoAmt",      "lfoTarget" };
    // All 23 settings must be present. The check has to stop the test, since a larger count would
    // run the loop past the end of names.
    ASSERT_EQ (saved.getNumAttributes(), (int) std::size (names));
    for (int i = 0; i < saved.getNumAttributes(); ++i)
        EXPECT_EQ (saved.getAttributeName (i), juce::String (names[i]));

    MonoSynth b;
    b.readState (saved);
    juce::XmlElement again ("BUILTIN_INSTRUMENT");
    b.writeState (again);
    // With false as the second argument the order of the attributes counts too.
    EXPECT_TRUE (saved.isEquivalentTo (&again, false));
    EXPECT_EQ (b.settings.lfoTarget, 1);
    EXPECT_FLOAT_EQ (b.settings.filterDecayMs, 22.0f);
}

TEST (MonoSynth, StateReaderFallsBackToDefaultsAndOlderNames)
{
    MonoSynth fresh;
    fresh.settings.osc2Wave = 0;
    // With no attributes in the element, each setting must return to what a new synth would write,
    // whatever the object held before.
    fresh.readState (juce::XmlElement ("PRESET"));
    juce::XmlElement defaults ("A"), written ("A");
    MonoSynth().writeState (defaults);
    fresh.writeState (written);
    EXPECT_TRUE (defaults.isEquivalentTo (&written, false));

    juce::XmlElement older ("BUILTIN_INSTRUMENT");
    // synthWave and synthDecay are read in place of osc1Wave and fEnvD when those are missing.
    older.setAttribute ("synthWave", 2);
    older.setAttribute ("synthDecay", 750.0);
    MonoSynth fromOlder;
    fromOlder.readState (older);
    EXPECT_EQ (fromOlder.settings.osc1Wave, 2);
    EXPECT_FLOAT_EQ (fromOlder.settings.filterDecayMs, 750.0f);

    // The old attributes, 2 and 750, are still in the element, so this shows that the newer names
    // win.
    older.setAttribute ("osc1Wave", 1);
    older.setAttribute ("fEnvD", 40.0);
    fromOlder.readState (older);
    EXPECT_EQ (fromOlder.settings.osc1Wave, 1);
    EXPECT_FLOAT_EQ (fromOlder.settings.filterDecayMs, 40.0f);
}

TEST (MonoSynth, SettingsChangeWhileItRenders)
{
    MonoSynth synth;
    synth.prepare (48000.0, 64);
    // The states go into the very synth that is being rendered, so readState must leave it
    // playable without another prepare.
    EXPECT_TRUE (renderWhileStatesAlternate (synth, [&] (const juce::XmlElement& state)
                                             { synth.readState (state); }));
}
} // namespace MonoSynthTests
