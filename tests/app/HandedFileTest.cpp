/*
 * Checks how the text handed to the application at its start becomes a reel, a backup archive or a
 * refusal with its reason, and when the file behind it may be deleted. Each test walks a table of
 * named rows and compares a HandedFile function's answer with the row's expectation. The first
 * test builds a small library and some outside folders on disk with the three helpers, because
 * there the answer depends on what exists. The address, relative path and deletion tests create no
 * files of their own and work on paths alone. No state is shared between tests.
 */
#include "app/HandedFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
void makeReelFolder (const juce::File& folder)
{
    folder.createDirectory();
    // It is settings.xml that makes a folder count as a reel's. The table below relies on this: a
    // folder without it, such as folder.reel, is refused even though its name ends like a
    // pointer's.
    folder.getChildFile ("settings.xml").replaceWithText ("<REEL/>");
}

void makePointer (const juce::File& file)
{
    // Only the plain folder is made here, with no settings.xml. A pointer therefore lies in a reel
    // folder only if makeReelFolder is also called for its parent, which keeps downloads and stray
    // from counting as reel folders.
    file.getParentDirectory().createDirectory();
    // The text names no reel, so the names expected below can only come from where the file lies
    // and what it is called.
    file.replaceWithText ("pointer");
}

void makeBackup (const juce::File& file)
{
    juce::ZipFile::Builder builder;
    // 7 is the length of the text without its terminating zero, so the archive entry holds exactly
    // the characters makeReelFolder writes.
    juce::MemoryBlock settings ("<REEL/>", 7);
    // The builder takes ownership of the stream and reads it only in writeToStream, hence the bare
    // new. Passing true gives the stream its own copy of the bytes. Level 0 stores the entry
    // uncompressed.
    builder.addEntry (new juce::MemoryInputStream (settings, true), 0, "Song/settings.xml",
                      juce::Time::getCurrentTime());
    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
}
} // namespace

// Covers the three kinds that can be opened and the refusals. The disk layout is built first, as
// the rows differ mainly in whether a path exists, whether its folder is a reel's and whether the
// library holds a reel of that name. The library holds just Song and My Song.
TEST (HandedFile, ResolvesWhatTheCommandLineHandsOver)
{
    TempFolder root;
    const auto library = root / "library";
    makeReelFolder (library.getChildFile ("Song"));
    makePointer (library.getChildFile ("Song/Song.reel"));
    // This folder is no reel's, so the pointer's own name has to lead to the library: Song.REEL
    // gives Song, whatever the case of the extension.
    makePointer (root / "downloads/Song.REEL");
    makeReelFolder (root / "elsewhere/Demo");
    makeReelFolder (root / "elsewhere/Song");
    makePointer (root / "elsewhere/Demo/Demo.reel");
    // File and folder names differ on purpose. The expected reel is Song, so inside a reel folder
    // the folder's name decides and not the pointer's, since the library has no Renamed.
    makePointer (root / "elsewhere/Song/Renamed.reel");
    makeReelFolder (library.getChildFile ("My Song"));
    // Neither its folder nor the library offers a reel for this one. It still resolves as a
    // pointer, but with an empty reel name and the missing audio notice instead of a problem text.
    makePointer (root / "stray/Lost.reel");
    makePointer (root / "audio.wav");
    (root / "folder.reel").createDirectory();
    makeBackup (root / "Backup.zip");

    const auto songPointer = library.getChildFile ("Song/Song.reel").getFullPathName();
    // As a file manager writes them: blanks escaped, a folder's with or without its last slash.
    const auto address = [] (const juce::File& f, const char* end = "")
    { return "file://" + f.getFullPathName().replace (" ", "%20") + end; };

    struct Case
    {
        const char* name;
        juce::String commandLine;
        HandedFile::Kind kind;
        juce::String reelName;
        bool notice;
        // Left empty, it demands that no problem is reported at all, not merely that its text is
        // unchecked.
        juce::String problem = {}; // a part of the notice for a path that names nothing
    };

    const Case cases[] = {
        { "plain path", songPointer, HandedFile::Kind::pointer, "Song", false },
        { "double quotes", "\"" + songPointer + "\"", HandedFile::Kind::pointer, "Song", false },
        { "single quotes and blanks", "'  " + songPointer + " '", HandedFile::Kind::pointer, "Song",
          false },
        { "file URL", juce::URL (juce::File (songPointer)).toString (false),
          HandedFile::Kind::pointer, "Song", false },
        { "upper-case extension names the library reel",
          (root / "downloads/Song.REEL").getFullPathName(), HandedFile::Kind::pointer, "Song",
          false },
        { "pointer in an outside reel folder whose name the library lacks",
          (root / "elsewhere/Demo/Demo.reel").getFullPathName(), HandedFile::Kind::none, "", false,
          (root / "elsewhere/Demo/Demo.reel").getFullPathName()
              + "' lies in a reel folder outside the library, which holds no reel of its name. "
                "To open it, copy the folder '"
              + (root / "elsewhere/Demo").getFullPathName() + "' into the library ('"
              + library.getFullPathName() + "')" },
        { "pointer in an outside reel folder names the library's reel of the folder's name",
          (root / "elsewhere/Song/Renamed.reel").getFullPathName(), HandedFile::Kind::pointer,
          "Song", false },
        { "file URL of a library reel's folder", address (library.getChildFile ("My Song")),
          HandedFile::Kind::folder, "My Song", false },
        { "file URL of a folder, with its last slash", address (library.getChildFile ("Song"), "/"),
          HandedFile::Kind::folder, "Song", false },
        { "file URL of a reel folder outside the library", address (root / "elsewhere/Song"),
          HandedFile::Kind::folder, "Song", false },
        { "file URL of nothing names the local path", address (root / "gone away.reel"),
          HandedFile::Kind::none, "", false,
          "'" + (root / "gone away.reel").getFullPathName() + "' does not exist" },
        { "pointer to neither", "\"" + (root / "stray/Lost.reel").getFullPathName() + "\"",
          HandedFile::Kind::pointer, "", true },
        { "a wav file", (root / "audio.wav").getFullPathName(), HandedFile::Kind::none, "", false,
          "audio.wav' is not a reel (.reel), a backup (.zip) or a reel folder" },
        { "a folder", (root / "folder.reel").getFullPathName(), HandedFile::Kind::none, "", false,
          "folder.reel' is a folder but not a reel's: it holds no settings.xml" },
        { "missing file", (root / "nothing.reel").getFullPathName(), HandedFile::Kind::none, "",
          false, "nothing.reel' does not exist" },
        { "a library reel's folder", library.getChildFile ("Song").getFullPathName(),
          HandedFile::Kind::folder, "Song", false },
        { "a reel folder outside the library names the library's reel of its name",
          "\"" + (root / "elsewhere/Song").getFullPathName() + "\"", HandedFile::Kind::folder,
          "Song", false },
        { "a reel folder outside the library whose name it lacks",
          (root / "elsewhere/Demo").getFullPathName(), HandedFile::Kind::none, "", false,
          "Demo' is a reel folder outside the library, which holds no reel of its name. To open "
          "it, copy the folder '"
              + (root / "elsewhere/Demo").getFullPathName() + "' into the library" },
        { "backup archive", (root / "Backup.zip").getFullPathName(), HandedFile::Kind::archive, "",
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto handed = HandedFile::resolve (c.commandLine, library);
        EXPECT_EQ (handed.kind, c.kind);
        EXPECT_EQ (handed.reelName, c.reelName);
        EXPECT_EQ (handed.needsMissingAudioNotice(), c.notice);
        EXPECT_TRUE (handed.problem.contains (c.problem)) << handed.problem;
        // The check above passes for any text when the row's part is empty, as every string
        // contains the empty one. This comparison closes that gap: a row without a problem fails
        // if one is reported.
        EXPECT_EQ (handed.problem.isEmpty(), c.problem.isEmpty());
        EXPECT_FALSE (handed.problem.contains ("Back it up")) << "the tape room backs up listed "
                                                                 "reels only";

        if (c.notice)
        {
            EXPECT_TRUE (handed.missingAudioMessage().contains ("'" + handed.file.getFullPathName()
                                                                + "' is a reel's pointer file"))
                << handed.missingAudioMessage();
        }
    }
}

// File addresses as RFC 8089 reads them: the scheme in any letter case, an
// empty or "localhost" authority or none, %-escapes decoded as UTF-8 (a '+'
// is a plus), query and fragment dropped; another host is refused with why.
TEST (HandedFile, ReadsFileAddressesAsTheFileSchemeDefinesThem)
{
    struct Case
    {
        const char* name;
        juce::String address;
        juce::String path;         // empty when refused
        juce::String problem = {}; // a part of the refusal
    };

    // Two rows show the limits of decoding. In a%25b the escape is decoded once, giving a%b, while
    // in 100%/x.reel the percent sign is not followed by two hex digits and so stays as it is.
    const Case cases[] = {
        { "empty authority", "file:///tmp/Song/Song.reel", "/tmp/Song/Song.reel" },
        { "localhost", "file://localhost/tmp/Song/Song.reel", "/tmp/Song/Song.reel" },
        { "localhost in capitals", "file://LOCALHOST/tmp/Song", "/tmp/Song" },
        { "upper-case scheme", "FILE:///tmp/Song/Song.reel", "/tmp/Song/Song.reel" },
        { "mixed-case scheme", "File://localhost/tmp/a.zip", "/tmp/a.zip" },
        { "no authority", "file:/tmp/Song", "/tmp/Song" },
        { "a folder's last slash", "file:///tmp/My%20Song/", "/tmp/My Song" },
        { "escapes", "file:///tmp/My%20Song/a%25b.reel", "/tmp/My Song/a%b.reel" },
        { "UTF-8 escapes", "file:///tmp/Gr%C3%BC%C3%9Fe", juce::String::fromUTF8 ("/tmp/Grüße") },
        { "a plus is a plus", "file:///tmp/A+B/A+B.reel", "/tmp/A+B/A+B.reel" },
        { "a lone percent stays", "file:///tmp/100%/x.reel", "/tmp/100%/x.reel" },
        { "fragment and query dropped", "file:///tmp/a.reel?x=1#top", "/tmp/a.reel" },
        { "quoted", "\"file://localhost/tmp/a.reel\"", "/tmp/a.reel" },
        { "another host",
          "file://studio.example/tmp/a.reel",
          {},
          "names a file on the computer 'studio.example'" },
        { "another host with a port",
          "file://studio:22/tmp/a.reel",
          {},
          "on the computer 'studio'" },
        { "no path", "file:tmp/a.reel", {}, "a file address holds a path from '/'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String problem;
        const auto file = HandedFile::fileOf (c.address, &problem);

        // An empty path marks a refused address: the file must then be a default File and the
        // reason must be set. Otherwise the reason must stay empty.
        if (c.path.isEmpty())
        {
            EXPECT_EQ (file, juce::File());
            EXPECT_TRUE (problem.contains (c.problem)) << problem;
            // resolve has to pass on the very same reason, so a refused address is not reported as
            // a missing local file.
            EXPECT_EQ (HandedFile::resolve (c.address, juce::File ("/tmp")).problem, problem)
                << "the notice says why";
        }
        else
        {
            EXPECT_EQ (file.getFullPathName(), c.path);
            EXPECT_TRUE (problem.isEmpty()) << problem;
        }

        // This holds for refused and quoted addresses too. For example, file:tmp/a.reel must not
        // be taken for a relative path and placed under /elsewhere.
        EXPECT_EQ (HandedFile::madeAbsolute (c.address, juce::File ("/elsewhere")), c.address)
            << "an address is handed on as it is";
    }
}

// A second start hands on a path of its own folder: the running app's folder
// is another.
TEST (HandedFile, ARelativePathIsMadeAbsoluteInTheStartsOwnFolder)
{
    const juce::File folder ("/home/someone/Reels");

    struct Case
    {
        const char* name;
        juce::String commandLine, handedOn;
    };

    // Quotes are dropped only where the path is rebuilt: the relative "My Song.reel" comes back
    // without them, while the quoted absolute path keeps its own. Empty text stays empty and does
    // not turn into the folder itself.
    const Case cases[] = {
        { "a reel folder's name", "Demo", "/home/someone/Reels/Demo" },
        { "a quoted pointer with a blank", "\"My Song.reel\"", "/home/someone/Reels/My Song.reel" },
        { "a path through the parent", "../Backups/Song.zip", "/home/someone/Backups/Song.zip" },
        { "an absolute path", "/tmp/Song.reel", "/tmp/Song.reel" },
        { "a quoted absolute path", "\"/tmp/My Song.reel\"", "\"/tmp/My Song.reel\"" },
        { "a file URL", "file:///tmp/My%20Song", "file:///tmp/My%20Song" },
        { "another address", "https://example.org/Song.zip", "https://example.org/Song.zip" },
        { "nothing", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (HandedFile::madeAbsolute (c.commandLine, folder), c.handedOn);
    }
}

// Deleting needs both conditions at once: the file was imported and it lies in the temp folder.
// The second row lacks the first condition, the last two lack the second.
TEST (HandedFile, DeletesOnlyAnImportedFileFromTheTempFolder)
{
    TempFolder root;
    // The temp folder is passed in as an argument, so the test can use one of its own in place of
    // the system's.
    const auto temp = root / "tmp";

    struct Case
    {
        const char* name;
        juce::File file;
        bool imported, deleted;
    };

    // The mytmp row guards against matching by text: its path contains tmp, yet it lies beside the
    // temp folder and not in it, so the file must be kept.
    const Case cases[] = {
        { "imported from the temp folder", temp.getChildFile ("Backup.zip"), true, true },
        { "pointer in the temp folder", temp.getChildFile ("Song.reel"), false, false },
        { "imported from a path with tmp in it", root / "mytmp/Backup.zip", true, false },
        { "imported from an Inbox", root / "Inbox/Backup.zip", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (HandedFile::mayDelete (c.file, temp, c.imported), c.deleted);
    }
}
