#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
/** Runs the saver tool; `reelSaverPath` is where this build made it. */
const juce::String reelSaverPath (TAMBERLO_REEL_SAVER);

/** The number after the last `word` in the text, -1 when there is none. */
juce::int64 lastNumberAfter (const juce::String& text, const juce::String& word)
{
    const auto at = text.lastIndexOf (word);
    return at < 0 ? -1 : text.substring (at + word.length()).getLargeIntValue();
}

/** Reads the saver's output until its first save is on disk. */
juce::String readUntilSaved (juce::ChildProcess& saver)
{
    juce::String output;
    char c = 0;

    while (! (output.contains ("saved ") && output.endsWithChar ('\n'))
           && saver.readProcessOutput (&c, 1) == 1)
        output += juce::String::charToString (c);

    return output;
}

TEST (ReelCrashSafety, AKillAtAnyMomentLeavesTheLastSaveOrTheOneInProgress)
{
    TempFolder root;
    const auto library = root / "library";
    ASSERT_TRUE (library.createDirectory().wasOk());
    juce::Random random (20261214);

    for (const int slot : { 0, -1 })
    {
        SCOPED_TRACE ("slot " + juce::String (slot));
        const juce::String reel ("Crash" + juce::String (slot + 1));
        juce::int64 onDisk = -1; // what the last check found

        // Few rounds: every one starts two processes of an instrumented build.
        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE ("round " + juce::String (round));
            juce::ChildProcess saver;
            ASSERT_TRUE (saver.start (juce::StringArray{ reelSaverPath, "save-loop",
                                                         library.getFullPathName(), reel,
                                                         juce::String (slot) },
                                      juce::ChildProcess::wantStdOut));

            // Even rounds die somewhere in the saves (the first waits for one,
            // so there is a slot to check); odd ones anywhere from the start,
            // the load and the settling of what the last kill left included.
            const auto duringSaves = round % 2 == 0;
            auto output = duringSaves ? readUntilSaved (saver) : juce::String();
            juce::Thread::sleep (random.nextInt (duringSaves ? 600 : 1500));
            saver.kill();
            output += saver.readAllProcessOutput();
            saver.waitForProcessToFinish (10000);
            ASSERT_FALSE (output.contains ("failed")) << output;

            const auto lastSaved = lastNumberAfter (output, "saved ");
            const auto atLeast = lastSaved >= 0 ? lastSaved : onDisk;

            juce::ChildProcess checker;
            ASSERT_TRUE (
                checker.start (juce::StringArray{ reelSaverPath, "check", library.getFullPathName(),
                                                  reel, juce::String (slot) },
                               juce::ChildProcess::wantStdOut));
            const auto verdict = checker.readAllProcessOutput();
            checker.waitForProcessToFinish (30000);
            ASSERT_EQ (checker.getExitCode(), 0u) << verdict;
            ASSERT_TRUE (verdict.startsWith ("generation ")) << verdict;

            const auto found = lastNumberAfter (verdict, "generation ");
            EXPECT_TRUE (found == atLeast || found == atLeast + 1)
                << "found " << found << ", last saved " << atLeast;
            onDisk = found;
        }

        // Nothing of a staged save stays behind once a check has settled the reel.
        for (const auto& entry : juce::RangedDirectoryIterator (library.getChildFile (reel), false,
                                                                "_*", juce::File::findDirectories))
            ADD_FAILURE() << "left behind: " << entry.getFile().getFileName();
    }
}
} // namespace
