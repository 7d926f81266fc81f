#pragma once

#include "reels/EngineFolders.h"

#include <juce_core/juce_core.h>

/** One reel folder found by the library scan. */
struct ShelfEntry
{
    juce::String name;                  // the folder's name
    juce::File folder;                  // <library>/<name>
    juce::int64 modificationTimeMs = 0; // the folder's, since 1970; 0 when unreadable
    int shelfSlot = 0;                  // stable place on the shelf, 0 or more
};

/** The folders the library's location is derived from; an empty File means
    the system gives none. Tests pass their own. */
struct LibraryBaseFolders
{
    juce::File music, documents, home, current, applicationData;

    /** The platform's folders. Any thread. */
    static LibraryBaseFolders system();
};

/** File names inside the application-data and library folders (a file format). */
namespace ReelLibraryFiles
{
static constexpr const char* libraryPath = "library_path.txt";
static constexpr const char* shelfLayout = "shelf_layout.xml";
} // namespace ReelLibraryFiles

/** The application-data folder (KVL/Tamberlo) and the library folder: the one
    named in library_path.txt when it exists as a folder, else KVL/Tamberlo/Reels
    under the first base folder the system gives (Music, Documents, Music under
    home, the current folder). Creates both when missing. Message thread. */
EngineFolders locateReelLibrary (const LibraryBaseFolders& bases = LibraryBaseFolders::system());

/** Makes `newFolder` the library folder of `location` and remembers it in
    library_path.txt. A path that is not an existing folder changes nothing and
    fails; a failed write of library_path.txt leaves the old file, keeps the
    change for this run and fails with the file and the reason. The engine's
    own folders change through BrevoxaAudioProcessor::setLibraryFolder, which
    saving threads read under a lock. Message thread. */
juce::Result setReelLibraryFolder (EngineFolders& location, const juce::File& newFolder);

/** Every reel folder in the library, oldest first, each with its shelf slot from
    shelf_layout.xml or a new one; rewrites shelf_layout.xml when the layout
    changed. Leaves out "Untitled", "(Recovered)" folders, folders whose name
    cannot be a reel name and a demo reel whose install has not finished.
    When `layoutWrite` is given it receives the result of writing the layout
    (ok when nothing needed writing). Message thread. */
juce::Array<ShelfEntry> scanReelLibrary (const juce::File& library,
                                         juce::Result* layoutWrite = nullptr);

/** Writes shelf_layout.xml from `entries` in list order, through a temporary
    file. Message thread. */
juce::Result writeShelfLayout (const juce::File& library, const juce::Array<ShelfEntry>& entries);

/** Renames a reel's folder, its pointer file and its shelf entry; the reel keeps
    its shelf slot. Refuses bad or reserved names, a missing source and an
    existing target, changing nothing. Renaming to the same name does nothing.
    Message thread. */
juce::Result renameReelFolder (const juce::File& library, const juce::String& oldName,
                               const juce::String& newName);

/** The tape room's "Recent" order: newest folder first. Any thread. */
void sortShelfNewestFirst (juce::Array<ShelfEntry>& entries);

/** The tape room's "Name" order: letter case ignored, a prefix first. Any thread. */
void sortShelfByName (juce::Array<ShelfEntry>& entries);

/** Replaces `target` with `content` through a temporary file beside it; on
    failure the old file stays and the result names the file and the reason.
    Any thread. */
juce::Result replaceFileWithContent (const juce::File& target, const juce::MemoryBlock& content);
