/*
 * Checks which plug-in files count as unscanned, first with select() on hand-written path lists
 * and then with findUnscannedPluginFiles() on real files in a temporary folder. Both work from a
 * Snapshot, which the first test fills by hand and the second takes from a catalogue that it
 * changes afterwards. foundNames() joins the resulting entries into one string for the comparison.
 */
#include "plugins/UnscannedPluginFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::String foundNames (const std::vector<PluginManagerEntry>& entries)
{
    juce::StringArray out;
    for (const auto& e : entries)
        out.add (e.name);
    return out.joinIntoString (",");
}

TEST (UnscannedPluginFiles, KeepsOnlyFilesNeitherKnownNorBlocked)
{
    struct Case
    {
        const char* name;
        juce::StringArray files;
        // Its four parts are, in the order used below, the custom folders, the custom-only flag,
        // the known identifiers and the blocked paths.
        UnscannedPluginFiles::Snapshot snapshot;
        const char* found;
    };

    // A plain prefix test would not pass: /p/A.vst3x begins with /p/A.vst3 too, but without a '-'
    // after the path it leaves A unscanned.
    const Case cases[] = {
        { "exact known", { "/p/A.vst3", "/p/B.vst3" }, { {}, false, { "/p/A.vst3" }, {} }, "B" },
        { "known with a '-' suffix, any case",
          { "/p/A.vst3", "/p/Ab.vst3" },
          { {}, false, { "/P/a.VST3-1234" }, {} },
          "Ab" },
        { "a known id without the '-' is another file",
          { "/p/A.vst3" },
          { {}, false, { "/p/A.vst3x" }, {} },
          "A" },
        { "blocked", { "/p/A.vst3", "/p/B.vst3" }, { {}, false, {}, { "/p/B.vst3" } }, "A" },
        { "custom only without folders", { "/p/A.vst3" }, { {}, true, {}, {} }, "" },
        { "custom only compares folders, not text",
          { "/vst/A.vst3", "/vst-old/B.vst3", "/vst/sub/C.vst3" },
          { { "/vst" }, true, {}, {} },
          "A,C" },
        { "custom folders unrestricted",
          { "/vst-old/B.vst3" },
          { { "/vst" }, false, {}, {} },
          "B" },
        { "names without the last extension",
          { "/p/Synth.Pro.vst3", "/p/Synth" },
          { {}, false, {}, {} },
          "Synth.Pro,Synth" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto entries = UnscannedPluginFiles::select (c.files, c.snapshot);
        EXPECT_EQ (foundNames (entries), c.found);
        for (const auto& e : entries)
            EXPECT_TRUE (! e.isKnown && e.isSelected && e.isVisible
                         && e.manufacturer == "Unscanned");
    }
}

TEST (UnscannedPluginFiles, SearchesTheCustomFoldersOnDiskFromACopy)
{
    TempFolder temp;
    // Each .vst3 here is a folder with a file deep inside, as a bundle is on disk; create() makes
    // the parent folders too.
    for (const auto* path :
         { "mine/One.vst3", "mine/deep/Two.vst3", "mine-old/Three.vst3", "mine/Known.vst3" })
        (temp / path).getChildFile ("Contents/x86_64-linux/x.so").create();

    PluginCatalogue catalogue (temp / "appdata");
    catalogue.setCustomFolder (1, (temp / "mine").getFullPathName());
    catalogue.setCustomFolder (2, (temp / "mine-old").getFullPathName());
    catalogue.useCustomFoldersOnly = true;

    juce::PluginDescription knownOne;
    knownOne.fileOrIdentifier = (temp / "mine/Known.vst3").getFullPathName();
    knownOne.name = "Known";
    knownOne.pluginFormatName = "VST3";
    catalogue.knownPluginList.addType (knownOne);
    catalogue.knownPluginList.addToBlacklist ((temp / "mine-old/Three.vst3").getFullPathName());

    const auto snapshot = UnscannedPluginFiles::snapshot (catalogue);
    // The search sees the copy only.
    catalogue.setCustomFolder (1, {});
    // A search that read the live catalogue would lose One and Two with folder 1, or bring Known
    // back through the emptied list.
    catalogue.knownPluginList.clear();

    auto found = foundNames (UnscannedPluginFiles::findUnscannedPluginFiles (snapshot));
    // The order in which a disk search meets files is not fixed, so the names are sorted before
    // they are compared.
    juce::StringArray sorted;
    sorted.addTokens (found, ",", "");
    sorted.sort (false);
    EXPECT_EQ (sorted.joinIntoString (","), "One,Two");
}
} // namespace
