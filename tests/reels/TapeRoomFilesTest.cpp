/*
 * Runs TapeRoomFiles against real files in temporary folders. The helpers build small reels and a
 * zip archive, and the tests then check how a path resolves, which new names are refused, where a
 * backup goes and what a duplicate holds. Each test that writes files makes its own TempFolder, so
 * no test depends on what another left behind. The cases sit in tables, and each row's name goes
 * into the failure output.
 */
#include "reels/TapeRoomFiles.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace TapeRoomFilesTests
{

namespace
{
juce::File operator/ (const juce::File& folder, const char* child)
{
    return folder.getChildFile (child);
}

// A reel here is a folder holding a pointer named after it and a settings.xml: "Song" gives
// Song/Song.reel and Song/settings.xml.
juce::File makeReel (const juce::File& library, const juce::String& name)
{
    const auto folder = library.getChildFile (name);
    folder.createDirectory();
    // Every pointer in these tests holds this same line, so its text can't tell which reel is
    // meant; only its name or its folder can.
    folder.getChildFile (name + ".reel").replaceWithText ("KVL Tamberlo Session Pointer\r\n");
    folder.getChildFile ("settings.xml").replaceWithText ("<REEL/>");
    return folder;
}

/** A zip archive with one stored entry. */
void writeZip (const juce::File& file)
{
    juce::ZipFile::Builder builder;
    // The 7 bytes are the characters of "<REEL/>" without the terminating null.
    juce::MemoryBlock content ("<REEL/>", 7);
    // The builder takes ownership of the stream, and level 0 stores the entry uncompressed. The
    // stream keeps its own copy of the block.
    builder.addEntry (new juce::MemoryInputStream (content, true), 0, "settings.xml",
                      juce::Time::getCurrentTime());
    juce::FileOutputStream out (file);
    // A FileOutputStream opens an existing file at its end, so it must go back to the start and
    // truncate to replace the old content.
    out.setPosition (0);
    out.truncate();
    builder.writeToStream (out, nullptr);
}
} // namespace

TEST (TapeRoomFiles, ResolvesBackupsPointersAndReelFolders)
{
    TempFolder root;
    const auto library = root / "Library";
    library.createDirectory();
    makeReel (library, "Song");
    // Made beside the library, not in it, to tell outside reels from those in the library.
    const auto outside = makeReel (root.get(), "Outside");
    const auto elsewhere = root / "Elsewhere";
    elsewhere.createDirectory();

    // An archive with the pointers' extension: the kind must come from the content, not from the
    // name.
    writeZip (root / "Backup.reel");
    (root / "Empty.zip").create();
    (elsewhere / "Song.REEL").replaceWithText ("KVL Tamberlo Session Pointer\r\n");
    (elsewhere / "Gone.reel").replaceWithText ("KVL Tamberlo Session Pointer\r\n");
    (outside / "Renamed.reel").replaceWithText ("KVL Tamberlo Session Pointer\r\n");
    (elsewhere / "notes.txt").replaceWithText ("x");

    using Kind = TapeRoomFiles::Resolution::Kind;
    struct Case
    {
        const char* name;
        juce::File path;
        Kind kind;
        // Empty unless the kind is reel. A folder outside the library is named by its full path,
        // the other reels by their folder name.
        juce::String reel;
    };

    // Renamed.reel lies beside a settings.xml, so it yields its folder's name, "Outside", although
    // no reel is called Renamed. Gone.reel has neither a matching reel in the library nor settings
    // beside it.
    const Case cases[] = {
        { "backup archive", root / "Backup.reel", Kind::backup, {} },
        { "pointer into the library, capital extension", elsewhere / "Song.REEL", Kind::reel,
          "Song" },
        { "pointer in its own reel folder", outside / "Renamed.reel", Kind::reel, "Outside" },
        { "pointer to nothing", elsewhere / "Gone.reel", Kind::missingReel, {} },
        { "empty zip is a pointer to nothing", root / "Empty.zip", Kind::missingReel, {} },
        { "text file", elsewhere / "notes.txt", Kind::ignored, {} },
        { "missing file", root / "None.reel", Kind::ignored, {} },
        { "reel folder in the library", library.getChildFile ("Song"), Kind::reel, "Song" },
        { "reel folder outside", outside, Kind::reel, outside.getFullPathName() },
        { "folder without settings", elsewhere, Kind::ignored, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = TapeRoomFiles::resolve (library, c.path);
        EXPECT_EQ (r.kind, c.kind);
        EXPECT_EQ (r.reel, c.reel);
    }
}

TEST (TapeRoomFiles, NewNamesAreCheckedAgainstTheWholeLibraryIgnoringCase)
{
    TempFolder library;
    makeReel (library.get(), "My Tape");
    (library / "notes.txt").create();

    struct Case
    {
        const char* name;
        juce::String reel;
        bool ok;
        juce::String title;
    };

    // Plain files block a name as folders do: NOTES.TXT clashes with notes.txt. The empty name is
    // reported as taken, not as invalid.
    for (const auto& c :
         { Case{ "free", "Fresh", true, "" }, Case{ "other case", "my tape", false, "Name Taken" },
           Case{ "a file", "NOTES.TXT", false, "Name Taken" },
           Case{ "empty", "", false, "Name Taken" },
           Case{ "path", "../Escape", false, "Invalid Name" },
           Case{ "reserved", "Untitled", false, "Invalid Name" },
           Case{ "recovered", "Song (Recovered)", false, "Invalid Name" } })
    {
        SCOPED_TRACE (c.name);
        // Declared afresh for each case, so a title set by an earlier refusal can't satisfy a
        // later one.
        juce::String title;
        const auto r = TapeRoomFiles::checkNewReelName (library.get(), c.reel, title);
        EXPECT_EQ (r.wasOk(), c.ok);

        if (! c.ok)
        {
            EXPECT_EQ (title, c.title);
            EXPECT_FALSE (r.getErrorMessage().isEmpty());
        }
    }

    juce::String title;
    EXPECT_EQ (TapeRoomFiles::checkNewReelName (library.get(), "MY TAPE", title).getErrorMessage(),
               TapeRoomFiles::nameTakenMessage);
}

TEST (TapeRoomFiles, BackupFilesAlwaysEndInReel)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A missing extension is added and .zip is replaced, while .REEL already counts and keeps its
    // capitals. File comparison ignores case on Windows and macOS, so only a case-sensitive
    // platform such as Linux checks the capitals.
    EXPECT_EQ (TapeRoomFiles::backupTargetFor (home / "foo"), home / "foo.reel");
    EXPECT_EQ (TapeRoomFiles::backupTargetFor (home / "foo.zip"), home / "foo.reel");
    EXPECT_EQ (TapeRoomFiles::backupTargetFor (home / "foo.REEL"), home / "foo.REEL");
}

TEST (TapeRoomFiles, ADuplicateCopiesEverythingAndRenamesItsPointer)
{
    TempFolder library;
    const auto demo = makeReel (library.get(), "Demo");
    (demo / "State_2").createDirectory();
    (demo / "State_2/track_1.wav").replaceWithText ("audio");

    ASSERT_TRUE (TapeRoomFiles::duplicateReel (library.get(), demo, "Demo Copy").wasOk());

    const auto copy = library / "Demo Copy";
    EXPECT_TRUE ((copy / "settings.xml").existsAsFile());
    EXPECT_EQ ((copy / "State_2/track_1.wav").loadFileAsString(), "audio");
    EXPECT_TRUE ((copy / "Demo Copy.reel").existsAsFile());
    EXPECT_FALSE ((copy / "Demo.reel").exists());
    EXPECT_TRUE ((demo / "Demo.reel").existsAsFile());

    // A source that doesn't exist must fail without leaving an empty target folder behind.
    EXPECT_TRUE (
        TapeRoomFiles::duplicateReel (library.get(), library / "Missing", "Other").failed());
    EXPECT_FALSE ((library / "Other").exists());
}
} // namespace TapeRoomFilesTests
