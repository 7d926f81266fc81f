#include "DemoReelInstall.h"

#include "reels/ReelName.h"

#include <mutex>
#include <vector>

namespace
{
struct EmbeddedArchive
{
    const void* data = nullptr;
    size_t size = 0;
};

// Set at start-up, read by the first-run job; no audio thread comes near it.
std::mutex archiveLock;
EmbeddedArchive registered;

juce::Result installFailure (const juce::File& file, const juce::String& what,
                             const juce::String& why = {})
{
    return juce::Result::fail (what + " " + file.getFullPathName()
                               + (why.isNotEmpty() ? " (" + why + ")" : juce::String()));
}

/** The bytes every entry unpacks to, as the archive's directory says. */
juce::int64 bytesToUnpack (juce::ZipFile& zip)
{
    juce::int64 total = 0;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        total += juce::jmax ((juce::int64) 0, zip.getEntry (i)->uncompressedSize);

    return total;
}

/** Why the demo is not in the library: where it was to go and the room it
    needs, then the reason. */
juce::Result notInstalled (const juce::File& library, juce::int64 needed, const juce::String& why)
{
    return juce::Result::fail ("The demo reel was not installed: it needs "
                               + juce::File::descriptionOfSizeInBytes (needed)
                               + " on the disk that holds the library (" + library.getFullPathName()
                               + "), and " + why + ". The next start tries again.");
}

/** Unpacks one entry below `folder`, refusing names that would leave it and
    links; a short or failed write is an error, so that no marker follows it. */
juce::Result unpackEntry (juce::ZipFile& zip, int index, const juce::File& folder,
                          std::vector<char>& buffer)
{
    const auto* entry = zip.getEntry (index);
    const auto path = entry->filename.replaceCharacter ('\\', '/');

    if (path.isEmpty() || path.startsWithChar ('/') || path.contains ("../")
        || path.endsWith ("/..") || entry->isSymbolicLink)
        return juce::Result::fail ("The demo archive holds an unusable entry \"" + path + "\"");

    const auto target = folder.getChildFile (path);

    if (! target.isAChildOf (folder))
        return juce::Result::fail ("The demo archive's entry \"" + path
                                   + "\" lies outside the reel folder");

    if (path.endsWithChar ('/'))
        return target.createDirectory();

    if (auto r = target.getParentDirectory().createDirectory(); r.failed())
        return r;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));

    if (in == nullptr)
        return juce::Result::fail ("Cannot read the demo archive's entry \"" + path + "\"");

    if (target.exists() && ! target.deleteFile())
        return installFailure (target, "Cannot replace");

    juce::int64 written = 0;

    {
        juce::FileOutputStream out (target, 1 << 16);

        if (out.failedToOpen())
            return installFailure (target, "Cannot write", out.getStatus().getErrorMessage());

        for (;;)
        {
            const auto n = in->read (buffer.data(), (int) buffer.size());

            if (n <= 0)
                break;

            if (! out.write (buffer.data(), (size_t) n))
                return installFailure (target, "Cannot write", out.getStatus().getErrorMessage());

            written += n;
        }

        out.flush();

        if (out.getStatus().failed())
            return installFailure (target, "Cannot write", out.getStatus().getErrorMessage());
    }

    if (written != entry->uncompressedSize)
        return installFailure (target, "Could not unpack", "the archive's entry is damaged");

    // The archive's times: the recovery copy stays older than the reel.
    target.setLastModificationTime (entry->fileTime);
    return juce::Result::ok();
}
} // namespace

void DemoReelInstall::setArchive (const void* data, size_t numBytes)
{
    const std::lock_guard<std::mutex> lock (archiveLock);
    registered = data != nullptr ? EmbeddedArchive{ data, numBytes } : EmbeddedArchive{};
}

juce::Result DemoReelInstall::install (const juce::File& library, const juce::String& name,
                                       const void* data, size_t numBytes, Outcome* outcome,
                                       const std::function<bool()>& shouldStop)
{
    Outcome ignored;
    auto& told = outcome != nullptr ? *outcome : ignored;
    told = Outcome::failed;

    juce::File folder;

    if (auto r = ReelName::folderIn (library, name, folder); r.failed())
        return r;

    const auto installed = folder.getChildFile (installedMarkerName);
    const auto installing = folder.getChildFile (installingMarkerName);

    if (folder.exists())
    {
        if (folder.isDirectory() && installed.existsAsFile())
        {
            told = Outcome::alreadyThere;
            return juce::Result::ok();
        }

        // Only our own marker, or nothing at all, says the folder is an install
        // of ours; anything else of that name is the user's.
        // Hidden files count: a folder holding anything at all is not empty.
        const auto empty =
            folder.isDirectory()
            && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0;

        if (! folder.isDirectory() || ! (installing.existsAsFile() || empty))
        {
            told = Outcome::usersOwnReel;
            return juce::Result::ok();
        }

        if (! folder.deleteRecursively())
            return installFailure (folder, "Cannot remove the unfinished demo install");
    }

    if (data == nullptr || numBytes == 0)
    {
        told = Outcome::noArchive;
        return juce::Result::ok();
    }

    juce::ZipFile zip (new juce::MemoryInputStream (data, numBytes, false), true);

    if (zip.getNumEntries() == 0)
    {
        told = Outcome::noArchive;
        return juce::Result::fail ("The demo archive holds no entries");
    }

    // A disk too full for the whole demo gets none of it: part of a reel is
    // no reel, and the room is the user's.
    const auto needed = bytesToUnpack (zip);

    if (const auto free = library.getBytesFreeOnVolume(); free > 0 && free < needed)
        return notInstalled (library, needed,
                             "only " + juce::File::descriptionOfSizeInBytes (free) + " are free");

    // What this install made goes when it fails: the next start begins again
    // with the room it took.
    const auto fail = [&] (const juce::Result& r)
    {
        folder.deleteRecursively();
        return notInstalled (library, needed, "it failed: " + r.getErrorMessage());
    };

    if (auto r = folder.createDirectory(); r.failed())
        return notInstalled (library, needed,
                             "its folder could not be made: " + r.getErrorMessage());

    // First of all: from here on, a cut leaves a folder that the next start
    // knows for an unfinished install, and the listing leaves out.
    if (auto r = installing.create(); r.failed())
        return fail (r);

    std::vector<char> buffer ((size_t) 1 << 18);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // `.installing` stays: the next start installs it again.
        if (shouldStop != nullptr && shouldStop())
        {
            told = Outcome::stopped;
            return juce::Result::ok();
        }

        if (auto r = unpackEntry (zip, i, folder, buffer); r.failed())
            return fail (r);
    }

    if (auto r = installed.create(); r.failed())
        return fail (r);

    // With both markers the install counts as complete: `.installed_ok` decides.
    installing.deleteFile();
    told = Outcome::installed;
    return juce::Result::ok();
}

bool DemoReelInstall::isUnfinished (const juce::File& folder)
{
    return folder.getChildFile (installingMarkerName).existsAsFile();
}

juce::Result installDemoReel (const juce::File& library, const juce::String& name,
                              const std::function<bool()>& shouldStop)
{
    EmbeddedArchive archive;

    {
        const std::lock_guard<std::mutex> lock (archiveLock);
        archive = registered;
    }

    return DemoReelInstall::install (library, name, archive.data, archive.size, nullptr,
                                     shouldStop);
}
