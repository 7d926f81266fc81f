/*
 * Checks, on real files in temporary folders, how the reel library is located, remembered,
 * scanned, laid out on the shelf, renamed and sorted. Helpers build reel folders with fixed ages
 * and flatten a scan result or the saved layout into strings such as "A=0 C=1", so one comparison
 * covers both order and slots. A scan and shelf_layout.xml feed each other: the scan takes known
 * slots from the file, gives new reels free ones and writes the result back, which is why many
 * tests compare both. The table-driven tests run each case under a trace name, and the last test
 * repeats a folder change through the audio engine.
 */
#include "reels/ReelLibrary.h"

#include "engine/BrevoxaAudioProcessor.h"

#include "support/CutShortXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace ReelLibraryTests
{

namespace
{
// The child may hold several segments, as in "config/KVL/Tamberlo", because getChildFile takes a
// relative path. Nothing is created on disk.
juce::File operator/ (const juce::File& folder, const char* child)
{
    return folder.getChildFile (child);
}

constexpr juce::int64 hourMs = 3600 * 1000;
// Months count from 0 here, so this is noon on 1 January 2024, local time. It lies in the past, so
// a folder touched during a test run sorts after those stamped by makeReel with small hour
// offsets.
const juce::int64 baseTimeMs = juce::Time (2024, 0, 1, 12, 0).toMilliseconds();

/** A reel folder with a pointer file, last modified `hours` after the base time. */
juce::File makeReel (const juce::File& library, const juce::String& name, int hours)
{
    const auto folder = library.getChildFile (name);
    folder.createDirectory();
    folder.getChildFile (name + ".reel").replaceWithText ("KVL Tamberlo Session Pointer\r\n");
    // The stamp has to come last: writing the pointer file into the folder would set its
    // modification time to now and lose the chosen age.
    folder.setLastModificationTime (juce::Time (baseTimeMs + hours * hourMs));
    return folder;
}

// Keeps the array's order, so comparing the string checks the sorting as well as the slots.
juce::String slotsOf (const juce::Array<ShelfEntry>& entries)
{
    juce::StringArray parts;
    for (const auto& e : entries)
        parts.add (e.name + "=" + juce::String (e.shelfSlot));
    return parts.joinIntoString (" ");
}

juce::String layoutOf (const juce::File& library)
{
    const auto xml = juce::XmlDocument::parse (library.getChildFile ("shelf_layout.xml"));
    if (xml == nullptr)
        return "<none>";

    juce::StringArray parts;
    for (auto* reel : xml->getChildIterator())
        parts.add (reel->getStringAttribute ("name") + "=" + reel->getStringAttribute ("slot"));
    return parts.joinIntoString (" ");
}

juce::String namesOf (const juce::Array<ShelfEntry>& entries)
{
    juce::StringArray parts;
    for (const auto& e : entries)
        parts.add (e.name);
    return parts.joinIntoString (" ");
}
} // namespace

TEST (ReelLibrary, LocatesTheLibraryUnderTheFirstBaseTheSystemGives)
{
    TempFolder root;
    const auto music = root / "music", docs = root / "docs", home = root / "home",
               current = root / "current", appRoot = root / "config";

    struct Case
    {
        const char* name;
        LibraryBaseFolders bases;
        juce::File expectedAppData, expectedLibrary;
    };
    const auto reels = [] (const juce::File& f) { return f.getChildFile ("KVL/Tamberlo/Reels"); };
    // Each case empties the bases before the one it expects: without music, documents is used,
    // then home, then current. Only home gets an extra "Music" level. The last case leaves out the
    // app data base, and the app data folder then falls under music, as the parent of the library.
    const Case cases[] = {
        { "music",
          { music, docs, home, current, appRoot },
          appRoot / "KVL/Tamberlo",
          reels (music) },
        { "documents",
          { {}, docs, home, current, appRoot },
          appRoot / "KVL/Tamberlo",
          reels (docs) },
        { "home",
          { {}, {}, home, current, appRoot },
          appRoot / "KVL/Tamberlo",
          reels (home / "Music") },
        { "current", { {}, {}, {}, current, appRoot }, appRoot / "KVL/Tamberlo", reels (current) },
        { "no app data", { music, {}, {}, {}, {} }, music / "KVL/Tamberlo", reels (music) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folders = locateReelLibrary (c.bases);
        EXPECT_EQ (folders.appData, c.expectedAppData);
        EXPECT_EQ (folders.library, c.expectedLibrary);
        // The test creates none of these folders itself, so their existence shows that locating
        // also creates them.
        EXPECT_TRUE (folders.appData.isDirectory());
        EXPECT_TRUE (folders.library.isDirectory());
    }
}

TEST (ReelLibrary, LibraryPathFileChoosesAnExistingFolderOnly)
{
    TempFolder root;
    const LibraryBaseFolders bases{ root / "music", {}, {}, {}, root / "config" };
    const auto appData = root / "config/KVL/Tamberlo";
    const auto defaultLibrary = root / "music/KVL/Tamberlo/Reels";
    const auto chosen = root / "chosen";
    chosen.createDirectory();
    (root / "a file").replaceWithText ("x");

    struct Case
    {
        const char* name;
        juce::String content; // empty: no file
        juce::File expected;
    };
    // White space around the path is tolerated, but whatever does not then name an existing folder
    // falls back to the default. "chosen" does exist under the root, yet as a relative path it is
    // refused, and two lines are not cut down to the first.
    const Case cases[] = {
        { "no file", {}, defaultLibrary },
        { "path", chosen.getFullPathName(), chosen },
        { "path with line end and spaces", "  " + chosen.getFullPathName() + "\r\n", chosen },
        { "missing folder", (root / "gone").getFullPathName(), defaultLibrary },
        { "a file", (root / "a file").getFullPathName(), defaultLibrary },
        { "relative path", "chosen", defaultLibrary },
        { "two lines", chosen.getFullPathName() + "\n" + chosen.getFullPathName(), defaultLibrary },
        { "garbage", juce::String::fromUTF8 ("\x01\xc3\xbf<?xml \t"), defaultLibrary },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto pathFile = appData.getChildFile ("library_path.txt");
        // Clears what the previous case wrote, since all cases share one app data folder.
        pathFile.deleteFile();
        if (c.content.isNotEmpty())
        {
            appData.createDirectory();
            // The null line ending keeps the content as given. The default would turn the "\n" of
            // the two-line case into "\r\n", and the comparison with the original content below
            // would fail.
            pathFile.replaceWithText (c.content, false, false, nullptr);
        }

        const auto folders = locateReelLibrary (bases);
        EXPECT_EQ (folders.library, c.expected);
        EXPECT_TRUE (folders.library.isDirectory());
        // Reading never rewrites the file.
        const auto expectedContent = c.content.isNotEmpty() ? c.content : juce::String();
        // A file that does not exist loads as an empty string, so this holds for the "no file"
        // case too.
        EXPECT_EQ (pathFile.loadFileAsString(), expectedContent);
    }
}

TEST (ReelLibrary, SetLibraryFolderRemembersAnExistingFolderOnly)
{
    TempFolder root;
    const LibraryBaseFolders bases{ root / "music", {}, {}, {}, root / "config" };
    auto location = locateReelLibrary (bases);
    const auto original = location.library;
    const auto pathFile = location.appData.getChildFile ("library_path.txt");

    // A refused folder must leave both the location in memory and the disk as they were, so both
    // are checked.
    EXPECT_TRUE (setReelLibraryFolder (location, root / "missing").failed());
    EXPECT_EQ (location.library, original);
    EXPECT_FALSE (pathFile.exists());

    const auto chosen = root / "chosen";
    chosen.createDirectory();
    ASSERT_TRUE (setReelLibraryFolder (location, chosen).wasOk());
    EXPECT_EQ (location.library, chosen);

    juce::MemoryBlock bytes;
    // Read as raw bytes because loadFileAsString would strip a byte order mark and so hide one.
    pathFile.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), chosen.getFullPathName()); // no BOM, no line end
    // Locating again from the same bases reads the saved path back, which shows that the choice
    // outlasts the location object.
    EXPECT_EQ (locateReelLibrary (bases).library, chosen);
    // The path file is the only file in the folder, so saving left no temporary file beside it.
    EXPECT_EQ (location.appData.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST (ReelLibrary, FailedReplacementReportsTheFileAndKeepsWhatWasThere)
{
    TempFolder root;
    // A folder in the file's place cannot be replaced, even by root.
    const auto target = root / "shelf_layout.xml";
    target.createDirectory();
    // The child matters: JUCE's deleteFile can remove an empty folder, but not one with something
    // in it.
    target.getChildFile ("inside").replaceWithText ("kept");

    const auto result = replaceFileWithContent (target, juce::MemoryBlock ("new", 3));
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (target.getFullPathName()));
    EXPECT_EQ (target.getChildFile ("inside").loadFileAsString(), "kept");
    EXPECT_EQ (root.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(),
               1); // no temporary file left behind

    const auto file = root / "library_path.txt";
    file.replaceWithText ("old");
    ASSERT_TRUE (replaceFileWithContent (file, juce::MemoryBlock ("new", 3)).wasOk());
    EXPECT_EQ (file.loadFileAsString(), "new");
    // The two are the blocked folder from above and the file just replaced.
    EXPECT_EQ (root.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(),
               2);
}

TEST (ReelLibrary, ScanListsOldestFirstAndKeepsSlotsAcrossRescans)
{
    TempFolder root;
    const auto library = root.get();

    EXPECT_TRUE (scanReelLibrary (library).isEmpty());
    EXPECT_FALSE ((root / "shelf_layout.xml").exists()); // no reel, no layout

    // Created out of age order, so the expected A, C, B can come only from the modification times.
    makeReel (library, "A", 1);
    makeReel (library, "B", 3);
    makeReel (library, "C", 2);
    makeReel (library, "Untitled", 0);
    makeReel (library, "Song (Recovered)", 0);
    makeReel (library, ".hidden", 0);
    // Differs from the left-out "Untitled" only in case and is listed, so that name is matched
    // exactly.
    makeReel (library, "untitled", 4);
    (root / "loose file.txt").replaceWithText ("not a reel");

    auto entries = scanReelLibrary (library);
    // With no layout yet, slots are handed out in list order: hours 1, 2, 3 and 4 give slots 0, 1,
    // 2 and 3. "Untitled", the recovered song, the hidden folder and the loose file take no slot.
    EXPECT_EQ (slotsOf (entries), "A=0 C=1 B=2 untitled=3");
    EXPECT_EQ (layoutOf (library), "A=0 C=1 B=2 untitled=3");
    EXPECT_EQ (entries[0].modificationTimeMs, baseTimeMs + hourMs);
    EXPECT_EQ (entries[0].folder, root / "A");

    const auto text = (root / "shelf_layout.xml").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("<REEL name=\"A\" slot=\"0\"/>"));

    // An unchanged library leaves the layout file alone.
    const juce::Time layoutTime (baseTimeMs);
    (root / "shelf_layout.xml").setLastModificationTime (layoutTime);
    EXPECT_EQ (slotsOf (scanReelLibrary (library)), "A=0 C=1 B=2 untitled=3");
    // The file was backdated before the scan, so any rewrite, even with the same content, would
    // show as a newer time.
    EXPECT_EQ ((root / "shelf_layout.xml").getLastModificationTime(), layoutTime);

    // A removed reel frees its slot; the two new ones take the lowest free slots, older first.
    (root / "C").deleteRecursively();
    // E is made before D but is an hour younger. Slots 0, 2 and 3 are in use, so D, the older,
    // gets 1 and E gets 4.
    makeReel (library, "E", 9);
    makeReel (library, "D", 8);
    EXPECT_EQ (slotsOf (scanReelLibrary (library)), "A=0 B=2 untitled=3 D=1 E=4");
    EXPECT_EQ (layoutOf (library), "A=0 B=2 untitled=3 D=1 E=4");

    // A layout that cannot be written is reported; the list is still right (the
    // folder in its place is listed like any other).
    (root / "shelf_layout.xml").deleteFile();
    (root / "shelf_layout.xml").createDirectory();
    (root / "shelf_layout.xml/blocker").replaceWithText ("x");
    auto layoutWrite = juce::Result::ok();
    // With a folder in place of the layout there are no slots to read, so all are dealt afresh and
    // B moves from 2 to 1. The blocking folder was touched just now, which puts it last with slot
    // 5. The optional second argument receives the outcome of the write.
    EXPECT_EQ (slotsOf (scanReelLibrary (library, &layoutWrite)),
               "A=0 B=1 untitled=2 D=3 E=4 shelf_layout.xml=5");
    EXPECT_TRUE (layoutWrite.getErrorMessage().contains ("shelf_layout.xml"));
}

TEST (ReelLibrary, ScanLeavesOutADemoReelWhoseInstallIsUnfinished)
{
    TempFolder root;
    const auto library = root.get();
    makeReel (library, "A", 1);
    const auto demo = makeReel (library, "Demo", 2);
    ASSERT_TRUE ((demo / ".installing").create().wasOk());
    // Settings are already there, so having content is not enough for a reel to count as
    // installed.
    ASSERT_TRUE ((demo / "settings.xml").replaceWithText ("<PARAMETERS numTracks=\"8\"/>"));

    EXPECT_EQ (namesOf (scanReelLibrary (library)), "A");

    // Once whole, it is listed.
    ASSERT_TRUE ((demo / ".installed_ok").create().wasOk());
    // The finished marker is created before the unfinished one is removed, so the folder is at no
    // point without a marker.
    ASSERT_TRUE ((demo / ".installing").deleteFile());
    EXPECT_EQ (namesOf (scanReelLibrary (library)), "A Demo");
}

TEST (ReelLibrary, ScanTakesSlotsFromTheLayoutFile)
{
    struct Case
    {
        const char* name;
        juce::String layout;
        // Compared with both the returned list and the file after the scan.
        const char* expected;
    };
    // The framework's parser recurses per level: this many levels overflow its stack.
    std::string deep = "<LAYOUT>";
    // Each level names A with slot 2 and is never closed. Since A is expected in slot 0, the test
    // would notice if part of this text were used.
    for (int i = 0; i < 40000; ++i)
        deep += "<REEL name='A' slot='2'>";

    // N has no entry in these layouts and takes the lowest slot no listed reel holds. In the
    // second case A defaults to 0, C shares 0 and B's later entry gives 5, so N gets 1. In the
    // fourth, 'a' matches no folder and holds nothing, so A takes 0 and N, after 1 and 2, takes 3.
    // An unreadable layout counts as none, and slots follow age.
    std::vector<Case> cases = {
        { "gap is filled",
          "<LAYOUT><REEL name='A' slot='0'/><REEL name='B' slot='1'/><REEL name='C' "
          "slot='3'/></LAYOUT>",
          "A=0 B=1 C=3 N=2" },
        { "missing slot is 0, shared slots stay, later entry wins, any tag",
          "<LAYOUT><REEL name='A'/><X name='B' slot='7'/><REEL name='C' slot='0'/>"
          "<REEL name='B' slot='5'/></LAYOUT>",
          "A=0 B=5 C=0 N=1" },
        { "negative slot clamps to 0",
          "<LAYOUT><REEL name='A' slot='-4'/><REEL name='B' slot='1'/><REEL name='C' "
          "slot='2'/></LAYOUT>",
          "A=0 B=1 C=2 N=3" },
        { "names match case exactly",
          "<LAYOUT><REEL name='a' slot='0'/><REEL name='B' slot='1'/><REEL name='C' "
          "slot='2'/></LAYOUT>",
          "A=0 B=1 C=2 N=3" },
        { "corrupt file", "<LAYOUT><REEL name='A' slot=", "A=0 B=1 C=2 N=3" },
        { "binary file", "\x01\x02\xff\xfe", "A=0 B=1 C=2 N=3" },
        { "nested 40,000 deep, like none", deep.c_str(), "A=0 B=1 C=2 N=3" },
    };

    // The layout puts B before A, the reverse of their ages. Were a damaged form partly read, B
    // would keep slot 0 instead of the expected 1.
    for (const auto& form : CutShortXml::formsOf (
             "<LAYOUT version='1'><REEL name='B' slot='0'/><REEL name='A' slot='1'/></LAYOUT>"))
        cases.push_back ({ form.name, form.text, "A=0 B=1 C=2 N=3" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new folder per case, because the scan rewrites the layout and would pass its slots on
        // to the next case.
        TempFolder root;
        makeReel (root.get(), "A", 1);
        makeReel (root.get(), "B", 2);
        makeReel (root.get(), "C", 3);
        makeReel (root.get(), "N", 4);
        (root / "shelf_layout.xml").replaceWithText (c.layout);

        EXPECT_EQ (slotsOf (scanReelLibrary (root.get())), c.expected);
        EXPECT_EQ (layoutOf (root.get()), c.expected); // rewritten with the new reel
    }
}

TEST (ReelLibrary, RenameKeepsTheSlotPointerFileAndSaveSlots)
{
    TempFolder root;
    const auto library = root.get();
    makeReel (library, "Old", 1);
    makeReel (library, "Other", 2);
    (root / "Old/State_2").createDirectory();
    (root / "Old/State_2/settings.xml").replaceWithText ("<PARAMETERS/>");
    (root / "shelf_layout.xml").replaceWithText ("<LAYOUT><REEL name='Old' slot='5'/></LAYOUT>");

    // Only Old has a layout entry, with slot 5, far from any slot that dealing afresh to two reels
    // would give, so a kept slot cannot be mistaken for a new one.
    ASSERT_TRUE (renameReelFolder (library, "Old", "New Name").wasOk());
    EXPECT_FALSE ((root / "Old").exists());
    EXPECT_TRUE ((root / "New Name/New Name.reel").existsAsFile());
    EXPECT_FALSE ((root / "New Name/Old.reel").exists());
    EXPECT_EQ ((root / "New Name/State_2/settings.xml").loadFileAsString(), "<PARAMETERS/>");
    // Renaming the pointer file touched the folder, so it now lists last.
    EXPECT_EQ (layoutOf (library), "Other=0 New Name=5");
    EXPECT_EQ (slotsOf (scanReelLibrary (library)), "Other=0 New Name=5");
}

TEST (ReelLibrary, RenameRefusesBadNamesAndChangesNothing)
{
    TempFolder outer;
    // One level below the temporary folder, so that a name such as "../Escaped" would land in
    // outer, where the comparison sees it.
    const auto library = outer / "library";
    makeReel (library, "Song", 1);
    makeReel (library, "Taken", 2);
    makeReel (library, "Untitled", 3);
    (library / "shelf_layout.xml")
        .replaceWithText ("<LAYOUT><REEL name='Song' slot='4'/></LAYOUT>");

    struct Case
    {
        const char* name;
        juce::String oldName, newName;
        bool ok;
    };
    // Renaming to the same name counts as success. "LPT1.reel" is refused because Windows reserves
    // device names even with an extension, and "Song." because Windows drops a trailing dot. ".."
    // and "../library" both name existing folders, so those two cases show that the old name is
    // checked as well, not just looked up.
    const Case cases[] = {
        { "same name does nothing", "Song", "Song", true },
        { "empty", "Song", "", false },
        { "existing target", "Song", "Taken", false },
        { "missing source", "Nothing", "Fresh", false },
        { "untitled", "Song", "Untitled", false },
        { "recovered", "Song", "Song (Recovered)", false },
        { "parent as target", "Song", "../Escaped", false },
        { "separator", "Song", "a/b", false },
        { "device", "Song", "LPT1.reel", false },
        { "trailing dot", "Song", "Song.", false },
        { "parent as source", "..", "Stolen", false },
        { "path as source", "../library", "Stolen", false },
    };

    // Recursive, so it covers pointer files too. It compares paths and not contents, hence the
    // separate check of the layout text. One snapshot serves all cases because none may change
    // anything, not even the successful one.
    const auto before = outer.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = renameReelFolder (library, c.oldName, c.newName);
        EXPECT_EQ (result.wasOk(), c.ok);
        // The message must be empty exactly when the call succeeds, so each refusal gives a
        // reason.
        EXPECT_EQ (result.getErrorMessage().isEmpty(), c.ok);
        EXPECT_EQ (outer.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*"),
                   before);
        EXPECT_EQ ((library / "shelf_layout.xml").loadFileAsString(),
                   "<LAYOUT><REEL name='Song' slot='4'/></LAYOUT>");
    }
}

TEST (ReelLibrary, OrdersByNameIgnoringCaseAndByNewestFirst)
{
    juce::Array<ShelfEntry> entries;
    // The third value is the modification time and the fourth the slot. Times run 3, 1, 4, 2, 0,
    // so neither sorted order matches the order of adding.
    entries.add ({ "Beta", {}, 3, 0 });
    entries.add ({ "alpha", {}, 1, 1 });
    entries.add ({ "ALPHA 2", {}, 4, 2 });
    entries.add ({ "Al", {}, 2, 3 });
    entries.add ({ "_x", {}, 0, 4 }); // '_' sorts after the upper-case letters

    sortShelfByName (entries);
    // "_" lies between "Z" and "a" in ASCII, so comparing in upper case puts "_x" last, where
    // lower case would put it first. A name that is the start of another comes before it: "Al",
    // "alpha", "ALPHA 2".
    EXPECT_EQ (namesOf (entries), "Al alpha ALPHA 2 Beta _x");

    sortShelfNewestFirst (entries);
    // Sorts the same array again, now by times 4, 3, 2, 1, 0.
    EXPECT_EQ (namesOf (entries), "ALPHA 2 Beta Al alpha _x");
}

TEST (ReelLibrary, TheEngineFollowsAChangedLibraryFolder)
{
    TempFolder root;
    BrevoxaAudioProcessor engine (EngineFolders{ root / "appdata", root / "library" },
                                  EngineStartup{});
    (root / "other").createDirectory();

    // Taken before the change on purpose: the engine has to update the folder in place, since a
    // holder of this reference would otherwise go on seeing the old library.
    const auto& library = engine.getFolders().library; // as the tape room holds it
    ASSERT_TRUE (engine.setLibraryFolder (root / "other").wasOk());
    EXPECT_EQ (engine.getLibraryFolder(), root / "other");
    EXPECT_EQ (library, root / "other");
    // The engine saves the choice in the app data folder it was constructed with, as the full path
    // and nothing else.
    EXPECT_EQ ((root / "appdata/library_path.txt").loadFileAsString(),
               (root / "other").getFullPathName());
}
} // namespace ReelLibraryTests
