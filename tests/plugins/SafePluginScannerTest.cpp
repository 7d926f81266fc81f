/*
 * Runs complete scans, from a list of plug-in ids to the saved list, the failure report and the
 * closing notice. A scan works in the background: starting one returns at once, and the tests pump
 * the message loop until onFinished sets a flag before they look at results. RecordingPrompts
 * takes the place of the windows and keeps their events in order, while saved results are read
 * back from disk through a second catalogue. The last test swaps the scripts for the real scanner
 * and real plug-ins, and is built only where those exist.
 */
#include "plugins/SafePluginScanner.h"
#include "FakeScanner.h"
#include "plugins/ScanFailureReport.h"
#include "plugins/ScanProtocol.h"
#include "support/OurPlugins.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
// Records opening, closing and notices in one array, so tests can rely on fixed positions: open
// first, close second, then notices. Progress texts are only counted, as their number depends on
// timing and would shift those positions.
struct RecordingPrompts : ScanPrompts
{
    void openProgress (const juce::String& title, const juce::String& text,
                       std::function<void()> cancel) override
    {
        events.add ("open " + title + ": " + text);
        // Kept so that a test can cancel the scan the way the progress window would.
        onCancel = std::move (cancel);
    }
    void setProgressText (const juce::String&) override { ++progressUpdates; }
    void closeProgress() override { events.add ("close"); }
    void showNotice (Icon icon, const juce::String& title, const juce::String& text) override
    {
        events.add (juce::String (icon == Icon::info ? "info " : "warning ") + title + ": " + text);
    }

    juce::StringArray events;
    std::function<void()> onCancel;
    int progressUpdates = 0;
};

/** Runs the message loop until `done` says yes; the bound only keeps a
    broken scan from hanging the suite. */
bool pumpUntil (const std::function<bool()>& done)
{
    // 1200 rounds of 50 ms make a bound of about 60 seconds. The condition is asked once more on
    // return, so a scan that ends in the last round still counts.
    for (int i = 0; i < 1200 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return done();
}

// The order of members matters: temp comes first because the fake scanner and the catalogue are
// built from its path, and it is destroyed after them. A running scan refers to this object's
// catalogue and flag, so it must stay in place until finished is true.
struct ScanRun
{
    TempFolder temp;
    FakeScanner fake{ temp / "fake" };
    PluginCatalogue catalogue{ temp / "appdata" };
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
    bool finished = false;

    void start (const juce::StringArray& ids, int workers, juce::File installed = {})
    {
        SafePluginScanner::Options o;
        o.prompts = prompts;
        // A default-constructed juce::File means the fake scanner; a test that wants another one,
        // or none, passes its path.
        o.installedScanner = installed == juce::File() ? fake.scanner() : installed;
        o.reportFolder = temp / "desktop";
        o.reportFolder.createDirectory();
        // Far longer than the short scripts need, and long enough for the cancel test to act while
        // its sleepers are still running.
        o.timeoutMs = 20000;
        o.numWorkers = workers;
        o.onFinished = [this] { finished = true; };
        // No pointer is kept: from here on the test reaches the scan only through the prompts and
        // onFinished.
        new SafePluginScanner (catalogue, ids, std::move (o));
    }

    juce::File report() const
    {
        return (temp / "desktop").getChildFile (ScanFailureReport::fileName);
    }
    juce::File knownList() const { return (temp / "appdata").getChildFile ("known_plugins.xml"); }
};

TEST (SafePluginScanner, WritesTheListTheReportAndOneNotice)
{
    ScanRun run;
    const auto good = FakeScanner::description ("Good", 7);
    // One plug-in for each way to end: a result, a failure with its own message, and a failure
    // without a word, which gets the general reason in the report.
    const juce::StringArray ids{
        run.fake.plugin ("Good.vst3", run.fake.printing ("good", FakeScanner::block ({ good }), 0))
            .getFullPathName(),
        run.fake.plugin ("Broken.vst3", "echo 'ERROR: Broken thing'\nexit 2\n").getFullPathName(),
        run.fake.plugin ("Quiet.vst3", "exit 3\n").getFullPathName(),
    };

    // With a single worker the plug-ins finish in the order of ids, so the report and the blocked
    // files can be compared whole.
    run.start (ids, 1);
    ASSERT_TRUE (pumpUntil ([&] { return run.finished; }));

    EXPECT_EQ (run.prompts->events[0],
               "open Scanning Plugins: " + SafePluginScanner::preparingText);
    EXPECT_EQ (run.prompts->events[1], "close");
    ASSERT_EQ (run.prompts->events.size(), 3);
    EXPECT_TRUE (run.prompts->events[2].startsWith (
        "info Scan Complete (2 Skipped): 2 plugin(s) timed out or encountered errors."));
    EXPECT_TRUE (run.prompts->events[2].endsWith ("Desktop: Tamberlo_Failed_Plugins.txt"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (run.report().loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(),
               "Tamberlo Plugin Scan Failure Report\r\n\r\n"
               "- Broken.vst3\r\n  Reason: Broken thing\r\n\r\n"
               "- Quiet.vst3\r\n  Reason: Failed to instantiate (Missing license, missing "
               "dependencies, or incompatible architecture).\r\n\r\n");

    // A fresh catalogue on the same folder shows what reached the disk, not what the first one
    // holds in memory.
    PluginCatalogue reread (run.temp / "appdata");
    reread.readKnownPluginList();
    EXPECT_EQ (reread.knownPluginList.getNumTypes(), 1);
    EXPECT_EQ (reread.knownPluginList.getBlacklistedFiles(), juce::StringArray (ids[1], ids[2]));
    EXPECT_TRUE (run.knownList().loadFileAsString().contains ("\r\n"));

    // The scan leaves a copy of the installed scanner in the application data folder, and its
    // contents must equal the original's.
    const auto copy = (run.temp / "appdata").getChildFile ("KVL Scanner");
    EXPECT_TRUE (copy.hasIdenticalContentTo (run.fake.scanner()));
}

TEST (SafePluginScanner, ACancelRecordsNothingOfTheRunningScansButKeepsTheList)
{
    ScanRun run;
    // An entry from before the scan, to show that cancelling does not lose what the list already
    // held.
    run.catalogue.knownPluginList.addType (FakeScanner::description ("Earlier", 9));

    juce::StringArray ids;
    // Each script leaves a marker file before it goes to sleep, so the test can tell that its
    // scanner is really running.
    for (int i = 0; i < 3; ++i)
        ids.add (run.fake
                     .plugin ("Slow" + juce::String (i) + ".vst3",
                              "touch '"
                                  + (run.temp / ("started" + juce::String (i))).getFullPathName()
                                  + "'\nexec sleep 60\n")
                     .getFullPathName());

    // Four workers for three plug-ins let all of them run at once. With fewer than three, a marker
    // would be held up behind a sleeping scan.
    run.start (ids, 4);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            return (run.temp / "started0").exists() && (run.temp / "started1").exists()
                   && (run.temp / "started2").exists();
        }));

    run.prompts->onCancel();
    ASSERT_TRUE (pumpUntil ([&] { return run.finished; }));

    EXPECT_EQ (run.prompts->events.size(), 2); // opened and closed, no notice
    EXPECT_FALSE (run.report().exists());
    ASSERT_TRUE (run.knownList().existsAsFile());

    PluginCatalogue reread (run.temp / "appdata");
    reread.readKnownPluginList();
    // The one type is the earlier entry. The stopped scanners must not be taken for crashes, or
    // the three plug-ins would be blocked for good by a cancel.
    EXPECT_EQ (reread.knownPluginList.getNumTypes(), 1);
    EXPECT_TRUE (reread.knownPluginList.getBlacklistedFiles().isEmpty());
}

TEST (SafePluginScanner, EndsWithTheRightNoticeWhenNothingFails)
{
    struct Case
    {
        const char* name;
        bool scannerInstalled;
        const char* notice;
    };

    // Both rows scan an empty list, so the difference comes from the scanner alone: without it the
    // scan must report a failure and not a success with 0 plug-ins. Only the start of each notice
    // is compared.
    const Case cases[] = {
        { "empty list", true, "info Scan Complete: Successfully scanned and updated 0 plugin(s)." },
        { "scanner missing beside the application", false,
          "warning Scan Failed: Could not prepare" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScanRun run;
        run.start ({}, 2, c.scannerInstalled ? juce::File() : run.temp / "no_scanner");
        ASSERT_TRUE (pumpUntil ([&] { return run.finished; }));
        ASSERT_EQ (run.prompts->events.size(), 3);
        EXPECT_TRUE (run.prompts->events[2].startsWith (c.notice)) << run.prompts->events[2];
        EXPECT_FALSE (run.report().exists());
    }
}
TEST (SafePluginScanner, AListThatCannotBeWrittenIsToldBeforeTheScansOwnNotice)
{
    ScanRun run;
    // A folder stands where the list goes: no write replaces it, not even as root.
    ASSERT_TRUE (run.knownList().getChildFile ("in the way").create().wasOk());

    run.start ({}, 2);
    ASSERT_TRUE (pumpUntil ([&] { return run.finished; }));

    // Open and close are followed by two notices here, the warning about the list and then the
    // usual result: a failed save does not replace the scan's own ending.
    ASSERT_EQ (run.prompts->events.size(), 4) << run.prompts->events.joinIntoString ("\n");
    EXPECT_TRUE (run.prompts->events[2].startsWith ("warning Plugin List Not Saved: "));
    EXPECT_TRUE (run.prompts->events[2].contains (run.knownList().getFullPathName()));
    EXPECT_TRUE (run.prompts->events[3].startsWith ("info Scan Complete"));
}

#ifdef TAMBERLO_TEST_PLUGINS_DIR
TEST (SafePluginScanner, ScansOurFourPluginsAndBlocksTheTwoThatFail)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    ScanRun run;
    const auto dir = juce::File (TAMBERLO_TEST_PLUGINS_DIR);
    juce::StringArray ids, failing;
    // The expected failures come from the same table as the ids, through its scans flag.
    for (const auto& bundle : ourBundles())
    {
        ids.add (dir.getChildFile (bundle.fileName).getFullPathName());
        if (! bundle.scans)
            failing.add (ids[ids.size() - 1]);
    }

    // Set by hand instead of through start(), which would use its own timeout and worker count.
    SafePluginScanner::Options o;
    o.prompts = run.prompts;
    o.installedScanner = juce::File (TAMBERLO_KVL_SCANNER);
    o.reportFolder = run.temp / "desktop";
    o.reportFolder.createDirectory();
    // Long enough for an instrumented scanner to load a good plug-in on a busy
    // machine; only the hanging one runs into it.
    o.timeoutMs = 10000;
    o.onFinished = [&run] { run.finished = true; };
    new SafePluginScanner (run.catalogue, ids, std::move (o));
    ASSERT_TRUE (pumpUntil ([&] { return run.finished; }));

    const auto& list = run.catalogue.knownPluginList;
    EXPECT_EQ (list.getNumTypes(), 2);
    // The plug-ins may fail in any order, so the blocked files are sorted before the comparison.
    // The expected array is not sorted, so ourBundles() has to give its failing entries in
    // ascending order.
    auto blocked = list.getBlacklistedFiles();
    blocked.sort (false);
    EXPECT_EQ (blocked, failing);

    const auto report = run.report().loadFileAsString();
    // Each entry is looked for on its own, as the order of entries in the report is not fixed
    // here.
    EXPECT_TRUE (report.contains ("- Tamberlo Test Abort.vst3\r\n  Reason: "
                                  + juce::String (ScanProtocol::reasonFailed)))
        << report;
    EXPECT_TRUE (report.contains ("- Tamberlo Test Hang.vst3\r\n  Reason: "
                                  + juce::String (ScanProtocol::reasonTimedOut)))
        << report;
    // Still here: the crash and the hang stayed in their child processes.
}
#endif
} // namespace
