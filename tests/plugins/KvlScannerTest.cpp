/*
 * Runs the real scanner program as a child process and checks what it prints and how it exits.
 * Both tests go through runScanner, which gathers the output and exit code of one run. The first
 * covers arguments answered by a single line. The second is compiled only when a folder of test
 * plug-ins is defined, and reads the scanner's output back through ScanProtocol.
 */
#include "plugins/ScanProcess.h"
#include "plugins/ScanProtocol.h"
#include "support/OurPlugins.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
struct Run
{
    juce::String out;
    int exitCode;
};

// Puts the scanner's path before the arguments and waits for the end. The checks are EXPECTs
// because an ASSERT cannot be used in a function that returns a value; so a Run comes back even
// after a failure. Error output is discarded and cannot disturb the exact comparison of the text.
Run runScanner (const juce::StringArray& args)
{
    ScanProcess p;
    juce::StringArray all{ TAMBERLO_KVL_SCANNER };
    all.addArray (args);
    EXPECT_TRUE (p.start (all, ScanProcess::ErrorOutput::discarded));
    EXPECT_EQ (p.waitForEnd (60000, 10, {}), ScanProcess::Ending::exited);
    return { p.getOutputText(), p.getExitCode() };
}

TEST (KvlScanner, AnswersWithOneErrorLineOrItsVersion)
{
    TempFolder temp;
    const auto text = temp / "notes.txt";
    text.replaceWithText ("not a plug-in");
    const auto junk = temp / "junk.vst3";
    // The extension sets the two files apart: notes.txt is refused as an unsupported format, while
    // junk.vst3 gets as far as a failed load.
    junk.replaceWithText ("not a plug-in either");
    // This folder is never created. The blank must reach the scanner inside one argument, as the
    // error line has to repeat the path whole.
    const auto blank = (temp / "with blank").getChildFile ("Missing Synth.vst3").getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::String out;
        bool fails;
    };

    const Case cases[] = {
        { "no argument", {}, "ERROR: No valid plugin path or identifier provided.\n", true },
        { "empty argument", { "" }, "ERROR: No valid plugin path or identifier provided.\n", true },
        { "missing file",
          { (temp / "gone.vst3").getFullPathName() },
          "ERROR: Plugin file does not exist: " + (temp / "gone.vst3").getFullPathName() + "\n",
          true },
        { "path with a blank",
          { blank },
          "ERROR: Plugin file does not exist: " + blank + "\n",
          true },
        { "not a plug-in file",
          { text.getFullPathName() },
          "ERROR: Unsupported format or architecture mismatch.\n",
          true },
        { "a .vst3 that does not load",
          { junk.getFullPathName() },
          "ERROR: Failed to load (Dependencies missing, license issue, or broken binary).\n",
          true },
        { "version", { "--version" }, "KVL Scanner 1.0.0\n", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = runScanner (c.args);
        EXPECT_EQ (r.out, c.out);
        // Only zero or non-zero matters here, not which code an error gives.
        EXPECT_EQ (r.exitCode != 0, c.fails);
    }
}

#ifdef TAMBERLO_TEST_PLUGINS_DIR
// Bundle names as the test plug-ins' build makes them.
juce::File testPlugin (const char* name)
{
    return juce::File (TAMBERLO_TEST_PLUGINS_DIR).getChildFile (name);
}

TEST (KvlScanner, PrintsOnlyTheResultBlockForOurPlugins)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    TempFolder temp;
    const auto instrument = testPlugin ("Tamberlo Test Sine.vst3");
    // A bundle keeps its name: its library inside is found by it.
    const auto blankCopy = (temp / "folder with blank").getChildFile (instrument.getFileName());
    // A bundle is a directory, so the whole tree is copied. The last case needs the copy, hence
    // the ASSERT.
    ASSERT_TRUE (instrument.copyDirectoryTo (blankCopy));

    struct Case
    {
        const char* name;
        juce::File plugin;
        bool isInstrument;
    };

    const Case cases[] = {
        { "instrument that prints while opening", instrument, true },
        { "latency effect", testPlugin ("Tamberlo Test Latency.vst3"), false },
        { "path with a blank", blankCopy, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = runScanner ({ c.plugin.getFullPathName() });
        EXPECT_EQ (r.exitCode, 0);
        // The block comes first: whatever the plug-in printed went elsewhere.
        EXPECT_TRUE (r.out.startsWith ("<?xml")) << r.out;
        const auto block = ScanProtocol::parseResultBlock (r.out);
        // Stops the test before the null pointer would be dereferenced below; the size check does
        // the same for types[0].
        ASSERT_NE (block, nullptr);
        EXPECT_TRUE (juce::parseXML (r.out) != nullptr);
        const auto types = ScanProtocol::descriptionsIn (*block);
        ASSERT_EQ (types.size(), 1);
        EXPECT_EQ (types[0].isInstrument, c.isInstrument);
    }

    // runScanner still expects the ending to be "exited" here, so a plug-in that aborts must
    // neither hang the scanner nor leave a result block behind in its output.
    const auto aborting =
        runScanner ({ testPlugin ("Tamberlo Test Abort.vst3").getFullPathName() });
    EXPECT_NE (aborting.exitCode, 0);
    EXPECT_FALSE (aborting.out.contains (ScanProtocol::resultMarker));
}
#endif
} // namespace
