/*
 * Tests how the plug-in catalogue keeps its settings and known list on disk, searches folders for
 * plug-ins, and tells which ones are blocked. Each test builds its files in a temporary folder and
 * hands the catalogue a data folder there. The search rules are held against JUCE's own VST3
 * search as well as against written-out results. One test changes the folders while another thread
 * searches, since the catalogue has to allow both at once.
 */
#include "plugins/PluginCatalogue.h"
#include "plugins/BlockedPluginsFile.h"
#include "support/CutShortXml.h"
#include "support/ScopedHome.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Saving must merge into what the file holds. The attribute counts show it: a missing or
// unparseable file gives just the two folder attributes, while a file with one other setting gives
// three. In the second case customFolder1 is already there and is replaced, so it adds nothing to
// the count. The root tag is kept when the old file parses, and is SETTINGS otherwise.
TEST (PluginCatalogue, SavingTheCustomFoldersKeepsTheOtherSettings)
{
    struct Case
    {
        const char* name;
        const char* before; // nullptr: no file
        const char* tag;
        int attributes;
    };

    const Case cases[] = {
        { "no file", nullptr, "SETTINGS", 2 },
        { "other attributes", "<SETTINGS enable3rdPartyPlugins=\"1\" customFolder1=\"/old\"/>",
          "SETTINGS", 3 },
        { "another root tag", "<PREFS momentaryTransport=\"1\"/>", "PREFS", 3 },
        { "unparseable", "not xml", "SETTINGS", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        const auto appData = temp / "appdata";
        const auto file = appData.getChildFile (PluginCatalogue::settingsFileName);
        // With no earlier file the data folder does not exist either, so the save has to succeed
        // without the test creating it.
        if (c.before != nullptr)
        {
            appData.createDirectory();
            file.replaceWithText (c.before);
        }

        PluginCatalogue catalogue (appData);
        catalogue.setCustomFolder (1, "/home/me/My Plugins");
        catalogue.saveCustomPluginFolders();

        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml")) << text;
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), juce::String (c.tag));
        EXPECT_EQ (xml->getNumAttributes(), c.attributes);
        EXPECT_EQ (xml->getStringAttribute ("customFolder1"), "/home/me/My Plugins");
        // Folder 2 was never set, yet its attribute is written all the same.
        EXPECT_TRUE (xml->hasAttribute ("customFolder2"));

        PluginCatalogue reread (appData);
        // Reads from the parsed element instead of the file, so this checks that the saved
        // attributes are enough to restore the folder.
        reread.readCustomPluginFolders (*xml);
        EXPECT_EQ (reread.getCustomFolder (1), catalogue.getCustomFolder (1));
    }
}

TEST (PluginCatalogue, ReadsOnlyWholeFiles)
{
    TempFolder temp;
    const auto appData = temp / "appdata";
    appData.createDirectory();
    const auto settings = appData.getChildFile (PluginCatalogue::settingsFileName);
    const auto known = appData.getChildFile (PluginCatalogue::knownListFileName);

    juce::PluginDescription synth;
    synth.name = "Synth";
    synth.pluginFormatName = "VST3";
    synth.fileOrIdentifier = "/plugins/Synth.vst3";
    synth.uniqueId = 7;
    juce::KnownPluginList list;
    list.addType (synth);
    const auto wholeList = list.createXml()->toString();
    const juce::String wholeSettings = "<SETTINGS useCustomFoldersOnly=\"1\"/>\r\n";

    // The first entry's text stays empty because the loop takes the whole texts for index 0. The
    // cut forms follow from index 1.
    std::vector<CutShortXml::Form> cases = { { "whole", {} } };
    for (const auto& form : CutShortXml::formsOf (wholeSettings))
        cases.push_back (form);

    // Paired with the settings forms by position: cases[1] goes with listForms[0]. This needs
    // formsOf to give as many forms, in the same order, for both texts.
    const auto listForms = CutShortXml::formsOf (wholeList);

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        const auto whole = i == 0;
        ASSERT_TRUE (settings.replaceWithText (whole ? wholeSettings : cases[i].text));
        ASSERT_TRUE (known.replaceWithText (whole ? wholeList : listForms[i - 1].text));

        PluginCatalogue catalogue (appData);
        catalogue.readUseCustomFoldersOnly();
        catalogue.readKnownPluginList();
        // A cut file must count for nothing: the flag stays false and the list empty, even if the
        // part that is left holds usable data.
        EXPECT_EQ (catalogue.useCustomFoldersOnly.load(), whole);
        EXPECT_EQ (catalogue.knownPluginList.getNumTypes(), whole ? 1 : 0);
    }
}

TEST (PluginCatalogue, FindsEachPluginFileOnceAndSkipsMissingFolders)
{
    TempFolder temp;
    const auto bundle = temp / "custom/Synth.vst3";
    // Creating the library also creates its parent folders, which makes Synth.vst3 a directory, as
    // a real bundle is.
    bundle.getChildFile ("Contents/x86_64-linux/Synth.so").create();

    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format, so it is not deleted here.
    formats.addFormat (new juce::VST3PluginFormat());

    PluginCatalogue catalogue (temp / "appdata");
    catalogue.setCustomFolder (1, (temp / "custom").getFullPathName());
    // Both slots name the same folder, so the bundle can be reached twice but must be listed once.
    catalogue.setCustomFolder (2, (temp / "custom").getFullPathName());
    // The result may also hold plug-ins installed on the machine, so the test counts its one path
    // and leaves the list's size alone.
    const auto withBoth = catalogue.findAllPluginFiles (formats);
    EXPECT_EQ (std::count (withBoth.begin(), withBoth.end(), bundle.getFullPathName()), 1)
        << withBoth.joinIntoString ("\n");
    for (const auto& f : withBoth)
        EXPECT_FALSE (f.containsIgnoreCase (".vst3/")) << f;

    catalogue.setCustomFolder (1, (temp / "missing").getFullPathName());
    // An empty string clears the slot. Now neither slot leads to the bundle: one folder is missing
    // and the other is unset.
    catalogue.setCustomFolder (2, {});
    EXPECT_FALSE (catalogue.findAllPluginFiles (formats).contains (bundle.getFullPathName()));
}

TEST (PluginCatalogue, FindsBundlesByTheFrameworksRules)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> files;                         // under the searched folder
        std::vector<std::pair<const char*, const char*>> links; // link, target under temp
        const char* expected;                                   // sorted, relative
        // The searched folder: a custom folder, or the user's own ~/.vst3, a
        // default location whose name ends in ".vst3" itself.
        bool inHomeVst3 = false;
    };

    // A path such as "A.vst3/x" makes A.vst3 a folder, while "B.VST3" alone is a plain file; both
    // kinds count. In the dots case the folder "..." is skipped and F.vst3 is not found, but
    // ".vst3" itself is listed as a bundle. For the extensions, "G.vst3.txt" ends in .txt, "vst3"
    // has no extension, and "H.vst3x" has another one, so nothing is expected.
    const Case cases[] = {
        { "a bundle is not entered",
          { "A.vst3/Contents/x86_64-linux/A.so", "A.vst3/Inner.vst3/x" },
          {},
          "A.vst3" },
        { "any case, and a plain file", { "B.VST3", "c.Vst3/x" }, {}, "B.VST3,c.Vst3" },
        { "nested and hidden folders are searched",
          { "deep/er/D.vst3/x", ".hidden/E.vst3/x" },
          {},
          ".hidden/E.vst3,deep/er/D.vst3" },
        { "names of dots only are skipped", { ".../F.vst3/x", ".vst3/x" }, {}, ".vst3" },
        { "only the last extension counts", { "G.vst3.txt", "vst3/x", "H.vst3x/x" }, {}, "" },
        { "a linked folder is searched",
          { "real/I.vst3/x" },
          { { "link", "custom/real" } },
          "link/I.vst3,real/I.vst3" },
        { "a linked bundle counts, a broken link does not",
          {},
          { { "J.vst3", "outside/J.vst3" }, { "K.vst3", "missing" } },
          "J.vst3" },
        { "bundles in the user's own folder $HOME/.vst3",
          { "L.vst3/Contents/x86_64-linux/L.so", "sub/M.vst3/x" },
          {},
          "L.vst3,sub/M.vst3",
          true },
    };

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        // Makes the temporary folder the home, so that "~/.vst3" is the folder built below and not
        // the real user's.
        const ScopedHome home (temp.get());
        const auto custom = temp / (c.inHomeVst3 ? ".vst3" : "custom");
        // Made explicitly because the linked bundle case has no files of its own, and its links
        // need a folder to stand in.
        custom.createDirectory();
        (temp / "outside/J.vst3/x").create();
        for (const auto* file : c.files)
            custom.getChildFile (file).create();
        // createSymbolicLink is called on the target and given the link's path. The target need
        // not exist, which is how "missing" yields a broken link.
        for (const auto& [link, target] : c.links)
            ASSERT_TRUE ((temp / target).createSymbolicLink (custom.getChildFile (link), false));

        // The framework's own search of the folder is the reference, order included.
        const auto prefix = custom.getFullPathName() + "/";
        // Repeats are dropped because the catalogue is to list each file once.
        juce::StringArray reference;
        for (const auto& f : juce::VST3PluginFormat().searchPathsForPlugins (
                 juce::FileSearchPath (custom.getFullPathName()), true, true))
            reference.addIfNotAlreadyThere (f);

        juce::StringArray found;
        // In the home case no custom folder is passed, so the bundles can be found only through
        // the default locations. The prefix filter then drops whatever other default locations
        // contribute.
        for (const auto& f : PluginCatalogue::findPluginFiles (
                 formats,
                 c.inHomeVst3 ? juce::StringArray() : juce::StringArray (custom.getFullPathName())))
            if (f.startsWith (prefix))
                found.add (f);

        // Compared before any sorting, so a difference in order alone fails the case.
        EXPECT_EQ (found, reference) << found.joinIntoString ("\n") << "\n--\n"
                                     << reference.joinIntoString ("\n");

        juce::StringArray relative;
        for (const auto& f : found)
            relative.add (f.fromFirstOccurrenceOf (prefix, false, false));
        // Case-sensitive sorting goes by character code, so "B.VST3" comes before "c.Vst3" as the
        // table expects. Only this copy is sorted; the order was checked above.
        relative.sort (false);
        EXPECT_EQ (relative.joinIntoString (","), juce::String (c.expected));
    }
}

TEST (PluginCatalogue, ASearchOnAnotherThreadReadsTheFoldersWhileTheyAreSet)
{
    TempFolder temp;
    const ScopedHome home (temp.get());
    const juce::StringArray bundles{ (temp / "one/A.vst3").getFullPathName(),
                                     (temp / "two/B.vst3").getFullPathName() };
    for (const auto& bundle : bundles)
        juce::File (bundle).getChildFile ("Contents/x86_64-linux/x.so").create();

    PluginCatalogue catalogue (temp / "appdata");
    std::atomic<bool> done{ false };
    // Written by the search thread alone and read here only after the join, so it needs no lock.
    juce::StringArray strays;

    std::thread search (
        [&]
        {
            juce::AudioPluginFormatManager formats;
            formats.addFormat (new juce::VST3PluginFormat());

            // Under the temporary folder only the two bundles may turn up. Any other path there
            // would mean the search had used a folder value that was never set. Files from
            // elsewhere on the machine are ignored.
            while (! done)
                for (const auto& file : catalogue.findAllPluginFiles (formats))
                    if (file.startsWith (temp.get().getFullPathName()) && ! bundles.contains (file))
                        strays.add (file);
        });

    // What the manager does on the message thread meanwhile.
    for (int i = 0; i < 400; ++i)
        catalogue.setCustomFolder (1, (temp / (i % 2 == 0 ? "one" : "two")).getFullPathName());

    // Must come before the join, or the search loop would never end.
    done = true;
    search.join();
    EXPECT_TRUE (strays.isEmpty()) << strays.joinIntoString ("\n");
}

TEST (PluginCatalogue, BlockedMeansBlockedByAScanOrByTheLoadCheck)
{
    TempFolder temp;
    PluginCatalogue catalogue (temp.get());
    catalogue.knownPluginList.addToBlacklist ("/x/Scanned.vst3");
    // Added after the catalogue was built, so isBlocked has to take notice of later entries in the
    // blocked file.
    BlockedPluginsFile (temp.get()).add ("Checked.vst3");

    EXPECT_TRUE (catalogue.isBlocked ("/x/Scanned.vst3"));
    // The load check's entry is a bare file name, so it blocks that name in whatever folder it
    // lies; the scan's entry above is a full path.
    EXPECT_TRUE (catalogue.isBlocked ("/y/Checked.vst3"));
    EXPECT_FALSE (catalogue.isBlocked ("/y/Fine.vst3"));
    // The whole name has to match: an entry that is merely the start of a longer name does not
    // block it.
    EXPECT_FALSE (catalogue.isBlocked ("/y/Checked.vst3x"));
    // A path ending in a slash has no file name to look up, and counts as blocked.
    EXPECT_TRUE (catalogue.isBlocked ("/y/"));
}
} // namespace
