/*
 * Checks that a backup run through BackupThread ends with either a finished archive or nothing
 * left beside the library. Each test builds a reel in a temporary library, starts the thread, then
 * pumps the message loop until the completion callback has stored its Result and set a flag. The
 * callback writes into locals of the test by reference, so the flag is waited for before the
 * result is read.
 */
#include "taperoom/BackupThread.h"

#include "engine/TapeSection.h"
#include "reels/ReelBackup.h"

#include "support/AlertWindows.h"
#include "support/TempFolder.h"
#include "support/TextRuns.h"

#include <gtest/gtest.h>

namespace
{
/** A reel of a few megabytes, so that the writer reports progress. */
void makeReel (const juce::File& library)
{
    const auto folder = library.getChildFile ("Song");
    ASSERT_TRUE (folder.getChildFile ("Recovery").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("settings.xml").replaceWithText ("<PARAMETERS/>"));
    // 4 << 20 is 4,194,304 bytes, written to both track files, so the zip has 8 MiB to work
    // through. The content is a plain fill, not real WAV data.
    juce::MemoryBlock audio (4 << 20);
    audio.fillWith (7);
    ASSERT_TRUE (
        folder.getChildFile ("track_1.wav").replaceWithData (audio.getData(), audio.getSize()));
    ASSERT_TRUE (folder.getChildFile ("Recovery/track_1.wav")
                     .replaceWithData (audio.getData(), audio.getSize()));
}

/** Runs the message loop until `done`; a stuck thread fails rather than hangs. */
bool runUntil (const bool& done)
{
    // 6000 rounds of 10 ms give up after about a minute. `done` is a reference, so a callback that
    // sets it while the loop runs ends the wait.
    for (int i = 0; i < 6000 && ! done; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return done;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());

    // The sort respects letter case, so capitals come first: "Song.reel" stands before "library".
    names.sort (false);
    return names;
}
} // namespace

TEST (BackupThread, WritesTheArchiveBehindItsProgressWindow)
{
    TempFolder temp;
    const auto library = temp / "library";
    makeReel (library);
    const auto target = temp / "Song.reel";
    auto finished = false;
    // Starts as a failure, so that only the callback can turn it into a success.
    auto result = juce::Result::fail ("not finished");

    auto* thread = new BackupThread (library, "Song", target, nullptr,
                                     [&] (juce::Result r)
                                     {
                                         result = r;
                                         finished = true;
                                     });
    auto* window = thread->getAlertWindow();
    EXPECT_EQ (window->getName(), "Backing up Tape...");
    EXPECT_NE (findButton (*window, "Cancel"), nullptr);

    thread->launchThread();
    EXPECT_TRUE (TextRuns (*window).spells ("Writing a backup of \"Song\" to"));
    ASSERT_TRUE (runUntil (finished));

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (ReelBackup::isReelBackupArchive (target));
    // Comparing the whole listing also shows that no temporary file stayed next to the archive.
    EXPECT_EQ (namesIn (temp.get()), juce::StringArray ({ "Song.reel", "library" }));
}

TEST (BackupThread, CancelStopsTheZipAndRemovesThePartialArchive)
{
    TempFolder temp;
    const auto library = temp / "library";
    makeReel (library);
    const auto target = temp / "Song.reel";
    TapeSection tape;
    auto finished = false;
    // Starts as a success, the reverse of the test above, so the failure below must come from the
    // callback.
    auto result = juce::Result::ok();

    {
        // The backup waits for the engine's save lock, so the Cancel below
        // reaches it before it has written anything.
        const auto saving = tape.holdSaveLock();
        auto* thread = new BackupThread (library, "Song", target, &tape,
                                         [&] (juce::Result r)
                                         {
                                             result = r;
                                             finished = true;
                                         });
        thread->launchThread();
        auto* cancel = findButton (*thread->getAlertWindow(), "Cancel");
        ASSERT_NE (cancel, nullptr);
        // triggerClick only posts the click; it is handled when the message loop next runs, which
        // is after this block has released the lock.
        cancel->triggerClick();
        // What the window's cancel does, made sure of before the lock goes.
        thread->signalThreadShouldExit();
    }

    ASSERT_TRUE (runUntil (finished));

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("stopped")) << result.getErrorMessage();
    EXPECT_TRUE (result.getErrorMessage().contains (target.getFullPathName()));
    EXPECT_EQ (namesIn (temp.get()), juce::StringArray ({ "library" }));
}
