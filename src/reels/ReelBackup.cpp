#include "ReelBackup.h"

#include "reels/ReelName.h"

#include <zip.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String libzipReason (zip_error_t* error)
{
    return juce::String::fromUTF8 (zip_error_strerror (error));
}

juce::String libzipReason (int code)
{
    zip_error_t error;
    zip_error_init_with_code (&error, code);
    const auto text = libzipReason (&error);
    zip_error_fini (&error);
    return text;
}

struct ArchiveCloser
{
    void operator() (zip_t* archive) const noexcept { zip_discard (archive); }
};

struct EntryCloser
{
    void operator() (zip_file_t* entry) const noexcept { zip_fclose (entry); }
};

using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryStream = std::unique_ptr<zip_file_t, EntryCloser>;

Archive openForReading (const juce::File& file, juce::String& reason)
{
    int code = 0;
    Archive archive (
        zip_open (file.getFullPathName().toRawUTF8(), ZIP_RDONLY | ZIP_CHECKCONS, &code));

    if (archive == nullptr)
        reason = libzipReason (code);

    return archive;
}

//==============================================================================
// Writing

/** What libzip's callbacks reach: the caller's progress value and stop test,
    and where each entry starts in the archive's bytes. */
struct WriteCallbacks
{
    double* progress = nullptr;
    const std::function<bool()>* shouldStop = nullptr;
    std::vector<double> entryStarts; // fraction of all bytes before each entry, then 1
};

void publishProgress (zip_t*, double fraction, void* state)
{
    auto& callbacks = *static_cast<WriteCallbacks*> (state);
    const auto& starts = callbacks.entryStarts;
    const auto entries = starts.size() - 1;

    // libzip gives each entry an equal share of the range; a reel is a few
    // large tracks among small files, so the bar follows the bytes instead.
    const auto scaled = juce::jlimit (0.0, (double) entries, fraction * (double) entries);
    const auto entry = juce::jmin ((size_t) scaled, entries - 1);
    const auto within = scaled - (double) entry;
    *callbacks.progress = starts[entry] + within * (starts[entry + 1] - starts[entry]);
}

int askToStop (zip_t*, void* state)
{
    const auto& stop = *static_cast<WriteCallbacks*> (state)->shouldStop;
    return stop != nullptr && stop() ? 1 : 0;
}

juce::Result backupFailure (const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail ("Could not write the backup " + target.getFullPathName() + ": "
                               + reason);
}

//==============================================================================
// Import

/** One archive entry as the import will write it. */
struct PlannedEntry
{
    zip_uint64_t index = 0;
    juce::String name;         // as the archive has it, for messages
    juce::String relativePath; // '/'-separated, below the new reel folder
    bool isFolder = false;
    zip_uint64_t size = 0;
    time_t modified = 0;
    bool hasTime = false;
};

bool isDriveName (const juce::String& path)
{
    return path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':';
}

/** Turns an entry's stored name into a path below the new folder, or says
    why it cannot be one. Backslashes count as separators (archives made on
    Windows use them), so "..\x" is caught like "../x"; empty and "." parts
    are dropped, as careful unzippers do. An empty path with `isFolder` set is
    the new folder itself. */
juce::Result relativePathOf (const juce::String& stored, juce::String& relativePath, bool& isFolder)
{
    const auto path = stored.replaceCharacter ('\\', '/');

    if (path.startsWithChar ('/') || isDriveName (path))
        return juce::Result::fail ("it names an absolute path");

    isFolder = path.endsWithChar ('/');
    juce::StringArray parts;

    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
    {
        if (part == "..")
            return juce::Result::fail ("it climbs out of its folder with \"..\"");

        for (auto p = part.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20 || *p == 0x7f)
                return juce::Result::fail ("its name holds a control character");

        if (part.isNotEmpty() && part != ".")
            parts.add (part);
    }

    if (parts.isEmpty() && ! isFolder)
        return juce::Result::fail ("it has no name");

    relativePath = parts.joinIntoString ("/");
    return juce::Result::ok();
}

bool isSymbolicLink (zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;

    if (zip_file_get_external_attributes (archive, index, 0, &system, &attributes) != 0)
        return false;

    // Unix archivers keep the st_mode in the high half of the attributes.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

juce::Result entryProblem (const juce::String& name, const juce::String& reason)
{
    return juce::Result::fail ("The entry " + quoted (name) + " cannot be imported: " + reason);
}

/** Checks every entry before anything is written: names that stay inside
    `folder`, no links, no encryption, known sizes. */
juce::Result planEntries (zip_t* archive, const juce::File& folder,
                          std::vector<PlannedEntry>& entries, zip_uint64_t& totalBytes)
{
    const auto count = zip_get_num_entries (archive, 0);
    entries.clear();
    entries.reserve ((size_t) juce::jmax ((zip_int64_t) 0, count));
    totalBytes = 0;

    for (zip_int64_t i = 0; i < count; ++i)
    {
        const auto index = (zip_uint64_t) i;
        zip_stat_t stat;
        zip_stat_init (&stat);

        if (zip_stat_index (archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0)
            return juce::Result::fail ("The archive's entry " + juce::String (i + 1)
                                       + " cannot be read: "
                                       + libzipReason (zip_get_error (archive)));

        PlannedEntry entry;
        entry.index = index;
        entry.name = juce::String::fromUTF8 (stat.name);

        if (auto r = relativePathOf (entry.name, entry.relativePath, entry.isFolder); r.failed())
            return entryProblem (entry.name, r.getErrorMessage());

        if (entry.relativePath.isEmpty())
            continue; // "./": the new folder itself

        if (! folder.getChildFile (entry.relativePath).isAChildOf (folder))
            return entryProblem (entry.name, "it lands outside the reel folder");

        if (isSymbolicLink (archive, index))
            return entryProblem (entry.name, "it is a symbolic link");

        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
            return entryProblem (entry.name, "it is encrypted");

        if ((stat.valid & ZIP_STAT_SIZE) == 0)
            return entryProblem (entry.name, "its size is unknown");

        if (entry.isFolder && stat.size != 0)
            return entryProblem (entry.name, "a folder entry holds data");

        entry.size = stat.size;
        entry.hasTime = (stat.valid & ZIP_STAT_MTIME) != 0;
        entry.modified = stat.mtime;

        if (totalBytes + entry.size < totalBytes)
            return entryProblem (entry.name, "the archive's sizes overflow");

        totalBytes += entry.size;
        entries.push_back (std::move (entry));
    }

    return juce::Result::ok();
}

/** A reel's pointer file is named after its reel; the one the archive brings
    is named after the reel that was backed up, and would open that reel, so it
    takes the new folder's name. A pointer is one short line of text at the top
    of the folder; when the archive holds anything less clear, nothing is
    renamed. */
void renamePointerFile (std::vector<PlannedEntry>& entries, const juce::String& newName)
{
    static constexpr zip_uint64_t largestPointerBytes = 1024;
    PlannedEntry* pointer = nullptr;

    for (auto& entry : entries)
    {
        if (entry.isFolder || entry.relativePath.containsChar ('/')
            || ! entry.relativePath.endsWithIgnoreCase (".reel"))
            continue;

        if (pointer != nullptr)
            return;

        pointer = &entry;
    }

    if (pointer != nullptr && pointer->size <= largestPointerBytes)
        pointer->relativePath = newName + ".reel";
}

/** The base name: the file name up to its last ".". */
juce::String archiveBaseName (const juce::File& archive)
{
    const auto name = archive.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

/** `base`, else `base (2)`, `base (3)`... : the first name no file or folder of
    the library holds, letter case ignored, since a library on a case-blind
    disk would map "song" onto "Song". */
juce::String freeReelName (const juce::File& library, const juce::String& base)
{
    juce::StringArray taken;

    for (const auto& child : library.findChildFiles (juce::File::findFilesAndDirectories, false))
        taken.add (child.getFileName());

    auto candidate = base;

    for (int n = 2; taken.contains (candidate, true); ++n)
        candidate = base + " (" + juce::String (n) + ")";

    return candidate;
}

juce::Result writeEntry (zip_t* archive, const PlannedEntry& entry, const juce::File& folder,
                         std::vector<char>& buffer)
{
    const auto target = folder.getChildFile (entry.relativePath);

    if (entry.isFolder)
    {
        if (auto r = target.createDirectory(); r.failed())
            return entryProblem (entry.name, r.getErrorMessage());

        return juce::Result::ok();
    }

    if (auto r = target.getParentDirectory().createDirectory(); r.failed())
        return entryProblem (entry.name, r.getErrorMessage());

    if (target.isDirectory())
        return entryProblem (entry.name, "a folder of that name is already there");

    if (target.existsAsFile() && ! target.deleteFile())
        return entryProblem (entry.name, "the earlier entry of that name cannot be replaced");

    EntryStream in (zip_fopen_index (archive, entry.index, 0));

    if (in == nullptr)
        return entryProblem (entry.name, libzipReason (zip_get_error (archive)));

    zip_uint64_t written = 0;

    {
        juce::FileOutputStream out (target, 1 << 16);

        if (out.failedToOpen())
            return entryProblem (entry.name, out.getStatus().getErrorMessage());

        for (;;)
        {
            const auto n = zip_fread (in.get(), buffer.data(), buffer.size());

            if (n < 0)
                return entryProblem (entry.name, libzipReason (zip_file_get_error (in.get())));

            if (n == 0)
                break;

            written += (zip_uint64_t) n;

            // Declared sizes were weighed against the free space; an entry
            // that holds more than it declares is stopped right there.
            if (written > entry.size)
                return entryProblem (entry.name, "it holds more than its declared size of "
                                                     + juce::String ((juce::int64) entry.size)
                                                     + " bytes");

            if (! out.write (buffer.data(), (size_t) n))
                return entryProblem (entry.name, out.getStatus().getErrorMessage());
        }

        out.flush();

        if (out.getStatus().failed())
            return entryProblem (entry.name, out.getStatus().getErrorMessage());
    }

    if (written != entry.size)
        return entryProblem (entry.name, "it holds less than its declared size");

    if (entry.hasTime)
        target.setLastModificationTime (juce::Time ((juce::int64) entry.modified * 1000));

    return juce::Result::ok();
}

juce::String nothingImported (juce::String* problem, const juce::String& reason)
{
    if (problem != nullptr)
        *problem = reason;

    return {};
}
} // namespace

namespace ReelBackup
{
juce::Result zipReelFolder (const juce::File& library, const juce::String& reelName,
                            const juce::File& target, double& progress,
                            std::function<bool()> shouldStop)
{
    progress = 0.0;
    juce::File folder;

    if (auto r = ReelName::folderIn (library, reelName, folder); r.failed())
        return backupFailure (target, r.getErrorMessage());

    if (! folder.isDirectory())
        return backupFailure (target, "there is no reel folder " + folder.getFullPathName());

    // The archive would grow while it is read into itself.
    if (target == folder || target.isAChildOf (folder))
        return backupFailure (target, "a backup cannot be kept inside the reel it saves");

    if (target.isDirectory())
        return backupFailure (target, "a folder of that name is there");

    if (! target.getParentDirectory().isDirectory())
        return backupFailure (target, "its folder does not exist");

    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*",
                                              juce::File::FollowSymlinks::noCycles);

    // libzip removes the target when an archive with no entries is closed.
    if (files.isEmpty())
        return backupFailure (target, "the reel folder holds no files");

    // libzip writes the archive beside the target under a temporary name and
    // renames it over the target only once complete; a failure or a stop
    // removes the temporary file and leaves any earlier file of that name.
    int code = 0;
    Archive archive (
        zip_open (target.getFullPathName().toRawUTF8(), ZIP_CREATE | ZIP_TRUNCATE, &code));

    if (archive == nullptr)
        return backupFailure (target, libzipReason (code));

    for (const auto& file : files)
    {
        const auto name = file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
        zip_error_t error;
        zip_error_init (&error);
        // Opened only when the archive is written, so a reel of many files
        // never holds them open at once.
        auto* source = zip_source_file_create (file.getFullPathName().toRawUTF8(), 0, -1, &error);

        if (source == nullptr)
        {
            const auto reason = libzipReason (&error);
            zip_error_fini (&error);
            return backupFailure (target, file.getFullPathName() + ": " + reason);
        }

        zip_error_fini (&error);
        const auto index = zip_file_add (archive.get(), name.toRawUTF8(), source, ZIP_FL_ENC_UTF_8);

        if (index < 0)
        {
            zip_source_free (source);
            return backupFailure (target, file.getFullPathName() + ": "
                                              + libzipReason (zip_get_error (archive.get())));
        }

        // Stored: audio barely compresses and a reel is read back fastest as is.
        zip_set_file_compression (archive.get(), (zip_uint64_t) index, ZIP_CM_STORE, 0);
        zip_file_set_mtime (archive.get(), (zip_uint64_t) index,
                            (time_t) (file.getLastModificationTime().toMilliseconds() / 1000), 0);
    }

    WriteCallbacks callbacks{ &progress, &shouldStop, {} };
    juce::int64 totalBytes = 0;

    for (const auto& file : files)
        totalBytes += file.getSize();

    juce::int64 bytesBefore = 0;

    for (int i = 0; i <= files.size(); ++i)
    {
        callbacks.entryStarts.push_back (totalBytes > 0 ? (double) bytesBefore / (double) totalBytes
                                                        : (double) i / (double) files.size());

        if (i < files.size())
            bytesBefore += files.getReference (i).getSize();
    }

    zip_register_progress_callback_with_state (archive.get(), 0.001, publishProgress, nullptr,
                                               &callbacks);
    zip_register_cancel_callback_with_state (archive.get(), askToStop, nullptr, &callbacks);

    if (zip_close (archive.get()) != 0)
    {
        auto* error = zip_get_error (archive.get());
        const auto stopped = zip_error_code_zip (error) == ZIP_ER_CANCELLED;
        const auto reason =
            stopped ? juce::String ("the backup was stopped") : libzipReason (error);
        return backupFailure (target, reason);
    }

    archive.release(); // zip_close freed it
    progress = 1.0;
    return juce::Result::ok();
}

bool isReelBackupArchive (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    juce::String reason;
    const auto archive = openForReading (file, reason);
    return archive != nullptr && zip_get_num_entries (archive.get(), 0) > 0;
}

juce::String importReelBackupZip (const juce::File& library, const juce::File& archiveFile,
                                  juce::String* problem,
                                  std::function<juce::int64 (const juce::File&)> freeBytesOf)
{
    if (problem != nullptr)
        problem->clear();

    if (archiveFile == juce::File() || ! archiveFile.existsAsFile())
        return nothingImported (problem, "There is no file " + archiveFile.getFullPathName());

    juce::String reason;
    const auto archive = openForReading (archiveFile, reason);

    if (archive == nullptr)
        return nothingImported (problem, archiveFile.getFullPathName()
                                             + " is not a backup archive: " + reason);

    if (zip_get_num_entries (archive.get(), 0) <= 0)
        return nothingImported (problem, archiveFile.getFullPathName() + " holds no entries");

    auto base = archiveBaseName (archiveFile);

    if (ReelName::checkNew (base).failed())
        base = "Imported Tape";

    const auto name = freeReelName (library, base);
    const auto folder = library.getChildFile (name);
    std::vector<PlannedEntry> entries;
    zip_uint64_t totalBytes = 0;

    if (auto r = planEntries (archive.get(), folder, entries, totalBytes); r.failed())
        return nothingImported (problem, r.getErrorMessage());

    const auto freeBytes =
        freeBytesOf != nullptr ? freeBytesOf (library) : library.getBytesFreeOnVolume();

    if (totalBytes > (zip_uint64_t) juce::jmax ((juce::int64) 0, freeBytes))
        return nothingImported (
            problem, "The archive unpacks to "
                         + juce::File::descriptionOfSizeInBytes ((juce::int64) totalBytes)
                         + ", more than the " + juce::File::descriptionOfSizeInBytes (freeBytes)
                         + " free on the library's disk");

    renamePointerFile (entries, name);

    // The name was free a moment ago; a link or folder that appeared since
    // would have the import write into someone else's folder.
    if (folder.exists() || folder.isSymbolicLink())
        return nothingImported (problem, "The reel folder " + folder.getFullPathName()
                                             + " appeared during the import");

    if (auto r = folder.createDirectory(); r.failed() || ! folder.isDirectory())
        return nothingImported (problem, "Cannot create the reel folder " + folder.getFullPathName()
                                             + ": " + r.getErrorMessage());

    std::vector<char> buffer ((size_t) 1 << 18);

    for (const auto& entry : entries)
    {
        if (auto r = writeEntry (archive.get(), entry, folder, buffer); r.failed())
        {
            folder.deleteRecursively();
            return nothingImported (problem, r.getErrorMessage());
        }
    }

    // Writing a folder's files moved its time; the archive's comes last.
    for (const auto& entry : entries)
        if (entry.isFolder && entry.hasTime)
            folder.getChildFile (entry.relativePath)
                .setLastModificationTime (juce::Time ((juce::int64) entry.modified * 1000));

    return name;
}
} // namespace ReelBackup
