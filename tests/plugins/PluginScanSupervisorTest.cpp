/*
 * Covers the supervisor, which runs the scanner for a batch of plug-ins, and the protocol
 * functions that name plug-ins and read result blocks. Each fake plug-in is a shell snippet that
 * decides what the scanner prints and how it ends. Good types and blocked files go straight into
 * the KnownPluginList handed to the supervisor, while failures come back in the outcome as two
 * arrays, names and reasons, that share an index.
 */
#include "plugins/PluginScanSupervisor.h"
#include "FakeScanner.h"
#include "plugins/ScanProtocol.h"

#include <gtest/gtest.h>

namespace
{
TEST (PluginScanSupervisor, ReadsEachScannerAnswerIntoTheList)
{
    TempFolder temp;
    FakeScanner fake (temp / "fake");

    const auto a = FakeScanner::description ("Alpha", 1);
    const auto b1 = FakeScanner::description ("Beta", 2);
    const auto b2 = FakeScanner::description ("Beta Two", 3);
    const auto big = FakeScanner::description ("Big", 4);
    const auto exitOne = FakeScanner::description ("ExitOne", 5);
    const auto noisy = FakeScanner::description ("Noisy", 6);

    // A result over 64 KiB: more than the pipe holds while the child runs.
    const auto bigBlock = FakeScanner::block ({ big }).replace (
        "<SCAN_RESULT>", "<SCAN_RESULT><!--" + juce::String::repeatedString ("x", 100000) + "-->");

    struct Case
    {
        const char* name;
        juce::String snippet;
        const char* reason; // nullptr: no failure
        bool blocked;
        int typesAdded;
    };

    // The exit code outweighs the output: a readable block followed by exit 1 adds no type and
    // blocks the plug-in. An error line is reported without its "ERROR: " prefix and without the
    // CR LF, so the reason can be compared as plain text.
    const Case cases[] = {
        { "valid block", fake.printing ("valid", FakeScanner::block ({ a }), 0), nullptr, false,
          1 },
        { "two types", fake.printing ("two", FakeScanner::block ({ b1, b2 }), 0), nullptr, false,
          2 },
        { "exit 1 with a block", fake.printing ("exit1", FakeScanner::block ({ exitOne }), 1),
          ScanProtocol::reasonFailed, true, 0 },
        { "error line with CR LF",
          "printf 'ERROR: Plugin file does not exist: /x/y.vst3\\r\\n'\nexit 1\n",
          "Plugin file does not exist: /x/y.vst3", true, 0 },
        { "text before the marker",
          fake.printing ("noisy", "hello from a plug-in\n" + FakeScanner::block ({ noisy }), 0),
          nullptr, false, 1 },
        { "malformed XML", fake.printing ("bad", "<SCAN_RESULT><PLUGIN name=\"x\"", 0),
          ScanProtocol::reasonUnreadableResult, true, 0 },
        { "sleeper", "exec sleep 60\n", ScanProtocol::reasonTimedOut, true, 0 },
        { "killed by a signal", "kill -9 $$\n", ScanProtocol::reasonFailed, true, 0 },
        { "output over 64 KiB", fake.printing ("big", bigBlock, 0), nullptr, false, 1 },
    };

    juce::StringArray ids;
    // The file names come from the row names, "two types" becoming "two_types.vst3". Row names
    // must stay distinct, since failures are looked up by file name below.
    for (const auto& c : cases)
        ids.add (fake.plugin (juce::String (c.name).replace (" ", "_") + ".vst3", c.snippet)
                     .getFullPathName());

    juce::KnownPluginList list;
    // The limit has to be far below the sleeper's 60 seconds, yet long enough for the other
    // scripts to finish, or they would fail as timed out too.
    PluginScanSupervisor supervisor (list, { fake.scanner(), 1500, 50, 4 });
    // The callback answers whether to cancel; a constant false lets the whole batch run to its
    // end.
    const auto outcome = supervisor.scan (ids, [] { return false; }, {});

    EXPECT_FALSE (outcome.cancelled);
    EXPECT_EQ (supervisor.getProcessedCount(), (int) std::size (cases));

    int typesExpected = 0;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto name = ScanProtocol::displayName (ids[(int) i]);
        // Looked up by name because the order of the failures need not be that of the table. The
        // index found here is then used on failureReasons, and -1 means the plug-in did not fail.
        const auto at = outcome.failedNames.indexOf (name);

        if (c.reason == nullptr)
            EXPECT_EQ (at, -1);
        else if (at >= 0)
            EXPECT_EQ (outcome.failureReasons[at], juce::String (c.reason));
        else
            ADD_FAILURE() << "no failure recorded";

        EXPECT_EQ (list.getBlacklistedFiles().contains (ids[(int) i]), c.blocked);
        typesExpected += c.typesAdded;
    }

    // The rows add up to 1 + 2 + 1 + 1 = 5 types: valid block, two types, text before the marker
    // and output over 64 KiB.
    EXPECT_EQ (list.getNumTypes(), typesExpected);
    EXPECT_EQ (outcome.failedNames.size(), outcome.failureReasons.size());
    // ExitOne is left out, since its block was thrown away with the failed exit.
    for (const auto& d : { a, b1, b2, noisy, big })
        EXPECT_NE (list.getTypeForFile (d.fileOrIdentifier), nullptr) << d.name;
}

// A scanner that is not there says nothing about the plug-ins, so each gets a reason but none is
// blocked. PluginLoadCheck differs here: its "missing scanner" row does put the plug-in on its
// list.
TEST (PluginScanSupervisor, AMissingScannerFailsEachPluginWithoutBlockingIt)
{
    TempFolder temp;
    juce::KnownPluginList list;
    PluginScanSupervisor supervisor (list, { temp / "no_scanner", 1000, 50, 2 });
    const auto outcome =
        supervisor.scan ({ "/a/One.vst3", "/b/Two.vst3" }, [] { return false; }, {});

    EXPECT_EQ (outcome.failureReasons, juce::StringArray (ScanProtocol::reasonScannerMissing,
                                                          ScanProtocol::reasonScannerMissing));
    EXPECT_TRUE (list.getBlacklistedFiles().isEmpty());
    EXPECT_EQ (supervisor.getProcessedCount(), 2);
}

TEST (ScanProtocol, NamesPluginsAsTheReportShowsThem)
{
    struct Case
    {
        const char* id;
        const char* name;
    };

    // An AudioUnit id with three comma-separated parts shows the second, then the third in
    // brackets. Without them, what follows the prefix is kept whole, slash included, and the
    // prefix matches in any case. Backslashes end a folder name on any platform, so a Windows path
    // is cut correctly on Linux as well.
    const Case cases[] = {
        { "AudioUnit:Effects/aufx,Dly1,Acme", "Dly1 (Acme)" },
        { "audiounit:Synths/x", "Synths/x" },
        { "C:\\Plugins\\My Synth.vst3", "My Synth.vst3" },
        { "/usr/lib/vst3/Echo.vst3", "Echo.vst3" },
        { "Plain.vst3", "Plain.vst3" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ScanProtocol::displayName (c.id), juce::String (c.name)) << c.id;
}
TEST (ScanProtocol, TheScannersBlockReadsAsOneDocumentAndFromItsMarker)
{
    const auto a = FakeScanner::description ("One", 1);
    const auto b = FakeScanner::description ("Two", 2);
    // What kvl_scanner prints: a declaration, then the block.
    const auto printed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         + ScanProtocol::makeResultBlock ({ a, b }) + "\n";

    // The declaration is already in the printed text, so makeResultBlock must not add its own; a
    // second one would stop this from being a single document.
    const auto whole = juce::parseXML (printed);
    ASSERT_NE (whole, nullptr);
    EXPECT_TRUE (whole->hasTagName ("SCAN_RESULT"));
    EXPECT_EQ (whole->getNumChildElements(), 2);

    // The noise stands even before the declaration, so reading has to start at the block's marker
    // and not at the top of the output.
    const auto fromMarker = ScanProtocol::parseResultBlock ("noise\n" + printed);
    ASSERT_NE (fromMarker, nullptr);
    const auto types = ScanProtocol::descriptionsIn (*fromMarker);
    ASSERT_EQ (types.size(), 2);
    // isDuplicateOf compares the file and the ids, not the name, and the fixed indices also
    // require the order to be kept.
    EXPECT_TRUE (types[0].isDuplicateOf (a));
    EXPECT_TRUE (types[1].isDuplicateOf (b));
}
} // namespace
