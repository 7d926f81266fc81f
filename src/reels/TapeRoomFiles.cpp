/*
 * Decides what a chosen path means to the tape room and does the file work of naming and
 * duplicating reels. A folder counts as a reel when it holds the settings file; resolve() applies
 * that test to the path itself, to a folder in the library and to the path's own folder.
 * checkNewReelName() belongs before duplicateReel(), which does not look whether its target
 * exists.
 */
#include "TapeRoomFiles.h"

#include "reels/ReelBackup.h"
#include "reels/ReelFiles.h"
#include "reels/ReelName.h"

namespace TapeRoomFiles
{
namespace
{
bool holdsSettings (const juce::File& folder)
{
    return folder.getChildFile (ReelFiles::settingsFileName).existsAsFile();
}
} // namespace

bool hasReelExtension (const juce::File& file)
{
    return file.hasFileExtension (".reel") || file.hasFileExtension (".zip");
}

Resolution resolve (const juce::File& library, const juce::File& path)
{
    using Kind = Resolution::Kind;

    if (path.isDirectory())
    {
        if (! holdsSettings (path))
            return {};

        const auto inLibrary = path.getParentDirectory().getFullPathName().equalsIgnoreCase (
            library.getFullPathName());
        // A reel directly in the library goes by its folder name, one elsewhere by its full path.
        return { Kind::reel, inLibrary ? path.getFileName() : path.getFullPathName() };
    }

    if (! path.existsAsFile() || ! hasReelExtension (path))
        return {};

    // The archive test comes before the name tests: a backup called Song.reel would otherwise
    // resolve to the library's Song.
    if (ReelBackup::isReelBackupArchive (path))
        return { Kind::backup, {} };

    const auto base = path.getFileNameWithoutExtension();

    // Only a plain name may reach into the library: "..", a separator or an
    // empty base would name some other folder.
    if (ReelName::check (base).wasOk() && holdsSettings (library.getChildFile (base)))
        return { Kind::reel, base };

    const auto own = path.getParentDirectory();

    if (holdsSettings (own))
        return { Kind::reel, own.getFileName() };

    return { Kind::missingReel, {} };
}

juce::Result checkNewReelName (const juce::File& library, const juce::String& name,
                               juce::String& title)
{
    // Set ahead for both taken-name exits and left so on success: `title` means something only
    // with a failure.
    title = "Name Taken";

    if (name.isEmpty())
        return juce::Result::fail (nameTakenMessage);

    // Ignoring case refuses "song" beside "Song" even on a disk that tells them apart, and a plain
    // file takes a name as a folder does.
    for (const auto& entry :
         juce::RangedDirectoryIterator (library, false, "*", juce::File::findFilesAndDirectories,
                                        juce::File::FollowSymlinks::no))
        if (entry.getFile().getFileName().equalsIgnoreCase (name))
            return juce::Result::fail (nameTakenMessage);

    if (auto r = ReelName::checkNew (name); r.failed())
    {
        title = "Invalid Name";
        return r;
    }

    return juce::Result::ok();
}

juce::File backupTargetFor (const juce::File& chosen)
{
    // Song.REEL stays as chosen; Song.zip and Song both become Song.reel.
    if (chosen.getFileName().endsWithIgnoreCase (".reel"))
        return chosen;

    return chosen.withFileExtension ("reel");
}

juce::Result duplicateReel (const juce::File& library, const juce::File& source,
                            const juce::String& newName)
{
    const auto target = library.getChildFile (newName);

    if (! source.isDirectory())
        return juce::Result::fail ("Could not duplicate " + source.getFullPathName()
                                   + ": the reel folder is missing.");

    if (! source.copyDirectoryTo (target))
    {
        // Clears the half-made copy. This deletes whatever `target` holds, so `newName` must be
        // free in the library before the call.
        target.deleteRecursively();
        return juce::Result::fail ("Could not copy " + source.getFullPathName() + " to "
                                   + target.getFullPathName()
                                   + ": a file or folder could not be written.");
    }

    // A copy of Song named Take arrives with Song.reel inside, which becomes Take.reel to match
    // its folder.
    const auto pointer = target.getChildFile (source.getFileName() + ".reel");
    const auto renamed = target.getChildFile (newName + ".reel");

    if (pointer.existsAsFile() && pointer != renamed && ! pointer.moveFileTo (renamed))
        return juce::Result::fail ("The copy " + target.getFullPathName()
                                   + " keeps the pointer file " + pointer.getFileName()
                                   + ": it could not be renamed.");

    return juce::Result::ok();
}
} // namespace TapeRoomFiles
