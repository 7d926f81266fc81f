/*
 * Checks how the messages of a failed save become text for the user. problemOf splits one writer
 * message into a reason and a file name of the reel; describe turns a list of such messages into a
 * headline, the files grouped by reason, the disk and what was kept; mountOf finds the folder
 * where a path's disk begins. No save runs here: the messages are written by hand.
 */
#include "reels/SaveFailure.h"

#include "reels/ReelFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST (SaveFailure, AWriterMessageKeepsTheReasonAndTheReelsFileOnly)
{
    TempFolder root;
    const auto reel = (root / "library").getChildFile ("Song");
    const auto in = [&reel] (const juce::String& path)
    { return reel.getFullPathName() + juce::File::getSeparatorString() + path; };

    struct Case
    {
        const char* name;
        juce::String message, reason, file;
    };

    // The reason is what follows the path; a message with nothing after the path gives its opening
    // words, and one that names no path of the reel is the reason as a whole. Temporary names turn
    // back into the file they stand for: _saving.settings.xml into settings.xml, track_1.wav.tmp
    // into track_1.wav, but defects.tmp into defects.gz, which dropping the ending alone would not
    // give. A folder leaves the file empty.
    for (const auto& c :
         { Case{ "a staged track",
                 "Could not write " + in ("_staging.main/track_3.wav")
                     + ": No space left on device",
                 "No space left on device", "track_3.wav" },
           Case{ "a staged temporary settings file",
                 "Could not write " + in ("_staging.State_2/_saving.settings.xml")
                     + ": File too large",
                 "File too large", "settings.xml" },
           Case{ "the defect maps' temporary",
                 "Could not write " + in ("Recovery/defects.tmp") + ": Disk quota exceeded",
                 "Disk quota exceeded", "defects.gz" },
           Case{ "a track's temporary", "Could not replace " + in ("track_1.wav.tmp"),
                 "Could not replace", "track_1.wav" },
           Case{ "a staging folder", "Could not delete " + in ("_staging.main"), "Could not delete",
                 "" },
           Case{ "the reel folder",
                 "Could not create the folder " + reel.getFullPathName() + ": Permission denied",
                 "Permission denied", "" },
           Case{ "no file of the reel's", "Cannot save a reel at a sample rate of 0 Hz",
                 "Cannot save a reel at a sample rate of 0 Hz", "" } })
    {
        SCOPED_TRACE (c.name);
        const auto problem = SaveFailure::problemOf (c.message, reel);
        EXPECT_EQ (problem.reason, c.reason);
        EXPECT_EQ (problem.file, c.file);
    }
}

TEST (SaveFailure, TheTextNamesTheReelTheDiskTheReasonsAndWhatWasKept)
{
    TempFolder root;
    const auto library = root / "library";
    ASSERT_TRUE (library.createDirectory().wasOk());
    const auto reel = library.getChildFile ("Song");
    juce::StringArray problems;

    // Eight tracks share one reason, so the text names two and counts the other 8 - 2 = 6; the
    // settings file below has a reason of its own and gets its own line.
    for (int t = 1; t <= 8; ++t)
        problems.add ("Could not write " + reel.getFullPathName() + "/_staging.main/track_"
                      + juce::String (t) + ".wav: No space left on device");

    problems.add ("Could not write " + reel.getFullPathName()
                  + "/_staging.main/_saving.settings.xml: Input/output error");

    struct Case
    {
        // 0 is the reel's own save and 3 a mix slot, while -1 and 1 choose the wording for the
        // recovery and auto-save copies.
        int slot;
        SaveFailure::Kept kept;
        const char *headline, *keptText;
    };

    for (const auto& c :
         { Case{ 0, SaveFailure::Kept::lastSave, "\"Song\" could not be saved.",
                 "The reel's last saved files are untouched." },
           Case{ 3, SaveFailure::Kept::lastSave,
                 "The mix of \"Song\" could not be saved to Slot 3.",
                 "Slot 3 keeps what was saved there before." },
           Case{ -1, SaveFailure::Kept::lastSave,
                 "The recovery copy of \"Song\" could not be written.",
                 "The copy written before stays as it was." },
           Case{ 1, SaveFailure::Kept::lastSave,
                 "The auto-save copy of \"Song\" could not be written.",
                 "The copy written before stays as it was." },
           Case{ 0, SaveFailure::Kept::finishedLater, "\"Song\" could not be saved.",
                 "the next save or load of the reel puts them there." } })
    {
        SCOPED_TRACE (c.slot);
        const auto text = SaveFailure::describe ("Song", c.slot, library, reel, problems, c.kept);
        // Only the start and the end are looked up per case; kept changes the last sentence even
        // for the same slot, as the two rows with slot 0 show.
        EXPECT_TRUE (text.startsWith (c.headline)) << text;
        EXPECT_TRUE (text.endsWith (c.keptText)) << text;
        EXPECT_TRUE (text.contains ("\nNo space left on device: track_1.wav, track_2.wav and 6 "
                                    "more.\nInput/output error: settings.xml.\n"))
            << text;
        EXPECT_TRUE (text.contains ("Disk: the reels library " + library.getFullPathName()))
            << text;
        // The amount differs from machine to machine, so only the word after it is checked.
        EXPECT_TRUE (text.contains (" free.")) << text;
        EXPECT_FALSE (text.contains ("_staging")) << text;
        EXPECT_FALSE (text.contains ("_saving")) << text;
    }
}

TEST (SaveFailure, TheMountIsTheLastFolderUpThePathOnTheSameDisk)
{
    TempFolder root;
    const auto deep = (root / "a").getChildFile ("b");
    ASSERT_TRUE (deep.createDirectory().wasOk());

    // /proc is a disk of its own on every system this runs on.
    EXPECT_EQ (SaveFailure::mountOf (juce::File ("/proc/self")), juce::File ("/proc"));
    EXPECT_EQ (SaveFailure::mountOf (juce::File ("/")), juce::File ("/"));

    // A folder that does not exist yet is on the disk of the folder above it.
    const auto mount = SaveFailure::mountOf (deep);
    EXPECT_EQ (SaveFailure::mountOf (deep.getChildFile ("not yet")), mount);
    // The mount depends on where the temporary folder lies, so the test asks only that it is
    // somewhere above deep.
    EXPECT_TRUE (deep.isAChildOf (mount));
}
