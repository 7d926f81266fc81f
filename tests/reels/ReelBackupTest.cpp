/*
 * Checks that a reel folder can be zipped into a backup archive and that an archive can be
 * imported as a new reel. Python's zipfile reads what the backup wrote and makes most of the
 * archives for the import, so the two directions are not tested only against each other. Each test
 * builds its files in a TempFolder, makes the call and compares names, times and bytes. The tests
 * of refusals take a snapshot of the tree before and after the call, and the two must be equal.
 */
#include "reels/ReelBackup.h"

#include "reels/ReelFiles.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/** Runs a Python script with `python3` and returns what it printed; zipfile
    is the independent reader and writer the archives are held against. */
juce::String runPython (const juce::String& script, const juce::StringArray& arguments)
{
    // With -c the script itself is the program, so sys.argv[1] is the first of `arguments`.
    juce::StringArray command{ "/usr/bin/python3", "-c", script };
    command.addArray (arguments);
    juce::ChildProcess python;

    // Standard error is collected with the output, so a Python traceback ends up in the returned
    // text and shows in the comparison that fails.
    if (! python.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "python3 did not start";

    // trim drops the newline that print adds at the end. A script that prints nothing gives an
    // empty string, which a caller can take as success.
    return python.readAllProcessOutput().trim();
}

// Takes the month as 1 to 12, the way zipfile prints it, while juce::Time counts from 0: March is
// 3 here and 2 there. The last argument asks for local time, because a zip entry's basic time
// field is a wall-clock time without a zone.
juce::Time localTime (int year, int month, int day, int hours, int minutes, int seconds)
{
    return juce::Time (year, month - 1, day, hours, minutes, seconds, 0, true);
}

// A failed ASSERT returns from this function alone: the calling test records the failure and goes
// on.
void writeFile (const juce::File& file, const juce::String& text, juce::Time modified)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // The nullptr leaves line endings as they are, so the file holds exactly the bytes of `text`
    // and can be compared with them later.
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    // Set last, since writing the text gives the file the current time.
    ASSERT_TRUE (file.setLastModificationTime (modified));
}

/** Every file and folder under `root` with its size, time and bytes: two
    equal snapshots mean nothing was written, moved or left behind. */
std::map<juce::String, juce::String> snapshot (const juce::File& root)
{
    // The map sorts by relative path, so the order in which the disk lists its files does not
    // matter, and snapshots of two different folders can be compared. Folders are entered without
    // their time, because that changes when a file inside them is made and removed again.
    std::map<juce::String, juce::String> tree;

    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                              juce::File::FollowSymlinks::no))
        tree[f.getRelativePathFrom (root)] =
            f.isDirectory() ? juce::String ("folder")
                            : juce::String (f.getSize()) + " "
                                  + juce::String (f.getLastModificationTime().toMilliseconds())
                                  + " " + f.loadFileAsString();

    return tree;
}

/** A reel folder with its own files, two slot folders, an export folder, a
    hidden file and an empty folder (which gets no entry). Even seconds: zip
    keeps times to two seconds. */
void makeReel (const juce::File& folder, const juce::String& name)
{
    const auto t = localTime (2024, 3, 9, 14, 30, 10);
    writeFile (folder.getChildFile (name + ".reel"), ReelFiles::pointerText, t);
    writeFile (folder.getChildFile ("settings.xml"), "<PARAMETERS/>", t);
    writeFile (folder.getChildFile ("track_1.wav"), juce::String::repeatedString ("a", 5000), t);
    // This file and the one in Recovery have times of their own, so a backup that gave one stamp
    // to all its entries would be noticed. 23:59:58 is the last even second of the year.
    writeFile (folder.getChildFile (".notes"), "hidden", localTime (2023, 12, 31, 23, 59, 58));
    writeFile (folder.getChildFile ("Recovery/settings.xml"), "<PARAMETERS r='1'/>",
               localTime (2024, 3, 9, 14, 31, 2));
    writeFile (folder.getChildFile ("State_2/track_1.wav"), "state two", t);
    writeFile (folder.getChildFile ("Bounces/mix.wav"), "mix", t);
    ASSERT_TRUE (folder.getChildFile ("Stems_" + name).createDirectory().wasOk());
}

// Prints one line per entry: name, method, time, and whether its bytes equal
// the file of that name under the folder; then zipfile's own CRC check.
constexpr const char* describeArchive = R"(
import sys, zipfile, os
archive, folder = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    for i in z.infolist():
        with open(os.path.join(folder, i.filename), 'rb') as f:
            same = f.read() == z.read(i)
        print(i.filename, i.compress_type, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time, same)
    print('bad:', z.testzip())
)";
} // namespace

TEST (ReelBackup, ZipsEveryFileOfTheReelStoredWithItsRelativeNameAndTime)
{
    TempFolder temp;
    const auto library = temp / "library";
    makeReel (library.getChildFile ("Song"), "Song");
    const auto target = temp / "Song backup.reel";
    // Starts outside the range 0 to 1, so the 1.0 expected below can only come from the call.
    double progress = -1.0;

    const auto result = ReelBackup::zipReelFolder (library, "Song", target, progress);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (progress, 1.0);
    EXPECT_TRUE (ReelBackup::isReelBackupArchive (target));

    auto lines = juce::StringArray::fromLines (
        runPython (describeArchive,
                   { target.getFullPathName(), library.getChildFile ("Song").getFullPathName() }));
    // The sort is case-sensitive: the dot comes first, then capitals, then small letters, which is
    // why "State_2" stands before "bad:" and "settings.xml". The expected list is written in that
    // order, so the order of entries in the archive is left open.
    lines.sort (false);

    // Method 0 is stored.
    const juce::StringArray expected{ ".notes 0 2023-12-31 23:59:58 True",
                                      "Bounces/mix.wav 0 2024-03-09 14:30:10 True",
                                      "Recovery/settings.xml 0 2024-03-09 14:31:02 True",
                                      "Song.reel 0 2024-03-09 14:30:10 True",
                                      "State_2/track_1.wav 0 2024-03-09 14:30:10 True",
                                      "bad: None",
                                      "settings.xml 0 2024-03-09 14:30:10 True",
                                      "track_1.wav 0 2024-03-09 14:30:10 True" };
    // Comparing the whole list also shows entries that should not be there, such as one for the
    // empty Stems_Song folder.
    EXPECT_EQ (lines.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST (ReelBackup, ProgressFollowsTheBytesWritten)
{
    // One track among small files: a bar that moved per entry would jump a
    // tenth for each small file and crawl through the track.
    TempFolder temp;
    const auto folder = temp / "library/Song";
    const auto t = juce::Time::getCurrentTime();
    // 1 << 20 is 1048576 bytes against nine files of one byte each, so measured in bytes the track
    // is nearly the whole backup, while measured in entries it is one of ten.
    writeFile (folder.getChildFile ("track_1.wav"), juce::String::repeatedString ("t", 1 << 20), t);

    for (int i = 0; i < 9; ++i)
        writeFile (folder.getChildFile ("small_" + juce::String (i)), "s", t);

    double progress = 0.0;
    std::vector<double> seen{ 0.0 };
    const auto result =
        ReelBackup::zipReelFolder (temp / "library", "Song", temp / "Song.reel", progress,
                                   [&]
                                   {
                                       // Each poll records the progress reached so far, and
                                       // returning false lets the backup go on.
                                       seen.push_back (progress);
                                       return false;
                                   });

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (progress, 1.0);
    double largestStep = 0.0;

    for (size_t i = 1; i < seen.size(); ++i)
    {
        EXPECT_GE (seen[i], seen[i - 1]);
        largestStep = std::max (largestStep, seen[i] - seen[i - 1]);
    }

    // Five hundredths of the 1048585 bytes are about 52429, so the track has to be written in
    // smaller pieces than that, with a poll between them. The count of readings makes sure that
    // the largest step was not taken from a handful of polls.
    EXPECT_GT (seen.size(), 50u);
    EXPECT_LT (largestStep, 0.05);
}

TEST (ReelBackup, RefusedBackupsSayWhyAndLeaveNothing)
{
    TempFolder temp;
    const auto library = temp / "library";
    makeReel (library.getChildFile ("Song"), "Song");
    // The last case aims at this file. Its old time and its text are part of the snapshot, so
    // replacing it, or even touching it, would be seen.
    writeFile (temp / "earlier.reel", "an earlier backup", localTime (2020, 1, 1, 0, 0, 0));

    struct Case
    {
        const char* name;
        const char* reel;
        juce::String target;
        int stopAtPoll; // 0: never asked to stop
        const char* reason;
    };

    // Targets are taken below the temporary folder. The name "../library/Song" leads to a reel
    // folder that does exist, so that refusal has to come from the name itself and not from a
    // missing folder.
    const Case cases[] = {
        { "inside the reel folder", "Song", "library/Song/Song.zip", 0, "inside the reel" },
        { "inside a slot folder", "Song", "library/Song/Recovery/x.reel", 0, "inside the reel" },
        { "no such reel", "Gone", "gone.reel", 0, "there is no reel folder" },
        { "a name that is a path", "../library/Song", "up.reel", 0,
          "cannot be used as a reel name" },
        { "target folder missing", "Song", "nowhere/x.reel", 0, "its folder does not exist" },
        { "stopped at once", "Song", "stopped.reel", 1, "stopped" },
        { "stopped midway over an earlier file", "Song", "earlier.reel", 4, "stopped" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken anew for each case, so a file left behind by one case is not reported again by
        // those after it.
        const auto before = snapshot (temp.get());
        int polls = 0;
        double progress = 0.0;

        // With stopAtPoll 0 the condition ends before polls is raised, and the backup is never
        // told to stop. With 4, the first three polls answer false and the fourth and later ones
        // true, so the stop comes after work has begun.
        const auto result =
            ReelBackup::zipReelFolder (library, c.reel, temp / c.target, progress,
                                       [&] { return c.stopAtPoll > 0 && ++polls >= c.stopAtPoll; });

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        // Besides the reason, the message must carry the full path of the target.
        EXPECT_TRUE (result.getErrorMessage().contains ((temp / c.target).getFullPathName()))
            << result.getErrorMessage();
        EXPECT_EQ (snapshot (temp.get()), before);
    }
}

TEST (ReelBackup, ABackupImportsAsTheSameReelUnderItsNewName)
{
    TempFolder temp;
    const auto library = temp / "library";
    makeReel (library.getChildFile ("Song"), "Song");
    // The archive's file name without its extension becomes the name of the imported reel, so this
    // backup of "Song" must come back as "Shared Song".
    const auto target = temp / "Shared Song.reel";
    double progress = 0.0;
    ASSERT_TRUE (ReelBackup::zipReelFolder (library, "Song", target, progress).wasOk());

    juce::String problem;
    const auto name = ReelBackup::importReelBackupZip (library, target, &problem);

    ASSERT_EQ (name, "Shared Song") << problem;
    EXPECT_TRUE (problem.isEmpty());
    // The snapshot of the original serves as the expected result, so sizes, times and bytes of the
    // imported files are compared at once. The edits below are the only differences allowed.
    auto expected = snapshot (library.getChildFile ("Song"));
    // The pointer opens the reel it sits in, not the original.
    expected["Shared Song.reel"] = expected["Song.reel"];
    // The pointer was copied to its new key first, with its time and text, and only then is the
    // old key dropped.
    expected.erase ("Song.reel");
    // Empty folders travel in no backup.
    expected.erase ("Stems_Song");
    EXPECT_EQ (snapshot (library.getChildFile ("Shared Song")), expected);
}

TEST (ReelBackup, ForcedZip64RecordsAreReadByZipfileAndTheImport)
{
    TempFolder temp;
    const auto archive = temp / "Wide.reel";
    // force_zip64 makes zipfile write the 64-bit size records for entries of a few bytes, so
    // reading them can be tested without a file of 4 GiB.
    const auto written = runPython (R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for name, data in [('settings.xml', b'<PARAMETERS/>'), ('State_2/track_1.wav', b'w' * 70000)]:
        with z.open(zipfile.ZipInfo(name, (2024, 5, 6, 7, 8, 10)), 'w', force_zip64=True) as f:
            f.write(data)
with zipfile.ZipFile(sys.argv[1]) as z:
    raw = open(sys.argv[1], 'rb').read()
    # The local headers carry the ZIP64 extra field (header id 1, 16 bytes).
    print(raw.count(b'\x01\x00\x10\x00'), z.testzip(), len(z.read('State_2/track_1.wav')))
)",
                                    { archive.getFullPathName() });
    // Two local headers with the extra field, no entry with a bad CRC, and 70000 bytes read back.
    // This settles that the archive is of the intended kind before the import is judged by it.
    ASSERT_EQ (written, "2 None 70000");

    const auto library = temp / "library";
    ASSERT_TRUE (library.createDirectory().wasOk());
    EXPECT_TRUE (ReelBackup::isReelBackupArchive (archive));
    juce::String problem;

    ASSERT_EQ (ReelBackup::importReelBackupZip (library, archive, &problem), "Wide") << problem;
    const auto track = library.getChildFile ("Wide/State_2/track_1.wav");
    EXPECT_EQ (track.loadFileAsString(), juce::String::repeatedString ("w", 70000));
    EXPECT_EQ (track.getLastModificationTime(), localTime (2024, 5, 6, 7, 8, 10));
    EXPECT_EQ (library.getChildFile ("Wide/settings.xml").loadFileAsString(), "<PARAMETERS/>");
}

// The extension does not decide: pointer.reel and one.reel share theirs and must get opposite
// answers.
TEST (ReelBackup, TellsBackupsFromPointerFiles)
{
    TempFolder temp;
    writeFile (temp / "pointer.reel", ReelFiles::pointerText, juce::Time::getCurrentTime());
    // The output is not looked at, but empty.zip is made first, so the check that one.reel is a
    // backup also shows that the script got past both archives.
    runPython (R"(
import sys, zipfile
zipfile.ZipFile(sys.argv[1], 'w').close()
with zipfile.ZipFile(sys.argv[2], 'w') as z:
    z.writestr('settings.xml', '<PARAMETERS/>')
)",
               { (temp / "empty.zip").getFullPathName(), (temp / "one.reel").getFullPathName() });

    EXPECT_FALSE (ReelBackup::isReelBackupArchive (temp / "pointer.reel"));
    EXPECT_FALSE (ReelBackup::isReelBackupArchive (temp / "empty.zip"));
    EXPECT_FALSE (ReelBackup::isReelBackupArchive (temp / "missing.reel"));
    // A path that exists but is a folder must get a plain no, as the missing file above does.
    EXPECT_FALSE (ReelBackup::isReelBackupArchive (temp.get()));
    EXPECT_TRUE (ReelBackup::isReelBackupArchive (temp / "one.reel"));
}

namespace
{
/** Python that writes the case's archive to `a`; `root` is the temporary
    tree, for names that aim outside the library. */
constexpr const char* archivePrelude = R"(
import sys, zipfile, struct
root = sys.argv[1]
def files(*entries, method=zipfile.ZIP_STORED):
    with zipfile.ZipFile(a, 'w', method) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, (2022, 2, 3, 4, 5, 6))
            info.compress_type = method
            z.writestr(info, data)
)";

// One row of the import test: the archive to make, the library as it stands before the import, and
// the result to expect.
struct ImportCase
{
    const char* name;
    // The new reel's name is derived from this, so rows with the same entries can still expect
    // different folders.
    const char* archiveName;
    const char* makeArchive; // Python, after archivePrelude
    // Each becomes a folder in the library before the import, and so a name that is already taken.
    juce::StringArray existingReels;
    juce::int64 freeBytes; // what the library's disk is said to have free
    const char* expectedName;
    juce::StringArray expectedFiles; // below the new folder, sorted
    const char* problem;             // part of the problem text when refused
};
} // namespace

TEST (ReelBackup, ImportsIntoANewFolderOrRefusesLeavingNothing)
{
    // 1 << 40 bytes is 1 TiB, far more than these small archives need, so rows using it cannot
    // fail for lack of space. The cast comes before the shift because a 32-bit int could not hold
    // the result.
    constexpr juce::int64 plenty = (juce::int64) 1 << 40;
    // In the first row Song and Song (2) are taken, so the reel becomes Song (3) and its pointer
    // Song (3).reel. In the quoted one-line scripts four backslashes reach Python as two, which is
    // one in the entry's name. The row on free space holds 600 + 400 = 1000 bytes against 999, one
    // too many. In the last row "a" is a file by the time "a/e" needs it to be a folder, so the
    // import fails with four entries before it, and none of them may remain.
    const ImportCase cases[] = {
        { "taken names count up",
          "Song.reel",
          "files(('settings.xml', 'x'), ('Song.reel', 'p'), ('State_2/track_1.wav', 'w'))",
          { "Song", "Song (2)" },
          plenty,
          "Song (3)",
          { "Song (3).reel", "State_2", "State_2/track_1.wav", "settings.xml" },
          "" },
        { "taken names ignore case",
          "song.zip",
          "files(('settings.xml', 'x'))",
          { "Song" },
          plenty,
          "song (2)",
          { "settings.xml" },
          "" },
        { "the base name ends at the last dot",
          "take.1.zip",
          "files(('settings.xml', 'x'))",
          {},
          plenty,
          "take.1",
          { "settings.xml" },
          "" },
        { "a reserved name imports as Imported Tape",
          "Untitled.reel",
          "files(('settings.xml', 'x'))",
          { "Imported Tape" },
          plenty,
          "Imported Tape (2)",
          { "settings.xml" },
          "" },
        { "a recovered name imports as Imported Tape",
          "Mix (Recovered).zip",
          "files(('settings.xml', 'x'))",
          {},
          plenty,
          "Imported Tape",
          { "settings.xml" },
          "" },
        { "no base name imports as Imported Tape",
          ".reel",
          "files(('settings.xml', 'x'))",
          {},
          plenty,
          "Imported Tape",
          { "settings.xml" },
          "" },
        { "Windows separators become folders",
          "Win.reel",
          "files(('Recovery\\\\settings.xml', 'x'), ('.hidden', 'h'))",
          {},
          plenty,
          "Win",
          { ".hidden", "Recovery", "Recovery/settings.xml" },
          "" },
        { "empty and dot parts are dropped",
          "Dots.reel",
          "files(('./', ''), ('./settings.xml', 'x'), ('a//b.txt', 'b'))",
          {},
          plenty,
          "Dots",
          { "a", "a/b.txt", "settings.xml" },
          "" },
        { "a pointer file",
          "Song.reel",
          "open(a, 'w').write('KVL Tamberlo Session Pointer\\r\\n')",
          {},
          plenty,
          "",
          {},
          "not a backup archive" },
        { "an empty zip",
          "Empty.zip",
          "zipfile.ZipFile(a, 'w').close()",
          {},
          plenty,
          "",
          {},
          "holds no entries" },
        { "a parent step",
          "Evil.reel",
          "files(('settings.xml', 'x'), ('../escaped.txt', 'e'))",
          {},
          plenty,
          "",
          {},
          "\"../escaped.txt\" cannot be imported: it climbs out" },
        { "a parent step deeper down",
          "Evil.reel",
          "files(('a/../../escaped.txt', 'e'))",
          {},
          plenty,
          "",
          {},
          "climbs out" },
        { "a backslash parent step",
          "Evil.reel",
          "files(('..\\\\escaped.txt', 'e'))",
          {},
          plenty,
          "",
          {},
          "climbs out" },
        { "an absolute name",
          "Evil.reel",
          "files((root + '/escaped.txt', 'e'))",
          {},
          plenty,
          "",
          {},
          "absolute path" },
        { "a drive name",
          "Evil.reel",
          "files(('C:\\\\escaped.txt', 'e'))",
          {},
          plenty,
          "",
          {},
          "absolute path" },
        { "a symbolic link",
          "Evil.reel",
          R"(
with zipfile.ZipFile(a, 'w') as z:
    z.writestr('settings.xml', 'x')
    link = zipfile.ZipInfo('link')
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, '..')
)",
          {},
          plenty,
          "",
          {},
          "\"link\" cannot be imported: it is a symbolic link" },
        { "a size that lies",
          "Liar.reel",
          R"(
files(('settings.xml', 'x'), ('big.wav', b'b' * 100000), method=zipfile.ZIP_DEFLATED)
raw = bytearray(open(a, 'rb').read())
local, central = raw.index(b'big.wav') - 30, raw.rindex(b'big.wav') - 46
assert raw[local:local + 4] == b'PK\x03\x04' and raw[central:central + 4] == b'PK\x01\x02'
# big.wav declares 10 bytes for its 100000, in its local and central headers.
struct.pack_into('<I', raw, local + 22, 10)
struct.pack_into('<I', raw, central + 24, 10)
open(a, 'wb').write(raw)
)",
          {},
          plenty,
          "",
          {},
          "\"big.wav\" cannot be imported" },
        { "larger than the free space",
          "Big.reel",
          "files(('settings.xml', 'x' * 600), ('track_1.wav', 'w' * 400))",
          {},
          999,
          "",
          {},
          "more than the" },
        { "a fifth entry that fails",
          "Fifth.reel",
          "files(('a', '1'), ('b', '2'), ('c', '3'), ('d', '4'), ('a/e', '5'))",
          {},
          plenty,
          "",
          {},
          "\"a/e\" cannot be imported" },
    };

    // Each case has a library and an archive of its own in one temporary tree,
    // and one Python run makes every archive.
    TempFolder temp;
    // One script grows for all rows. The prelude defines root and files, and each row then adds
    // its own lines.
    auto script = juce::String (archivePrelude);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto caseFolder = temp / ("case " + juce::String (i));
        const auto library = caseFolder.getChildFile ("library");
        ASSERT_TRUE (library.createDirectory().wasOk());
        ASSERT_TRUE (caseFolder.getChildFile ("archives").createDirectory().wasOk());

        // Each settings.xml holds the name of its reel, so an import that wrote into a taken
        // folder would change a file that the snapshots compare.
        for (const auto& reel : c.existingReels)
            writeFile (library.getChildFile (reel).getChildFile ("settings.xml"), reel,
                       juce::Time::getCurrentTime());

        // files looks up the global `a` when it is called, so the path has to be assigned before
        // the row's own code runs. Without a new value the row would overwrite the archive of the
        // row before.
        script << "\na = root + '/case " << (int) i << "/archives/" << c.archiveName << "'\n"
               << c.makeArchive << "\n";
    }

    // These scripts print nothing when they succeed. A traceback, or an assert that fails in the
    // script, gives text and ends the test here, since the archives after that point would not
    // exist.
    ASSERT_EQ (runPython (script, { temp.get().getFullPathName() }), "");

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto caseFolder = temp / ("case " + juce::String (i));
        const auto library = caseFolder.getChildFile ("library");
        const auto archive = caseFolder.getChildFile ("archives").getChildFile (c.archiveName);
        // Covers the entire temporary tree, not just the library, so an entry that escaped to a
        // parent folder or to root would show up, and so would a change to an archive.
        const auto before = snapshot (temp.get());
        juce::String problem;

        // The last argument answers for the disk: it checks that the question is about the library
        // and returns the row's number, so a full disk can be tested on a machine with plenty of
        // room.
        const auto name = ReelBackup::importReelBackupZip (library, archive, &problem,
                                                           [&] (const juce::File& disk)
                                                           {
                                                               EXPECT_EQ (disk, library);
                                                               return c.freeBytes;
                                                           });

        EXPECT_EQ (name, c.expectedName);
        EXPECT_TRUE (problem.contains (c.problem)) << problem;
        auto after = snapshot (temp.get());

        // A returned name means that the import went through. Its folder is checked here and then
        // taken out of the second snapshot, so that the comparison at the end fits both outcomes.
        if (name.isNotEmpty())
        {
            EXPECT_TRUE (problem.isEmpty()) << problem;
            const auto folder = library.getChildFile (name);
            juce::StringArray files;

            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
                files.add (f.getRelativePathFrom (folder));

            // The disk lists files in no fixed order, so they are sorted the way the rows are
            // written, capitals before small letters.
            files.sort (false);
            EXPECT_EQ (files.joinIntoString ("|"), c.expectedFiles.joinIntoString ("|"));

            // Everything else stays as it was.
            for (auto it = after.begin(); it != after.end();)
            {
                const auto path = temp / it->first;
                // isAChildOf is false for the folder itself, hence the separate comparison. erase
                // returns the entry after the one it removed, which is why the loop's header has
                // no step of its own.
                it = path == folder || path.isAChildOf (folder) ? after.erase (it) : std::next (it);
            }
        }

        // After a refusal nothing was taken out of `after`, so this compares the whole tree and
        // finds a half-made folder as well.
        EXPECT_EQ (after, before);
    }
}

TEST (ReelBackup, ImportedFilesTakeTheArchivesTimes)
{
    TempFolder temp;
    const auto archive = temp / "Timed.reel";
    // The entry "Recovery/" gives the folder a time of its own in the archive. With the file's
    // entry alone, the folder would be implied by a path and have no time to take.
    runPython (juce::String (archivePrelude) + "a = root + '/Timed.reel'\n"
                   + "files(('Recovery/', ''), ('Recovery/settings.xml', 'x'))",
               { temp.get().getFullPathName() });
    const auto library = temp / "library";
    ASSERT_TRUE (library.createDirectory().wasOk());

    // The problem text and the free-space callback are left out here, so the call runs with its
    // defaults for both.
    ASSERT_EQ (ReelBackup::importReelBackupZip (library, archive), "Timed");

    const auto stamp = localTime (2022, 2, 3, 4, 5, 6);
    EXPECT_EQ (library.getChildFile ("Timed/Recovery/settings.xml").getLastModificationTime(),
               stamp);
    // Creating a file changes the time of the folder around it, so the folder's stamp lasts only
    // if it is set after its files are written.
    EXPECT_EQ (library.getChildFile ("Timed/Recovery").getLastModificationTime(), stamp);
}

TEST (ReelBackup, ImportsArchivesOfTheFrameworksZipBuilder)
{
    // Backups made before libzip came from the framework's builder, on
    // Windows with backslashes in their names.
    TempFolder temp;
    // On the minute: the builder stores seconds where zip keeps half seconds.
    const auto stamp = localTime (2021, 6, 7, 8, 9, 0);
    juce::ZipFile::Builder builder;
    const auto add = [&] (const juce::String& name, const juce::String& text, int level)
    {
        // The builder owns the stream and reads it only in writeToStream. The `true` makes the
        // stream keep its own copy of the bytes, because the temporary MemoryBlock is gone once
        // this statement ends.
        builder.addEntry (new juce::MemoryInputStream (
                              juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true),
                          level, name, stamp);
    };
    add ("Old.reel", ReelFiles::pointerText, 0);
    add ("settings.xml", "<PARAMETERS/>", 0);
    // Level 9 compresses this entry while the two above are stored, so the import has to unpack
    // both kinds from one archive. The doubled backslash is a single one in the entry's name.
    add ("Recovery\\settings.xml", juce::String::repeatedString ("r", 3000), 9);
    const auto archive = temp / "Old Song.zip";
    {
        // The inner block closes the stream, which writes out what it still buffers, before the
        // import opens the file.
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    const auto library = temp / "library";
    ASSERT_TRUE (library.createDirectory().wasOk());
    juce::String problem;

    ASSERT_EQ (ReelBackup::importReelBackupZip (library, archive, &problem), "Old Song") << problem;

    const auto folder = library.getChildFile ("Old Song");
    // The pointer was stored as Old.reel and the archive is called Old Song.zip, so the file must
    // take the new reel's name and leave none under the old one.
    EXPECT_EQ (folder.getChildFile ("Old Song.reel").loadFileAsString(), ReelFiles::pointerText);
    EXPECT_FALSE (folder.getChildFile ("Old.reel").exists());
    EXPECT_EQ (folder.getChildFile ("Recovery/settings.xml").loadFileAsString(),
               juce::String::repeatedString ("r", 3000));
    EXPECT_EQ (folder.getChildFile ("settings.xml").getLastModificationTime(), stamp);
}
