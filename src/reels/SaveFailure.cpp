/*
 * Turns the messages of a failed reel write into one text for the user. describe() drives it:
 * problemOf() splits each message into a reason and a file name, equal reasons are merged into one
 * line, and mountOf() finds the volume whose free space is quoted. The slot number picks the
 * wording of the first and last paragraphs. Nothing is stored between calls.
 */
#include "SaveFailure.h"

#include "ReelFiles.h"
#include "SafeFileWrite.h"

#include <map>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#endif

namespace
{
/** How many file names a reason lists before it counts the rest. */
constexpr int namesListed = 3;

juce::String headline (const juce::String& reelName, int slot)
{
    const auto quoted = "\"" + reelName + "\"";

    switch (slot)
    {
    case -1:
        return "The recovery copy of " + quoted + " could not be written.";
    case 0:
        return quoted + " could not be saved.";
    case 1:
        return "The auto-save copy of " + quoted + " could not be written.";
    default:
        return "The mix of " + quoted + " could not be saved to Slot " + juce::String (slot) + ".";
    }
}

juce::String keptText (int slot, SaveFailure::Kept kept)
{
    // Tested before the slot: a committed write reads the same for every slot, and the sentences
    // below, which promise the old content, would be untrue of it.
    if (kept == SaveFailure::Kept::finishedLater)
        return "The new files are on the disk but not all in their place yet: the next save or "
               "load of the reel puts them there.";

    switch (slot)
    {
    case -1:
    case 1:
        return "The copy written before stays as it was.";
    case 0:
        return "The reel's last saved files are untouched.";
    default:
        return "Slot " + juce::String (slot) + " keeps what was saved there before.";
    }
}

/** The reel's own name for a file the writer made under another: a
    temporary name, or the same name in a staging folder. Empty for the
    writer's folders and markers, which are no file of the reel's. */
juce::String reelFileName (juce::String name)
{
    name = name.trimCharactersAtEnd ("/\\");

    // The prefix goes first, so that "_saving.settings.xml" becomes "settings.xml"; left on, its
    // underscore would make the test further down drop the name.
    if (name.startsWith (SafeFileWrite::temporaryPrefix))
        name = name.substring (juce::String (SafeFileWrite::temporaryPrefix).length());

    if (name == ReelFiles::defectsTempFileName)
        return ReelFiles::defectsFileName;

    if (name.endsWith (".tmp"))
        name = name.dropLastCharacters (4);

    // "_staging.main", "_committed" and the like; a slot folder has no extension.
    if (name.startsWithChar ('_') || ! name.containsChar ('.'))
        return {};

    return name;
}

juce::String listed (const juce::StringArray& names)
{
    // Up to three names appear in full. With five, two are shown and the text ends "and 3 more";
    // since a fourth name already hides two, it never says "and 1 more".
    if (names.size() <= namesListed)
        return names.joinIntoString (", ");

    juce::StringArray shown;

    for (int i = 0; i < namesListed - 1; ++i)
        shown.add (names[i]);

    return shown.joinIntoString (", ") + " and " + juce::String (names.size() - shown.size())
           + " more";
}
} // namespace

namespace SaveFailure
{
Problem problemOf (const juce::String& message, const juce::File& reelFolder)
{
    const auto folderPath = reelFolder.getFullPathName();
    const auto at = folderPath.isEmpty() ? -1 : message.indexOf (folderPath);

    if (at < 0)
        return { message.trim(), {} };

    // With the reel folder /r/Song, "Cannot write /r/Song/_staging.main/a.wav: No space" splits
    // into what "Cannot write", path "/_staging.main/a.wav" and why "No space"; the result is
    // reason "No space", file "a.wav". The colon is searched only after the folder path, so one
    // inside that path cannot split it.
    const auto what = message.substring (0, at).trim();
    const auto rest = message.substring (at + folderPath.length());
    const auto colon = rest.indexOf (": ");
    const auto path = colon < 0 ? rest : rest.substring (0, colon);
    const auto why = colon < 0 ? juce::String() : rest.substring (colon + 2).trim();
    const auto name =
        reelFileName (path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false));

    return { why.isNotEmpty() ? why : what, name };
}

juce::File mountOf (const juce::File& file)
{
    auto place = file;

    // stat needs something that exists, so a missing file climbs to its nearest existing ancestor;
    // the root is its own parent, which ends the loop.
    while (! place.exists() && place.getParentDirectory() != place)
        place = place.getParentDirectory();

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat here
    {
    };

    if (::stat (place.getFullPathName().toRawUTF8(), &here) != 0)
        return place;

    // The mount is the last folder up the path still on the same device.
    for (;;)
    {
        const auto parent = place.getParentDirectory();
        struct stat above
        {
        };

        if (parent == place || ::stat (parent.getFullPathName().toRawUTF8(), &above) != 0
            || above.st_dev != here.st_dev)
            return place;

        place = parent;
    }
#else
    while (place.getParentDirectory() != place)
        place = place.getParentDirectory();

    return place;
#endif
}

juce::String describe (const juce::String& reelName, int slot, const juce::File& library,
                       const juce::File& reelFolder, const juce::StringArray& problems, Kept kept)
{
    // One line per reason, with the files it hit, in the order they came.
    juce::StringArray reasons;
    // Keyed by reason for lookup only: a map iterates in sorted order, so `reasons` carries the
    // order of arrival.
    std::map<juce::String, juce::StringArray> filesOf;

    for (const auto& message : problems)
    {
        const auto problem = problemOf (message, reelFolder);

        if (problem.reason.isEmpty())
            continue;

        reasons.addIfNotAlreadyThere (problem.reason);

        if (problem.file.isNotEmpty())
            filesOf[problem.reason].addIfNotAlreadyThere (problem.file);
    }

    juce::StringArray lines;

    for (const auto& reason : reasons)
    {
        // For a reason without files operator[] adds an empty list, which prints the reason alone,
        // with no second full stop when it ends in one.
        const auto& files = filesOf[reason];
        lines.add (reason + (files.isEmpty() ? juce::String() : ": " + listed (files))
                   + (reason.endsWithChar ('.') && files.isEmpty() ? "" : "."));
    }

    const auto mount = mountOf (library);
    auto disk = "Disk: the reels library " + library.getFullPathName();

    if (mount != library)
        disk << ", on the disk mounted at " << mount.getFullPathName();

    if (mount.isDirectory())
        disk << ", " << juce::File::descriptionOfSizeInBytes (mount.getBytesFreeOnVolume())
             << " free";

    return headline (reelName, slot) + "\n\n" + lines.joinIntoString ("\n") + "\n\n" + disk
           + ".\n\n" + keptText (slot, kept);
}
} // namespace SaveFailure
