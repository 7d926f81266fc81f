/*
 * Runs one plug-in path at a time through PluginLoadCheck and checks the verdict, the description
 * it fills in and the text of the blocked-plugins file. Shell scripts take the scanner's place,
 * except in the last test, which is compiled only when a folder of real plug-ins is defined. The
 * block list under "appdata" carries state from one call to the next, so within a test the order
 * of calls matters. The notice test also has to run the JUCE message loop before it can look at
 * what was shown.
 */
#include "plugins/PluginLoadCheck.h"
#include "FakeScanner.h"
#include "plugins/BlockedPluginsFile.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <signal.h>

namespace
{
TEST (PluginLoadCheck, RefusesListedPluginsAndBlocksThoseWithoutAResult)
{
    const auto good = FakeScanner::description ("Good", 11);
    const auto goodBlock = "<?xml version=\"1.0\"?>\n" + FakeScanner::block ({ good });
    // JUCE reads a description from a PLUGIN element, so this block gives the check a well-formed
    // result with nothing to copy from it: accepted, but the caller's description stays as it was.
    const auto descOnly = juce::String ("<SCAN_RESULT><PLUGIN_DESC name=\"Other\"/></SCAN_RESULT>");

    struct Case
    {
        const char* name;
        const char* listBefore; // nullptr: no list file
        const char* plugin;     // file name, in folder "a"
        juce::String output;    // what the scanner prints
        bool scannerThere;
        bool accepted;
        const char* listAfter; // nullptr: no list file
    };

    // The "tail" row guards against a plain text search: "MegaSynth.vst3\r\n" contains
    // "Synth.vst3\r\n", yet Synth.vst3 is not listed and must load. An empty name is refused
    // without being written, so the list stays as it was or stays absent. The last three rows
    // share one result, a new line in the list, whether the output was useless or the scanner
    // could not be started.
    const Case cases[] = {
        { "listed", "Synth.vst3\r\n", "Synth.vst3", goodBlock, true, false, "Synth.vst3\r\n" },
        { "tail of a longer listed name", "MegaSynth.vst3\r\n", "Synth.vst3", goodBlock, true, true,
          "MegaSynth.vst3\r\n" },
        { "empty name", "Synth.vst3\r\n", "", goodBlock, true, false, "Synth.vst3\r\n" },
        { "empty name, no list", nullptr, "", goodBlock, true, false, nullptr },
        { "no list and a good result", nullptr, "Synth.vst3", goodBlock, true, true, nullptr },
        { "text before the block", nullptr, "Synth.vst3", "loading...\n" + goodBlock, true, true,
          nullptr },
        { "PLUGIN_DESC only", nullptr, "Synth.vst3", descOnly, true, true, nullptr },
        { "no result", nullptr, "Synth.vst3", "ERROR: nope", true, false, "Synth.vst3\r\n" },
        { "malformed result", nullptr, "Synth.vst3", "<SCAN_RESULT><PLUGIN", true, false,
          "Synth.vst3\r\n" },
        { "missing scanner", nullptr, "Synth.vst3", goodBlock, false, false, "Synth.vst3\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        FakeScanner fake (temp / "fake");
        const auto appData = temp / "appdata";
        // The seeding write below needs this folder, because JUCE does not create parents for a
        // file it writes.
        appData.createDirectory();
        const BlockedPluginsFile list (appData);

        // The null line ending stores the text as given, so the \r\n of the table reaches the disk
        // unchanged and the final comparison is exact.
        if (c.listBefore != nullptr)
            list.getFile().replaceWithText (c.listBefore, false, false, nullptr);

        // Joined as text on purpose: an empty name leaves a path ending in "/", with no file name
        // at all. Going through juce::File would drop that slash and the name would become "a".
        const auto path = (temp / "a").getFullPathName() + "/" + c.plugin;
        fake.plugin ("script", fake.printing ("out", c.output, 0));
        // The fake scanner runs its argument; the plug-in path is the scanner's own
        // wrapper, which ignores what it is handed and runs the case's script.
        const auto wrapper = temp / "scanner";
        // The dot runs the script inside the wrapper's own shell, so its output and exit code are
        // the wrapper's. The null line ending matters here: JUCE's default would write \r\n, and
        // the system would then look for an interpreter called "/bin/sh\r".
        wrapper.replaceWithText ("#!/bin/sh\n. '" + (temp / "fake/plugins/script").getFullPathName()
                                     + "'\n",
                                 false, false, nullptr);
        // Without the execute bit the wrapper could not start, and the good rows would be refused
        // like the "missing scanner" one.
        wrapper.setExecutePermission (true);

        PluginLoadCheck check ({ appData, c.scannerThere ? wrapper : temp / "gone", 8000, {} });

        juce::PluginDescription d;
        d.name = "Untouched";
        EXPECT_EQ (check.validatePluginInScanner (path, d, false), c.accepted);
        // The preset name must survive a refusal and also the PLUGIN_DESC row, which is accepted
        // without a description to read.
        EXPECT_EQ (d.name, c.accepted && c.output != descOnly ? "Good" : "Untouched");

        if (c.listAfter == nullptr)
            EXPECT_FALSE (list.getFile().exists());
        else
            EXPECT_EQ (list.getFile().loadFileAsString(), juce::String (c.listAfter));
    }
}

// Both calls are refused, so the evidence is in the file: entries kept by full path would give two
// lines, and so would adding a name that is already there.
TEST (PluginLoadCheck, OneFileNameInTwoFoldersSharesOneEntry)
{
    TempFolder temp;
    FakeScanner fake (temp / "fake");
    PluginLoadCheck check ({ temp / "appdata", fake.scanner(), 8000, {} });
    const auto failing = fake.plugin ("Same.vst3", "exit 1\n");
    const auto other = (temp / "other").getChildFile ("Same.vst3");
    other.getParentDirectory().createDirectory();
    failing.copyFileTo (other);

    juce::PluginDescription d;
    EXPECT_FALSE (check.validatePluginInScanner (failing.getFullPathName(), d, false));
    EXPECT_FALSE (check.validatePluginInScanner (other.getFullPathName(), d, false));
    EXPECT_EQ (BlockedPluginsFile (temp / "appdata").getFile().loadFileAsString(), "Same.vst3\r\n");
}

TEST (PluginLoadCheck, KillsAHungScannerAtTheBoundAndBlocksThePlugin)
{
    TempFolder temp;
    FakeScanner fake (temp / "fake");
    const auto pidFile = temp / "pid";
    // The shell writes its own process id and exec then turns that same process into sleep, so the
    // number in the file belongs to the process that hangs.
    const auto hung =
        fake.plugin ("Hang.vst3", "echo $$ > '" + pidFile.getFullPathName() + "'\nexec sleep 60\n");
    PluginLoadCheck check ({ temp / "appdata", fake.scanner(), 1000, {} });

    juce::PluginDescription d;
    EXPECT_FALSE (check.validatePluginInScanner (hung.getFullPathName(), d, false));

    const auto pid = pidFile.loadFileAsString().trim().getIntValue();
    // An unwritten file reads as 0, and kill (0, 0) addresses the test's own process group, which
    // exists. The test has to stop here before asking about such an id.
    ASSERT_GT (pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. A killed child that
    // nobody has waited for would still count as existing.
    EXPECT_NE (::kill (pid, 0), 0); // the child is gone (killed and reaped)
    EXPECT_EQ (BlockedPluginsFile (temp / "appdata").getFile().loadFileAsString(), "Hang.vst3\r\n");
}

TEST (PluginLoadCheck, PostsItsNoticesOnlyWhenAsked)
{
    // Flattens each notice to one string, icon included, so that a single comparison covers
    // wording, order and number.
    struct Notices : ScanPrompts
    {
        void openProgress (const juce::String&, const juce::String&, std::function<void()>) override
        {
        }
        void setProgressText (const juce::String&) override {}
        void closeProgress() override {}
        void showNotice (Icon icon, const juce::String& title, const juce::String& text) override
        {
            shown.add (juce::String (icon == Icon::warning ? "warning " : "info ") + title + ": "
                       + text);
        }
        juce::StringArray shown;
    };

    TempFolder temp;
    FakeScanner fake (temp / "fake");
    const auto notices = std::make_shared<Notices>();
    PluginLoadCheck check ({ temp / "appdata", fake.scanner(), 8000, notices });
    const auto failing = fake.plugin ("Crashy.vst3", "exit 1\n").getFullPathName();

    juce::PluginDescription d;
    EXPECT_FALSE (check.validatePluginInScanner (failing, d, false)); // blocks it, silently
    EXPECT_FALSE (check.validatePluginInScanner (failing, d, true));  // listed
    // With the entry gone, the next call gets past the list and reaches the scanner again, which
    // brings up the second kind of notice.
    BlockedPluginsFile (temp / "appdata").getFile().deleteFile();
    EXPECT_FALSE (check.validatePluginInScanner (failing, d, true)); // crashes again
    // Gives posted notices 50 ms of message loop to arrive before they are compared.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (notices->shown,
               juce::StringArray ("warning Plugin Blocked: This plugin crashed previously and is "
                                  "blocked.",
                                  "warning Corrupt Plugin: This plugin crashed the scanner. It has "
                                  "been blocked."));
}

#ifdef TAMBERLO_TEST_PLUGINS_DIR
// Uses the scanner and plug-in folder named by the build instead of scripts. A refusal alone would
// not show that the name was stored, hence the look into the list.
TEST (PluginLoadCheck, OurHangingPluginIsRefusedWithinTheBound)
{
    TempFolder temp;
    const auto scanner = juce::File (TAMBERLO_KVL_SCANNER);
    PluginLoadCheck check ({ temp / "appdata", scanner, 8000, {} });
    const auto hanging =
        juce::File (TAMBERLO_TEST_PLUGINS_DIR).getChildFile ("Tamberlo Test Hang.vst3");

    juce::PluginDescription d;
    EXPECT_FALSE (check.validatePluginInScanner (hanging.getFullPathName(), d, false));
    EXPECT_TRUE (BlockedPluginsFile (temp / "appdata").contains ("Tamberlo Test Hang.vst3"));
}
#endif
} // namespace
