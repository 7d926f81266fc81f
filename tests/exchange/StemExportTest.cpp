/*
 * Exports track and return stems from a reel of known tones and checks their names, their audio
 * and what becomes of them when a write fails or the export is cancelled. The fixture builds a
 * fresh engine with eight tone tracks for each test; renderStems then writes into a folder under
 * the test's root, and the files are read back from disk and compared with a mixdown, an expected
 * length or the bytes that stood there before. The stopped and cancelled exports also fill a
 * RenderTally, whose frame counts and file lists are checked against the folder.
 */
#include "exchange/ToneReel.h"

#include <gtest/gtest.h>

namespace
{
using StemExport = ToneReel;

// In the order of the returns. The "Aux_" prefix also tells a return's stem from a track's, whose
// name starts with its two-digit number.
const char* const auxNames[] = { "Aux_1_Reverb.wav", "Aux_2_Delay.wav" };
} // namespace

// The cases share one engine, so a name set by one stays for the next: track 1 has to be checked
// without a name before a later case gives it a blank one.
TEST_F (StemExport, NamesEachStemAfterItsTrack)
{
    struct Case
    {
        const char* name;
        int index;
        juce::String trackName;
        // Tells a name that was never set from one set to nothing, since both leave trackName
        // empty.
        bool named;
        const char* expected;
    };

    // Each character a file name can't hold becomes one underscore, and so does a space. The blank
    // name therefore gives two at the end of "01_Track_1__.wav": the separator, then the space
    // itself.
    const Case cases[] = {
        { "no name", 0, {}, false, "01_Track_1.wav" },
        { "a name", 2, "Lead Vox", true, "03_Track_3_Lead_Vox.wav" },
        { "a blank", 0, " ", true, "01_Track_1__.wav" },
        { "characters no file name holds", 1, "a/b\\c|d:e*f?g\"h<i>", true,
          "02_Track_2_a_b_c_d_e_f_g_h_i_.wav" },
        { "an empty name", 4, "", true, "05_Track_5.wav" },
        { "two digits", 11, {}, false, "12_Track_12.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Names are set by track number, counted from 1, while stemFileName takes an index from 0:
        // index 2 is track 3.
        if (c.named)
            engine->setTrackName (c.index + 1, c.trackName);

        EXPECT_EQ (engine->stemFileName (c.index), c.expected);
    }
}

TEST_F (StemExport, StemsAddUpToTheMixAndSoloSilencesTheRest)
{
    struct Case
    {
        const char* name;
        int soloed; // -1 none
    };

    const Case cases[] = { { "every track", -1 }, { "track 2 soloed", 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The same reel, fresh each time so that the returns start alike: its
        // mixdown, then its stems. Track 1 sends to both returns.
        const auto setUp = [&]
        {
            // Replaces the engine, so anything the last render left in it is gone, and seeds the
            // random generators alike for the mixdown and the stems.
            makeReel (44100.0);
            setParameter (*engine, "MASTER_VOL", 1.0f);
            setParameter (*engine, "PAN_3", 0.5f);
            setParameter (*engine, "AUX1_1", 0.7f);
            setParameter (*engine, "AUX2_1", 0.5f);
            setParameter (*engine, "AUX1_RETURN", 1.0f);
            setParameter (*engine, "AUX2_RETURN", 1.0f);

            // Parameter names count from 1: index 1 becomes "SOLO_2".
            if (c.soloed >= 0)
                setParameter (*engine, "SOLO_" + juce::String (c.soloed + 1), 1.0f);
        };

        setUp();
        const auto mix = render (root / "mix.wav", 1.0, 2.0);
        ASSERT_TRUE (mix.result.wasOk()) << mix.result.getErrorMessage();

        setUp();
        // A folder for each case, so a stem left by the first can't be read as one of the
        // second's.
        const auto folder = (root / "Stems").getChildFile (c.name);
        juce::Array<int> tracks;
        for (int t = 0; t < numTracks; ++t)
            tracks.add (t);

        const auto result = engine->renderStems (folder, 1.0, 2.0, {}, tracks, true, true);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        juce::AudioBuffer<float> sum (2, mix.audio.getNumSamples());
        sum.clear();
        // Ten files in all: the two returns and the eight tracks. The sum below needs every one,
        // as the mix holds the returns too.
        juce::StringArray names (auxNames, (int) std::size (auxNames));

        for (int t = 0; t < numTracks; ++t)
            names.add (engine->stemFileName (t));

        for (const auto& name : names)
        {
            SCOPED_TRACE (name);
            const auto stem = readBack (folder.getChildFile (name));
            ASSERT_TRUE (stem.result.wasOk()) << stem.result.getErrorMessage();
            // The sum is as long as the mix, so a shorter stem would be read past its end below.
            ASSERT_EQ (stem.audio.getNumSamples(), mix.audio.getNumSamples());
            ASSERT_EQ (stem.channels, 2);

            for (int ch = 0; ch < 2; ++ch)
                sum.addFrom (ch, 0, stem.audio, ch, 0, sum.getNumSamples());

            // With track 2 soloed the returns must be silent as well: the only sends raised here
            // are track 1's.
            const auto silent = c.soloed >= 0 && name != engine->stemFileName (c.soloed);

            if (silent)
            {
                EXPECT_LT (stem.audio.getMagnitude (0, stem.audio.getNumSamples()), 1.0e-6f)
                    << "a track that is not soloed is silent, its sends too";
            }
            else if (name.startsWith ("Aux_"))
            {
                // Without this, returns missing from both the mix and the stems would still add
                // up.
                EXPECT_GT (stem.audio.getMagnitude (0, stem.audio.getNumSamples()), 1.0e-3f);
            }
        }

        // The tolerance leaves room for the rounding of ten files added together. An ASSERT ends
        // the test at the first frame that differs, rather than reporting up to 44100 a channel.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < sum.getNumSamples(); ++i)
                ASSERT_NEAR (sum.getSample (ch, i), mix.audio.getSample (ch, i), 2.0e-5f)
                    << "channel " << ch << " frame " << i;
    }
}

TEST_F (StemExport, AWornTapeMarksTheReelChanged)
{
    setParameter (*engine, "DEGRADE_ON", 1.0f);
    setParameter (*engine, "DEGRADE_RATE", parameter ("DEGRADE_RATE").getNormalisableRange().end);
    // Ejected after the parameters are set, so that the flag starts clear and only the render can
    // raise it.
    engine->ejectReel();
    ASSERT_FALSE (engine->hasUnsavedChanges());

    const auto result = engine->renderStems (root / "worn", 0.0, 3.0, {}, { 0 }, false, false);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (engine->hasUnsavedChanges());
}

// One stem that can't be written makes the whole result a failure, yet the others must still be
// complete.
TEST_F (StemExport, NamesTheStemsThatFailAndWritesTheOthers)
{
    const auto folder = root / "stems";
    ASSERT_TRUE (folder.createDirectory());
    // A folder where track 2's stem would go.
    ASSERT_TRUE (folder.getChildFile (engine->stemFileName (1)).createDirectory());

    // A fifth of a second, which doubles make 0.19999999999999996 s.
    const auto result = engine->renderStems (folder, 1.0, 1.2, {}, { 0, 1, 2 }, false, false);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (engine->stemFileName (1)))
        << result.getErrorMessage();
    EXPECT_FALSE (result.getErrorMessage().contains (engine->stemFileName (0)));

    for (auto t : { 0, 2 })
    {
        const auto stem = readBack (folder.getChildFile (engine->stemFileName (t)));
        EXPECT_TRUE (stem.result.wasOk()) << stem.result.getErrorMessage();
        // 0.19999999999999996 s at 44100 Hz comes to just under 8820 frames, so cutting off the
        // fraction would lose the last one and give 8819.
        EXPECT_EQ (stem.audio.getNumSamples(), 8820) << "track " << t + 1;
    }

    // A plain file stands where the stems' folder should be, so the folder can't be made.
    const auto blocked = root / "a file";
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    EXPECT_TRUE (engine->renderStems (blocked, 1.0, 1.5, {}, { 0 }, false, false).failed());
}

// A stem export whose every stem has failed stops: the rest of the range
// would be rendered for nothing. The result names every failure.
TEST_F (StemExport, StopsOnceNoStemCanStillBeWritten)
{
    const auto folder = root / "unwritable";
    ASSERT_TRUE (folder.createDirectory());
    juce::Array<int> tracks;

    // A folder stands where each stem would go: no stem can be written.
    for (int t = 0; t < numTracks; ++t)
    {
        tracks.add (t);
        ASSERT_TRUE (folder.getChildFile (engine->stemFileName (t)).createDirectory());
    }

    // The returns have to be blocked too: a single stem that could still be written would keep the
    // render going.
    for (const auto* aux : auxNames)
        ASSERT_TRUE (folder.getChildFile (aux).createDirectory());

    RenderTally tally;
    auto progressCalls = 0;
    const auto result = engine->renderStems (
        folder, 0.0, tapeSeconds,
        [&progressCalls] (float)
        {
            ++progressCalls;
            // Always asks to go on, so a render that stops early can't have been cancelled from
            // here.
            return true;
        },
        tracks, true, true, &tally);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (tally.written, 0) << "rendered on after every stem had failed";
    EXPECT_EQ (progressCalls, 0);

    for (int t = 0; t < numTracks; ++t)
        EXPECT_TRUE (result.getErrorMessage().contains (engine->stemFileName (t)));

    for (const auto* aux : auxNames)
        EXPECT_TRUE (result.getErrorMessage().contains (aux));
}

// A cancelled stem export ends each stem as a cancelled mixdown ends its
// file: a stem the folder already held stays byte for byte, a new one keeps
// what was written, and the tally names both.
TEST_F (StemExport, ACancelKeepsEveryStemTheFolderHeldAndNewOnesKeepWhatWasWritten)
{
    const auto folder = root / "cancelled";
    ASSERT_TRUE (folder.createDirectory());
    // One track and one return are held, and the other of each is new, so both kinds of stem meet
    // both outcomes.
    const juce::StringArray held{ engine->stemFileName (0), auxNames[0] };
    juce::MemoryBlock old;

    // 2000 times 24 bytes, without the text's closing zero, makes 48000 bytes.
    for (int i = 0; i < 2000; ++i)
        old.append ("the user's earlier stem ", 24);

    for (const auto& name : held)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (old.getData(), old.getSize()));

    RenderTally tally;
    // The progress callback refuses at its first call, which cancels the export.
    const auto result = engine->renderStems (
        folder, 0.0, tapeSeconds, [] (float) { return false; }, { 0, 1 }, true, true, &tally);
    // A cancel is not a failure: the result stays ok and the tally alone tells of it.
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    ASSERT_TRUE (tally.cancelled);
    ASSERT_LT (tally.written, tally.due);

    for (const auto& name : held)
    {
        juce::MemoryBlock now;
        ASSERT_TRUE (folder.getChildFile (name).loadFileAsData (now));
        EXPECT_TRUE (now == old) << name << " was replaced";
    }

    for (const auto& name : { engine->stemFileName (1), juce::String (auxNames[1]) })
    {
        const auto stem = readBack (folder.getChildFile (name));
        ASSERT_TRUE (stem.result.wasOk()) << name << ": " << stem.result.getErrorMessage();
        // The new stems end at the same frame, the one the tally counts.
        EXPECT_EQ (stem.audio.getNumSamples(), tally.written) << name;
    }

    // The lists compare in order, tracks before returns.
    EXPECT_EQ (tally.filesKept, held);
    EXPECT_EQ (tally.filesCut, (juce::StringArray{ engine->stemFileName (1), auxNames[1] }));
    // The pattern matches names that begin with a dot.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0)
        << "a temporary file stayed";
}
