/*
 * Finds where the reel library lives on disk and keeps the shelf, the mapping from reel names to
 * slot numbers, in step with the folders present. Nothing is held in memory between calls: the
 * folders, library_path.txt and shelf_layout.xml are the state. A scan matches the folders against
 * the saved slots, gives newcomers free slots and writes the layout back when the two disagree. A
 * rename takes its entries from such a scan before moving anything, so the slot can follow the new
 * name. Both text files are written through replaceFileWithContent.
 */
#include "ReelLibrary.h"

#include "DemoReelInstall.h"
#include "ReelName.h"
#include "SafeFileWrite.h"
#include "XmlReadGate.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

namespace
{
// The path file is small; anything bigger is not ours and is treated as unreadable.
constexpr juce::int64 maxLibraryPathBytes = 64 * 1024;

// Callers set errno to 0 just before the operation they report on, so 0 here means that no reason
// was left, and a stale error is not blamed.
juce::String osReasonOrUnknown()
{
    const auto error = errno;
    return error != 0 ? juce::String (std::strerror (error)) : juce::String ("unknown reason");
}

bool isGiven (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty();
}

juce::File baseFolder (const LibraryBaseFolders& bases)
{
    if (isGiven (bases.music))
        return bases.music;
    if (isGiven (bases.documents))
        return bases.documents;
    if (isGiven (bases.home))
        return bases.home.getChildFile ("Music");
    return bases.current;
}

juce::File kvlTamberlo (const juce::File& parent)
{
    return parent.getChildFile ("KVL").getChildFile ("Tamberlo");
}

/** The folder named in library_path.txt when it is one, else an empty File. */
juce::File readChosenLibrary (const juce::File& appData)
{
    const auto pathFile = appData.getChildFile (ReelLibraryFiles::libraryPath);
    if (! pathFile.existsAsFile() || pathFile.getSize() > maxLibraryPathBytes)
        return {};

    // Trimming first lets a line break at the end of the file pass, while one inside the path
    // still fails the test below.
    const auto path = pathFile.loadFileAsString().trim();

    // A relative or garbled path would be resolved against whatever the current
    // folder happens to be; only an absolute path to an existing folder counts.
    if (path.isEmpty() || path.containsAnyOf ("\r\n") || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File chosen (path);
    return chosen.isDirectory() ? chosen : juce::File();
}

// The saved names are returned without checking that their folders still exist; the scan drops
// stale ones. A name listed twice keeps its last slot.
std::map<juce::String, int> readShelfLayout (const juce::File& library)
{
    std::map<juce::String, int> slots;
    const auto layoutFile = library.getChildFile (ReelLibraryFiles::shelfLayout);

    // A layout that cannot be read is like none: every reel gets a new slot.
    std::unique_ptr<juce::XmlElement> root;
    if (XmlReadGate::read (layoutFile, XmlReadGate::shelfLayout, root).failed())
        return slots;

    // A missing or negative slot becomes 0: a saved -3 gives jmax (0, -3) = 0, so slots stay at 0
    // or more.
    for (auto* child : root->getChildIterator())
        slots[child->getStringAttribute ("name")] =
            juce::jmax (0, child->getIntAttribute ("slot", 0));

    return slots;
}

/** Compares the way the name order wants: both characters upper-cased, then by
    code point; a prefix comes first. */
int compareNamesIgnoringCase (const juce::String& a, const juce::String& b)
{
    auto pa = a.getCharPointer();
    auto pb = b.getCharPointer();

    // The terminator takes part in the comparison as 0, so the loop stops there. For "Ab" and
    // "aBc" two pairs match, then 0 meets 'C' and the result is -1.
    for (;;)
    {
        const auto ca = juce::CharacterFunctions::toUpperCase (pa.getAndAdvance());
        const auto cb = juce::CharacterFunctions::toUpperCase (pb.getAndAdvance());

        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}
} // namespace

LibraryBaseFolders LibraryBaseFolders::system()
{
    using F = juce::File;
    return { F::getSpecialLocation (F::userMusicDirectory),
             F::getSpecialLocation (F::userDocumentsDirectory),
             F::getSpecialLocation (F::userHomeDirectory), F::getCurrentWorkingDirectory(),
             F::getSpecialLocation (F::userApplicationDataDirectory) };
}

EngineFolders locateReelLibrary (const LibraryBaseFolders& bases)
{
    const auto base = baseFolder (bases);

    EngineFolders folders;
    // The application-data folder must be settled first, because the file naming a chosen library
    // is looked up in it.
    folders.appData = kvlTamberlo (isGiven (bases.applicationData) ? bases.applicationData : base);
    folders.appData.createDirectory();

    folders.library = readChosenLibrary (folders.appData);
    if (folders.library == juce::File())
        folders.library = kvlTamberlo (base).getChildFile ("Reels");

    folders.library.createDirectory();
    return folders;
}

juce::Result setReelLibraryFolder (EngineFolders& location, const juce::File& newFolder)
{
    if (! newFolder.isDirectory())
        return juce::Result::fail ("\"" + newFolder.getFullPathName()
                                   + "\" is not a folder; the library stays where it is.");

    location.library = newFolder;

    const auto path = newFolder.getFullPathName().toStdString();
    return replaceFileWithContent (location.appData.getChildFile (ReelLibraryFiles::libraryPath),
                                   juce::MemoryBlock (path.data(), path.size()));
}

juce::Array<ShelfEntry> scanReelLibrary (const juce::File& library, juce::Result* layoutWrite)
{
    if (layoutWrite != nullptr)
        *layoutWrite = juce::Result::ok();

    auto slots = readShelfLayout (library);

    juce::Array<ShelfEntry> folders;
    // Hidden folders are listed too; the name check below decides about them.
    for (const auto& entry :
         juce::RangedDirectoryIterator (library, false, "*", juce::File::findDirectories))
    {
        const auto& folder = entry.getFile();
        folders.add (
            { folder.getFileName(), folder, folder.getLastModificationTime().toMilliseconds(), 0 });
    }

    // Oldest first; the name only makes equal times come out the same every time.
    std::sort (folders.begin(), folders.end(),
               [] (const ShelfEntry& a, const ShelfEntry& b)
               {
                   return a.modificationTimeMs != b.modificationTimeMs
                              ? a.modificationTimeMs < b.modificationTimeMs
                              : a.name < b.name;
               });

    // The saved slots of all folders present are collected before a new one is given out;
    // otherwise an older newcomer, visited first, could take a slot that a later folder holds.
    // Slots of vanished folders are not collected and so become free.
    std::set<int> usedSlots;
    for (const auto& f : folders)
        if (const auto found = slots.find (f.name); found != slots.end())
            usedSlots.insert (found->second);

    juce::Array<ShelfEntry> entries;
    bool changed = false;

    for (auto entry : folders)
    {
        // Folders the system keeps for itself, names no reel operation would
        // accept, and a demo still being unpacked (or cut short) are not reels.
        if (ReelName::isReserved (entry.name) || ReelName::check (entry.name).failed()
            || DemoReelInstall::isUnfinished (entry.folder))
            continue;

        if (const auto found = slots.find (entry.name); found != slots.end())
        {
            entry.shelfSlot = found->second;
        }
        else
        {
            // The lowest free slot: with 0 and 2 in use, the first newcomer gets 1 and the next 3.
            // The oldest-first order decides who chooses first.
            int slot = 0;
            while (usedSlots.count (slot) != 0)
                ++slot;

            // usedSlots keeps the next newcomer off this slot; slots must gain the name too, or
            // the size comparison after the loop would no longer hold.
            usedSlots.insert (slot);
            slots[entry.name] = slot;
            entry.shelfSlot = slot;
            changed = true;
        }

        entries.add (entry);
    }

    // By now each listed entry has its name in slots, so differing sizes mean the layout names
    // something not listed, such as a deleted reel. With three names saved and two reels left, 2
    // != 3 causes a rewrite although no slot is new.
    if (changed || (size_t) entries.size() != slots.size())
    {
        const auto written = writeShelfLayout (library, entries);
        if (layoutWrite != nullptr)
            *layoutWrite = written;
    }

    return entries;
}

juce::Result writeShelfLayout (const juce::File& library, const juce::Array<ShelfEntry>& entries)
{
    juce::XmlElement layout ("LAYOUT");
    for (const auto& entry : entries)
    {
        auto* reel = layout.createNewChildElement ("REEL");
        reel->setAttribute ("name", entry.name);
        reel->setAttribute ("slot", entry.shelfSlot);
    }

    // The default text format: declaration, lines wrapped at 60 columns, CR LF.
    const auto text = layout.toString().toStdString();
    return replaceFileWithContent (library.getChildFile (ReelLibraryFiles::shelfLayout),
                                   juce::MemoryBlock (text.data(), text.size()));
}

// The refusals come before the folder moves. After the move, failures are collected instead of
// returned at once, so the layout is still written when the pointer file could not follow.
juce::Result renameReelFolder (const juce::File& library, const juce::String& oldName,
                               const juce::String& newName)
{
    if (newName == oldName)
        return juce::Result::ok();

    juce::File oldFolder, newFolder;

    // The old name only has to pass check(), so a folder with a reserved name such as "Untitled"
    // can be renamed; the new name must pass checkNew() as well.
    if (auto result = ReelName::folderIn (library, oldName, oldFolder); result.failed())
        return result;

    if (auto result = ReelName::checkNew (newName); result.failed())
        return result;

    if (auto result = ReelName::folderIn (library, newName, newFolder); result.failed())
        return result;

    if (newFolder.exists())
        return juce::Result::fail ("A reel named \"" + newName + "\" already exists.");

    if (! oldFolder.isDirectory())
        return juce::Result::fail ("There is no reel named \"" + oldName + "\" in "
                                   + library.getFullPathName() + ".");

    // Taken while the folder still has its old name, because slots are found by name; a scan after
    // the move would see a newcomer and could give it another slot.
    auto entries = scanReelLibrary (library);

    errno = 0;
    if (! oldFolder.moveFileTo (newFolder))
        return juce::Result::fail ("Could not rename " + oldFolder.getFullPathName() + " to \""
                                   + newName + "\": " + osReasonOrUnknown());

    juce::StringArray problems;

    // The folder has already moved, so the pointer file now sits in the new folder under the old
    // name. A reel without one is not an error.
    const auto oldPointer = newFolder.getChildFile (oldName + ".reel");
    errno = 0;
    if (oldPointer.existsAsFile()
        && ! oldPointer.moveFileTo (newFolder.getChildFile (newName + ".reel")))
        problems.add ("its pointer file " + oldPointer.getFullPathName()
                      + " kept its old name: " + osReasonOrUnknown());

    for (auto& entry : entries)
    {
        // shelfSlot is left alone. A reserved old name is not in the scan, so nothing matches then
        // and the next scan assigns a slot.
        if (entry.name == oldName)
        {
            entry.name = newName;
            entry.folder = newFolder;
        }
    }

    if (auto written = writeShelfLayout (library, entries); written.failed())
        problems.add (written.getErrorMessage());

    if (problems.isEmpty())
        return juce::Result::ok();

    // Failure here means partly done: the folder already has its new name, and the old path is no
    // longer valid.
    return juce::Result::fail ("The reel was renamed to \"" + newName + "\", but "
                               + problems.joinIntoString ("; "));
}

void sortShelfNewestFirst (juce::Array<ShelfEntry>& entries)
{
    // Stable, so equal times keep their incoming order, which is name order straight after a scan.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const ShelfEntry& a, const ShelfEntry& b)
                      { return a.modificationTimeMs > b.modificationTimeMs; });
}

void sortShelfByName (juce::Array<ShelfEntry>& entries)
{
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const ShelfEntry& a, const ShelfEntry& b)
                      { return compareNamesIgnoringCase (a.name, b.name) < 0; });
}

juce::Result replaceFileWithContent (const juce::File& target, const juce::MemoryBlock& content)
{
    return SafeFileWrite::write (target, [&content] (juce::OutputStream& out)
                                 { out.write (content.getData(), content.getSize()); });
}
