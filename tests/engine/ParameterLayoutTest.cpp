/*
 * Pins down the engine's parameters and the settings stored beside them in the state tree.
 * Expected tables are joined into one list and compared with the real layout index by index, with
 * each parameter condensed into a line of text. Further tests cover raw values, the varispeed text
 * in both directions, and the reel properties with their fallbacks. The last part checks that the
 * cached value pointers in the engine's params follow the parameters they are listed under, and
 * that they stay valid when the whole state is replaced. A parameter added to the layout therefore
 * needs an entry in the expected tables, one in the cache tables, and new totals.
 */
#include "support/EngineFixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Six significant digits hide float noise: 0.4f widened to double is about 0.40000000596 and still
// prints as 0.4.
std::string num (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", value);
    return text;
}

/** Kind, range, default and default text of a parameter in one line, so that a
    wrong step, skew or default shows as a readable difference. */
std::string describe (const juce::RangedAudioParameter& p)
{
    // Four parameter classes are told apart by cast. A parameter of another class becomes
    // "unknown", which matches no expected line and so fails.
    std::string kind;

    if (auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&p))
        kind = "float [" + num (f->range.start) + ".." + num (f->range.end) + " step "
               + num (f->range.interval) + " skew " + num (f->range.skew) + "]";
    else if (auto* c = dynamic_cast<const juce::AudioParameterChoice*> (&p))
        kind = "choice [" + c->choices.joinIntoString ("|").toStdString() + "]";
    else if (auto* i = dynamic_cast<const juce::AudioParameterInt*> (&p))
        kind = "int [" + num (i->getRange().getStart()) + ".." + num (i->getRange().getEnd()) + "]";
    else if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        kind = "bool";
    else
        kind = "unknown";

    // The default is a 0 to 1 value: getText takes it as it is, while the number has to be
    // converted first. Length 0 sets no limit on the text. The two can differ in the last digit:
    // MASTER_VOL comes back through its skew as 0.9999999 in the text, while num rounds it to 1.
    const auto defaultValue = p.getDefaultValue();
    return kind + " = " + num (p.convertFrom0to1 (defaultValue)) + " \""
           + p.getText (defaultValue, 0).toStdString() + "\"";
}

// Holds strings, not pointers, because the track entries are put together at run time. The
// description must match the output of describe character by character.
struct Expected
{
    std::string id, name, description;
};

// These 65 entries take indices 0 to 64, and their order is part of the test. Step 0 means
// continuous, and the step also shows in the default text: seven decimals for step 0, two for
// 0.01, none for 1. VARISPEED differs because it formats its own text as a percentage. A choice
// lists its index as the default, then the name at that index: FORMAT = 2 is the third entry, "1/4
// inch Home".
const std::vector<Expected> globalsBeforeTracks{
    { "TIME", "Head Gap (ms)", "float [0..1000 step 1 skew 0.4] = 200 \"200\"" },
    { "DISABLE_ELASTIC", "Disable Elastic Write", "bool = 0 \"Off\"" },
    { "FORMAT", "Tape Format",
      "choice [1 inch Master|1/2 inch Studio|1/4 inch Home|Cassette] = 2 \"1/4 inch Home\"" },
    { "DISABLE_NOISE", "Disable Noise Print", "bool = 0 \"Off\"" },
    { "DRIVE", "Master Drive", "float [1..10 step 0 skew 1] = 2 \"2.0000000\"" },
    { "AGE", "Tape Age / Stickiness", "float [0..1.5 step 0.01 skew 0.4] = 0 \"0.00\"" },
    { "NOISE", "Hiss Level", "float [0..1 step 0 skew 1] = 0.5 \"0.5000000\"" },
    { "WOW", "Wow", "float [0..4 step 0 skew 1] = 0.5 \"0.5000000\"" },
    { "FLUTTER", "Flutter", "float [0..1 step 0 skew 1] = 0.4 \"0.4000000\"" },
    { "TAPE_LENGTH", "Default Length",
      "choice [5 Minutes|10 Minutes|20 Minutes|30 Minutes|45 Minutes|60 Minutes] = 1 \"10 "
      "Minutes\"" },
    { "VARISPEED", "Varispeed", "float [0.05..2 step 0.001 skew 0.6] = 1 \"100.0%\"" },
    { "REVERSE", "Reverse Tape", "bool = 0 \"Off\"" },
    { "DIGITAL_FINGER", "Digital Finger", "float [0..1 step 0 skew 1] = 0.3 \"0.3000000\"" },
    { "REC_OFFSET", "Driver Error (Samples)", "int [-2000..5000] = 0 \"0\"" },
    { "DIRECT_MON", "Mute Input Monitor", "bool = 0 \"Off\"" },
    { "SYNC_LOCK", "DAW Sync Lock (Zero Drift)", "bool = 0 \"Off\"" },
    { "LIGHT_GUI", "Low CPU Mode", "bool = 0 \"Off\"" },
    { "SHOW_WAVE", "Show Waveforms", "bool = 0 \"Off\"" },
    { "AUTO_WAVE", "Auto-Select Waveform", "bool = 1 \"On\"" },
    { "SOUND_ON_SOUND", "Sound On Sound", "bool = 0 \"Off\"" },
    { "PUNCH_IN", "Punch-In (0ms Delay)", "bool = 0 \"Off\"" },
    { "AUTO_PUNCH", "Auto-Punch (Timecode)", "bool = 0 \"Off\"" },
    { "PUNCH_MUTE_MON", "Mute Monitor (Punch)", "bool = 0 \"Off\"" },
    { "PUNCH_MON_VOL", "Monitor Vol (Punch)", "float [0..2 step 0 skew 1] = 1 \"1.0000000\"" },
    { "PRE_ROLL", "Pre-Roll", "bool = 0 \"Off\"" },
    { "POST_ROLL", "Post-Roll", "bool = 0 \"Off\"" },
    { "ROLL_TIME", "Roll Time", "float [1..10 step 0 skew 1] = 2 \"2.0000000\"" },
    { "PUNCH_LOOP", "Loop Punch", "bool = 0 \"Off\"" },
    { "PUNCH_XFADE", "Crossfade", "bool = 1 \"On\"" },
    { "PUNCH_XFADE_MS", "Crossfade Time", "float [1..100 step 0 skew 1] = 50 \"50.0000000\"" },
    { "CALIBRATION", "Tape Calibration",
      "choice [Modern (Hi-Fi)|Studio (Warm)|Vintage (Dark)] = 0 \"Modern (Hi-Fi)\"" },
    { "DISABLE_AUTO_DISARM", "Disable Auto-Disarm", "bool = 0 \"Off\"" },
    { "MOMENTARY_TRANSPORT", "Momentary Rewind/FFWD", "bool = 0 \"Off\"" },
    { "MIDI_CLOCK", "Send MIDI Clock Out", "bool = 0 \"Off\"" },
    { "MIDI_PPQN", "MIDI Clock PPQN",
      "choice [24 PPQN (Standard)|48 PPQN|96 PPQN|12 PPQN] = 0 \"24 PPQN (Standard)\"" },
    { "MIDI_OFFSET", "Clock Sync Offset (ms)",
      "float [-250..250 step 0 skew 1] = 0 \"0.0000000\"" },
    { "AUTO_SAVE_INTERVAL", "Auto-Save Interval",
      "choice [Off|5 Minutes|10 Minutes|15 Minutes|30 Minutes] = 2 \"10 Minutes\"" },
    { "DISABLE_SFX", "Disable Button Sounds", "bool = 0 \"Off\"" },
    { "MASTER_VOL", "Master Output", "float [0..4 step 0 skew 0.3] = 1 \"0.9999999\"" },
    { "AUX1_RETURN", "Aux 1 Return", "float [0..2 step 0 skew 0.4] = 1 \"1.0000000\"" },
    { "AUX2_RETURN", "Aux 2 Return", "float [0..2 step 0 skew 0.4] = 1 \"1.0000000\"" },
    { "AUX1_PAN", "Aux 1 Pan", "float [-1..1 step 0 skew 1] = 0 \"0.0000000\"" },
    { "AUX2_PAN", "Aux 2 Pan", "float [-1..1 step 0 skew 1] = 0 \"0.0000000\"" },
    { "AUX1_MUTE", "Aux 1 Mute", "bool = 0 \"Off\"" },
    { "AUX2_MUTE", "Aux 2 Mute", "bool = 0 \"Off\"" },
    { "INT_REV_TYPE", "Reverb Type", "choice [Spring|Plate|Hall|Dream] = 1 \"Plate\"" },
    { "INT_REV_DECAY", "Reverb Decay", "float [0..1 step 0 skew 1] = 0.5 \"0.5000000\"" },
    { "INT_REV_DAMP", "Reverb Damping", "float [0..1 step 0 skew 1] = 0.5 \"0.5000000\"" },
    { "INT_REV_MIX", "Reverb Mix", "float [0..1 step 0 skew 1] = 1 \"1.0000000\"" },
    { "INT_REV_PAN", "Reverb Pan", "float [-1..1 step 0 skew 1] = 0 \"0.0000000\"" },
    { "INT_ECHO_TIME", "Echo Time", "float [50..1000 step 0 skew 1] = 300 \"300.0000000\"" },
    { "INT_ECHO_FB", "Echo Feedback", "float [0..1.2 step 0 skew 1] = 0.4 \"0.4000000\"" },
    { "INT_ECHO_AGE", "Echo Tape Age", "choice [Clean|Worn|Old] = 1 \"Worn\"" },
    { "INT_ECHO_MIX", "Echo Mix", "float [0..1 step 0 skew 1] = 1 \"1.0000000\"" },
    { "INT_ECHO_PAN", "Echo Pan", "float [-1..1 step 0 skew 1] = 0 \"0.0000000\"" },
    { "INT_ECHO_SYNC", "Echo Sync", "bool = 0 \"Off\"" },
    { "INT_ECHO_DRIVE", "Echo Input Gain", "float [-24..24 step 0 skew 1] = -6 \"-6.0000000\"" },
    { "INT_MFX_TYPE", "MultiFX Type",
      "choice [Phaser|Flanger|Chorus|ADT|Distortion|Vibrato|Tremolo] = 0 \"Phaser\"" },
    { "INT_MFX_P1", "MultiFX Param 1", "float [0..1 step 0 skew 1] = 0.5 \"0.5000000\"" },
    { "INT_MFX_P2", "MultiFX Param 2", "float [0..1 step 0 skew 1] = 0.5 \"0.5000000\"" },
    { "INT_MFX_SYNC", "MultiFX Sync", "bool = 0 \"Off\"" },
    { "ARM_GRAB", "Arm Grabbed", "bool = 0 \"Off\"" },
    { "ARM_ANGLE", "Arm Target Angle", "float [-0.6..0.6 step 0 skew 1] = 0 \"0.0000000\"" },
    { "DEGRADE_ON", "Auto-Wear", "bool = 0 \"Off\"" },
    { "DEGRADE_RATE", "Wear Rate", "float [0..1 step 0 skew 1] = 0.2 \"0.2000000\"" },
};

// These take the last three indices, 401 to 403, behind the strips of all 24 tracks.
const std::vector<Expected> globalsAfterTracks{
    { "SHOW_TIPS", "Show Tooltips", "bool = 1 \"On\"" },
    { "CLICK_VOL", "Click Volume", "float [0..1 step 0 skew 1] = 0.5 \"0.5000000\"" },
    { "SCRUB", "Tape Shuttle", "float [0..1 step 0 skew 1] = 0.5 \"0.5000000\"" },
};

// Builds the 14 entries of one track, with n counting from 1. The strip of track n starts at index
// 65 + 14 * (n - 1), so track 24 begins at 387 and ends with MON_24 at 400.
std::vector<Expected> stripOfTrack (int n)
{
    const auto s = std::to_string (n);
    const auto track = "Track " + s;
    // Shared by the three EQ gains. The skew puts gain 1 near the middle of the travel: (1 - 0.25)
    // / 3.75 = 0.2, and 0.2 to the power 0.43 is about 0.5.
    const std::string gain = "float [0.25..4 step 0.01 skew 0.43] = 1 \"1.00\"";

    return {
        { "TRIM_" + s, track + " Trim", "float [0..2 step 0 skew 1] = 1 \"1.0000000\"" },
        { "EQ_PRE_" + s, "EQ Pre-Tape " + s, "bool = 0 \"Off\"" },
        { "EQ_HIGH_" + s, track + " High", gain },
        { "EQ_MID_FREQ_" + s, track + " Mid Freq",
          "float [250..5000 step 1 skew 0.38] = 1000 \"1000\"" },
        { "EQ_MID_GAIN_" + s, track + " Mid Gain", gain },
        { "EQ_LOW_" + s, track + " Low", gain },
        { "AUX1_" + s, track + " Aux 1", "float [0..1 step 0 skew 1] = 0 \"0.0000000\"" },
        { "AUX2_" + s, track + " Aux 2", "float [0..1 step 0 skew 1] = 0 \"0.0000000\"" },
        { "VOL_" + s, track + " Vol", "float [0..2 step 0 skew 0.4] = 1 \"1.0000000\"" },
        { "MUTE_" + s, track + " Mute", "bool = 0 \"Off\"" },
        { "SOLO_" + s, track + " Solo", "bool = 0 \"Off\"" },
        { "PAN_" + s, track + " Pan", "float [-1..1 step 0 skew 1] = 0 \"0.0000000\"" },
        { "PHASE_" + s, track + " Phase", "bool = 0 \"Off\"" },
        { "MON_" + s, track + " Monitor", "choice [IN|TAPE] = 0 \"IN\"" },
    };
}

// Joins the tables in layout order: 65 globals, 24 * 14 = 336 track entries, then 3 more globals,
// 404 in all. The strips follow one another whole, so all entries of track 1 come before any of
// track 2.
std::vector<Expected> wholeLayout()
{
    auto all = globalsBeforeTracks;
    for (int n = 1; n <= 24; ++n)
        for (auto& e : stripOfTrack (n))
            all.push_back (e);
    all.insert (all.end(), globalsAfterTracks.begin(), globalsAfterTracks.end());
    return all;
}

// The index must lie inside the layout, and the parameter there must be a ranged one, because the
// cast result is dereferenced directly.
juce::RangedAudioParameter& parameterAt (juce::AudioProcessor& engine, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (engine.getParameters()[index]);
}

} // namespace

using ParameterLayout = EngineFixture;

TEST_F (ParameterLayout, HoldsEveryParameterInLayoutOrder)
{
    const auto expected = wholeLayout();
    const auto& actual = engine->getParameters();

    // Both sizes are settled before the loop, which uses one index for both lists; a shorter table
    // would otherwise be read past its end.
    ASSERT_EQ (expected.size(), 404u);
    ASSERT_EQ (actual.size(), 404);

    for (int i = 0; i < actual.size(); ++i)
    {
        // The trace counts from 1, whereas the fixed indices checked after the loop count from 0.
        SCOPED_TRACE ("parameter " + std::to_string (i + 1) + " " + expected[(size_t) i].id);
        auto& p = parameterAt (*engine, i);
        EXPECT_EQ (p.getParameterID().toStdString(), expected[(size_t) i].id);
        // The argument is a length limit, set well above the longest name so that whole names are
        // compared.
        EXPECT_EQ (p.getName (100).toStdString(), expected[(size_t) i].name);
        EXPECT_EQ (describe (p), expected[(size_t) i].description);
        EXPECT_EQ (p.getVersionHint(), 0);
        EXPECT_TRUE (p.getLabel().isEmpty());
    }

    // Anchors written as plain numbers, so a table and a layout that shift together still fail.
    EXPECT_EQ (parameterAt (*engine, 65).getParameterID(), "TRIM_1");
    EXPECT_EQ (parameterAt (*engine, 400).getParameterID(), "MON_24");
    EXPECT_EQ (parameterAt (*engine, 403).getParameterID(), "SCRUB");
}

TEST_F (ParameterLayout, HasNoLegacyMathParameter)
{
    // The tree answers an unknown id with a null pointer, for the parameter and for its raw value
    // alike.
    EXPECT_EQ (engine->parameters.getParameter ("LEGACY_MATH"), nullptr);
    EXPECT_EQ (engine->parameters.getRawParameterValue ("LEGACY_MATH"), nullptr);
}

TEST_F (ParameterLayout, RawValuesAreUnnormalisedIndicesAndSwitches)
{
    // Takes a value in the parameter's own units, sends it through the 0 to 1 form a host uses,
    // and returns what the raw pointer then holds. Snapping and limiting therefore show in the
    // result.
    auto set = [this] (const char* id, float value)
    {
        auto* p = engine->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        return engine->parameters.getRawParameterValue (id)->load();
    };

    // A choice reads back as its index in float form, here 3 for "Cassette", not as the 0 to 1
    // value 1.
    EXPECT_FLOAT_EQ (set ("FORMAT", 3.0f), 3.0f);
    // On the way this is (-1234 + 2000) / 7000, about 0.109, and it returns as the whole number.
    EXPECT_FLOAT_EQ (set ("REC_OFFSET", -1234.0f), -1234.0f);
    EXPECT_FLOAT_EQ (set ("REVERSE", 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (set ("TIME", 333.4f), 333.0f);             // snaps to whole ms
    EXPECT_FLOAT_EQ (set ("DRIVE", 3.14159f), 3.14159f);        // continuous
    EXPECT_FLOAT_EQ (set ("EQ_MID_FREQ_24", 1234.6f), 1235.0f); // whole Hz
    EXPECT_FLOAT_EQ (set ("VARISPEED", 9.0f), 2.0f);            // limited to the range
}

TEST_F (ParameterLayout, VarispeedShowsAndReadsPercent)
{
    auto& varispeed = *engine->parameters.getParameter ("VARISPEED");

    struct Shown
    {
        float value;
        const char* text;
    };
    // The shown text is the value times 100 with one decimal, so 0.333 becomes "33.3%".
    for (auto c : { Shown{ 1.0f, "100.0%" }, Shown{ 0.05f, "5.0%" }, Shown{ 2.0f, "200.0%" },
                    Shown{ 0.333f, "33.3%" }, Shown{ 1.234f, "123.4%" } })
    {
        SCOPED_TRACE (c.text);
        // The length limit of 3 has no effect on this parameter: "100.0%" comes back whole.
        EXPECT_EQ (varispeed.getText (varispeed.convertTo0to1 (c.value), 3), c.text);
    }

    struct Typed
    {
        const char* text;
        float value;
    };
    // Percent signs are dropped wherever they stand, so "%7%5%" reads as 75 and gives 0.75. Text
    // without a number ends at the lower limit, 0.05, as do negative values and "nan". Values that
    // are too large, "inf" among them, end at the upper limit, 2.
    for (auto c : { Typed{ "50%", 0.5f }, Typed{ "150", 1.5f }, Typed{ "100.0%", 1.0f },
                    Typed{ "%7%5%", 0.75f }, Typed{ "no number", 0.05f }, Typed{ "", 0.05f },
                    Typed{ "-20%", 0.05f }, Typed{ "900%", 2.0f }, Typed{ "1e30", 2.0f },
                    Typed{ "nan", 0.05f }, Typed{ "inf", 2.0f } })
    {
        SCOPED_TRACE (c.text);
        const auto normalised = varispeed.getValueForText (c.text);
        // Stops the test before a value that is not finite could reach the parameter.
        ASSERT_TRUE (std::isfinite (normalised));
        varispeed.setValueNotifyingHost (normalised);
        EXPECT_NEAR (engine->parameters.getRawParameterValue ("VARISPEED")->load(), c.value,
                     1.0e-6);
    }
}

//==============================================================================
using ReelProperties = EngineFixture;

TEST_F (ReelProperties, ReadTheirDefaultsWhenAbsent)
{
    EXPECT_EQ (engine->getTrackName (1), "Track 1");
    EXPECT_EQ (engine->getTrackName (24), "Track 24");
    // hasTrackName tells whether a name was stored; getTrackName gives a name in either case,
    // built from the track number when none was stored.
    EXPECT_FALSE (engine->hasTrackName (7));
    EXPECT_FALSE (engine->getShowMaskingTape());
    EXPECT_EQ (engine->getStoredLoopStart(), 0.0);
    // The loop end falls back to 5, not 0, so an absent loop still has a length.
    EXPECT_EQ (engine->getStoredLoopEnd(), 5.0);
    EXPECT_FALSE (engine->getStoredLoopActive());
    EXPECT_EQ (engine->getStoredBpm(), 120.0);
    EXPECT_EQ (engine->getStoredBeatsPerBar(), 4);
    EXPECT_EQ (engine->getStoredBeatUnit(), 4);
    EXPECT_EQ (engine->getStoredClickSubdivision(), 0);
}

TEST_F (ReelProperties, TravelWithTheStateTreeAndFallBackForAnOlderReel)
{
    // Each value differs from its default, so a property lost on the way would show. The fractions
    // are exact in binary, which allows plain equality after the trip through text.
    engine->setTrackName (7, "Bass DI");
    engine->setShowMaskingTape (true);
    engine->setStoredLoopStart (1.25);
    engine->setStoredLoopEnd (9.5);
    engine->setStoredLoopActive (true);
    engine->setStoredBpm (97.5);
    engine->setStoredBeatsPerBar (7);
    engine->setStoredBeatUnit (8);
    engine->setStoredClickSubdivision (2);

    // Saved and loaded the way a reel keeps its settings: the tree as XML.
    const auto saved = engine->parameters.copyState().createXml();
    ASSERT_NE (saved, nullptr);
    // A fresh engine holds none of the values just set, so whatever it reports below must have
    // come from the XML.
    createEngine();
    engine->parameters.replaceState (juce::ValueTree::fromXml (*saved));

    EXPECT_EQ (engine->getTrackName (7), "Bass DI");
    // Naming track 7 leaves its neighbour on the fallback.
    EXPECT_EQ (engine->getTrackName (8), "Track 8");
    EXPECT_TRUE (engine->getShowMaskingTape());
    EXPECT_EQ (engine->getStoredLoopStart(), 1.25);
    EXPECT_EQ (engine->getStoredLoopEnd(), 9.5);
    EXPECT_TRUE (engine->getStoredLoopActive());
    EXPECT_EQ (engine->getStoredBpm(), 97.5);
    EXPECT_EQ (engine->getStoredBeatsPerBar(), 7);
    EXPECT_EQ (engine->getStoredBeatUnit(), 8);
    EXPECT_EQ (engine->getStoredClickSubdivision(), 2);

    // A reel from before loops and tempo were kept.
    engine->parameters.replaceState (juce::ValueTree ("PARAMETERS"));
    // A tree without properties brings the defaults back; nothing of the state loaded before
    // lingers.
    EXPECT_EQ (engine->getTrackName (7), "Track 7");
    EXPECT_EQ (engine->getStoredLoopEnd(), 5.0);
    EXPECT_EQ (engine->getStoredBpm(), 120.0);
    EXPECT_EQ (engine->getStoredBeatsPerBar(), 4);
    EXPECT_EQ (engine->getStoredBeatUnit(), 4);
}

//==============================================================================
namespace
{
// Pairs a parameter id with the field of EngineParameters that should point to its raw value. The
// pointer to member lets one loop check all the fields.
struct CachedGlobal
{
    const char* id;
    EngineParameters::Value EngineParameters::*member;
};

// The same for a field with one entry per track, where the id is the prefix followed by the track
// number.
struct CachedFamily
{
    const char* prefix;
    EngineParameters::PerTrack EngineParameters::*member;
};

// Lets the table name a bare field and turns it into a pointer to member. Both macros are
// undefined again after the tables.
#define GLOBAL(id, member)                                                                         \
    CachedGlobal                                                                                   \
    {                                                                                              \
        id, &EngineParameters::member                                                              \
    }
#define FAMILY(prefix, member)                                                                     \
    CachedFamily                                                                                   \
    {                                                                                              \
        prefix, &EngineParameters::member                                                          \
    }

// Lists the 68 parameters that exist once, those before the track strips and those after them. A
// wrong pairing compiles without complaint, since the fields share one type; it is the test below
// that catches it.
const CachedGlobal cachedGlobals[] = {
    GLOBAL ("TIME", time),
    GLOBAL ("DISABLE_ELASTIC", disableElastic),
    GLOBAL ("FORMAT", format),
    GLOBAL ("DISABLE_NOISE", disableNoise),
    GLOBAL ("DRIVE", drive),
    GLOBAL ("AGE", age),
    GLOBAL ("NOISE", noise),
    GLOBAL ("WOW", wow),
    GLOBAL ("FLUTTER", flutter),
    GLOBAL ("TAPE_LENGTH", tapeLength),
    GLOBAL ("VARISPEED", varispeed),
    GLOBAL ("REVERSE", reverse),
    GLOBAL ("DIGITAL_FINGER", digitalFinger),
    GLOBAL ("REC_OFFSET", recOffset),
    GLOBAL ("DIRECT_MON", directMon),
    GLOBAL ("SYNC_LOCK", syncLock),
    GLOBAL ("LIGHT_GUI", lightGui),
    GLOBAL ("SHOW_WAVE", showWave),
    GLOBAL ("AUTO_WAVE", autoWave),
    GLOBAL ("SOUND_ON_SOUND", soundOnSound),
    GLOBAL ("PUNCH_IN", punchIn),
    GLOBAL ("AUTO_PUNCH", autoPunch),
    GLOBAL ("PUNCH_MUTE_MON", punchMuteMon),
    GLOBAL ("PUNCH_MON_VOL", punchMonVol),
    GLOBAL ("PRE_ROLL", preRoll),
    GLOBAL ("POST_ROLL", postRoll),
    GLOBAL ("ROLL_TIME", rollTime),
    GLOBAL ("PUNCH_LOOP", punchLoop),
    GLOBAL ("PUNCH_XFADE", punchXfade),
    GLOBAL ("PUNCH_XFADE_MS", punchXfadeMs),
    GLOBAL ("CALIBRATION", calibration),
    GLOBAL ("DISABLE_AUTO_DISARM", disableAutoDisarm),
    GLOBAL ("MOMENTARY_TRANSPORT", momentaryTransport),
    GLOBAL ("MIDI_CLOCK", midiClock),
    GLOBAL ("MIDI_PPQN", midiPpqn),
    GLOBAL ("MIDI_OFFSET", midiOffset),
    GLOBAL ("AUTO_SAVE_INTERVAL", autoSaveInterval),
    GLOBAL ("DISABLE_SFX", disableSfx),
    GLOBAL ("MASTER_VOL", masterVol),
    GLOBAL ("AUX1_RETURN", aux1Return),
    GLOBAL ("AUX2_RETURN", aux2Return),
    GLOBAL ("AUX1_PAN", aux1Pan),
    GLOBAL ("AUX2_PAN", aux2Pan),
    GLOBAL ("AUX1_MUTE", aux1Mute),
    GLOBAL ("AUX2_MUTE", aux2Mute),
    GLOBAL ("INT_REV_TYPE", intRevType),
    GLOBAL ("INT_REV_DECAY", intRevDecay),
    GLOBAL ("INT_REV_DAMP", intRevDamp),
    GLOBAL ("INT_REV_MIX", intRevMix),
    GLOBAL ("INT_REV_PAN", intRevPan),
    GLOBAL ("INT_ECHO_TIME", intEchoTime),
    GLOBAL ("INT_ECHO_FB", intEchoFb),
    GLOBAL ("INT_ECHO_AGE", intEchoAge),
    GLOBAL ("INT_ECHO_MIX", intEchoMix),
    GLOBAL ("INT_ECHO_PAN", intEchoPan),
    GLOBAL ("INT_ECHO_SYNC", intEchoSync),
    GLOBAL ("INT_ECHO_DRIVE", intEchoDrive),
    GLOBAL ("INT_MFX_TYPE", intMfxType),
    GLOBAL ("INT_MFX_P1", intMfxP1),
    GLOBAL ("INT_MFX_P2", intMfxP2),
    GLOBAL ("INT_MFX_SYNC", intMfxSync),
    GLOBAL ("ARM_GRAB", armGrab),
    GLOBAL ("ARM_ANGLE", armAngle),
    GLOBAL ("DEGRADE_ON", degradeOn),
    GLOBAL ("DEGRADE_RATE", degradeRate),
    GLOBAL ("SHOW_TIPS", showTips),
    GLOBAL ("CLICK_VOL", clickVol),
    GLOBAL ("SCRUB", scrub),
};

// One line per entry of a track strip: 14 families times 24 tracks give 336 cached values.
const CachedFamily cachedFamilies[] = {
    FAMILY ("TRIM_", trim),
    FAMILY ("EQ_PRE_", eqPre),
    FAMILY ("EQ_HIGH_", eqHigh),
    FAMILY ("EQ_MID_FREQ_", eqMidFreq),
    FAMILY ("EQ_MID_GAIN_", eqMidGain),
    FAMILY ("EQ_LOW_", eqLow),
    FAMILY ("AUX1_", aux1),
    FAMILY ("AUX2_", aux2),
    FAMILY ("VOL_", vol),
    FAMILY ("MUTE_", mute),
    FAMILY ("SOLO_", solo),
    FAMILY ("PAN_", pan),
    FAMILY ("PHASE_", phase),
    FAMILY ("MON_", mon),
};

#undef GLOBAL
#undef FAMILY

} // namespace

using EngineParameterCache = EngineFixture;

TEST_F (EngineParameterCache, ReadsEveryParameterSetThroughTheTree)
{
    const auto& cache = engine->params;
    std::vector<std::pair<juce::String, std::atomic<float>*>> cached;

    // The member access binds before the pointer-to-member operator, so this reads as
    // cache.*(g.member). Indexing binds tighter still, which is why the per-track form below needs
    // its parentheses.
    for (auto& g : cachedGlobals)
        cached.emplace_back (g.id, cache.*g.member);
    // The array counts tracks from 0 and the ids from 1, so entry 0 of "TRIM_" belongs to TRIM_1.
    for (auto& f : cachedFamilies)
        for (int t = 0; t < EngineParameters::numTracks; ++t)
            cached.emplace_back (f.prefix + juce::String (t + 1), (cache.*f.member)[(size_t) t]);

    ASSERT_EQ (cached.size(), 404u) << "every parameter has a cached value";

    // The total alone would miss an id listed twice in place of another one. With 404 pairs, 404
    // different ids and each id found in the tree, no parameter is left out.
    juce::StringArray ids;
    for (auto& [id, value] : cached)
    {
        SCOPED_TRACE (id.toStdString());
        ids.addIfNotAlreadyThere (id);

        auto* p = dynamic_cast<juce::RangedAudioParameter*> (engine->parameters.getParameter (id));
        ASSERT_NE (p, nullptr);
        ASSERT_NE (value, nullptr);

        // Both ends: a cache aimed at another parameter cannot follow both.
        p->setValueNotifyingHost (1.0f);
        // The cache holds values in the parameter's own units, so the top of VARISPEED must read
        // 2, not 1.
        EXPECT_EQ (value->load(), p->getNormalisableRange().end);
        p->setValueNotifyingHost (0.0f);
        EXPECT_EQ (value->load(), p->getNormalisableRange().start);
        // Keeps one parameter at a time away from its default while the others are checked.
        p->setValueNotifyingHost (p->getDefaultValue());
    }
    EXPECT_EQ (ids.size(), 404) << "no parameter is cached twice";
}

TEST_F (EngineParameterCache, SurvivesAReplacedState)
{
    // Remembers the address itself, not the value, to see whether replacing the state moves it.
    auto* varispeed = engine->params.varispeed;
    auto state = engine->parameters.copyState();
    // Edits a copy of the state, so the engine sees nothing until replaceState. The tree stores
    // the value in the parameter's own units: 0.5 means half speed, not the middle of the range.
    state.getChildWithProperty ("id", "VARISPEED").setProperty ("value", 0.5, nullptr);
    engine->parameters.replaceState (state);

    // The address must stay the same because the cached pointers are read without being looked up
    // again; the new value has to arrive in the same place.
    EXPECT_EQ (engine->params.varispeed, varispeed);
    EXPECT_FLOAT_EQ (engine->params.varispeed->load(), 0.5f);
}
