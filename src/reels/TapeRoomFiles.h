#pragma once

#include <juce_core/juce_core.h>

/** The file work behind the tape room's operations that is not the reel
    format's own: what a dropped or chosen path is, which new names a library
    takes, the backup's file name and the duplicate of a reel folder.
    GUI-free; message thread unless said otherwise. */
namespace TapeRoomFiles
{
/** True for a ".reel" or ".zip" path, letter case ignored. Any thread. */
bool hasReelExtension (const juce::File& file);

/** What a dropped or chosen path is. */
struct Resolution
{
    enum class Kind
    {
        ignored,    // neither a reel file nor a reel folder
        backup,     // a zip archive with entries: to be imported
        reel,       // a pointer file or reel folder: `reel` names what to load
        missingReel // a pointer file whose reel folder is nowhere
    };

    Kind kind = Kind::ignored;
    juce::String reel; // a reel name in the library, or a reel folder's full path
};

/** A ".reel" or ".zip" file is a backup when it is a zip archive with at least
    one entry, else a pointer file: it names the library's folder of its base
    name when that holds settings.xml, else its own folder (by name) when that
    does. A folder holding settings.xml is a reel folder, named by its name
    when it lies directly in the library (compared ignoring case) and by its
    full path otherwise. */
Resolution resolve (const juce::File& library, const juce::File& path);

/** Why `name` cannot be a new reel: "Name Taken" when it is empty or any file
    or folder of the library has it, letter case ignored (a case-blind disk
    would map one onto the other, and a search may hide the listed one); else
    ReelName::checkNew's reason. Ok otherwise. `title` receives the notice's
    title ("Name Taken" or "Invalid Name"). */
juce::Result checkNewReelName (const juce::File& library, const juce::String& name,
                               juce::String& title);

/** The message of a taken name. */
static constexpr const char* nameTakenMessage = "A tape with this name already exists.";

/** The backup's file: `chosen` with the extension ".reel" unless its name
    already ends in ".reel", letter case ignored. Any thread. */
juce::File backupTargetFor (const juce::File& chosen);

/** Copies a reel folder to `<library>/<newName>` whole, and gives the copy's
    pointer file the new name (one named after the source would open the
    source). A failed copy is removed again and named with the reason. The
    caller has checked the name. */
juce::Result duplicateReel (const juce::File& library, const juce::File& source,
                            const juce::String& newName);
} // namespace TapeRoomFiles
