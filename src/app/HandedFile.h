#pragma once

#include <juce_core/juce_core.h>

/** A reel or backup handed to the application on its command line (also by a
    second start): which file it is, and which library reel it names.
    Any thread; reads the file system only. */
struct HandedFile
{
    enum class Kind
    {
        none,    // names no reel or backup: `problem` says why
        pointer, // a reel's pointer file
        folder,  // a reel folder (one holding settings.xml)
        archive  // a backup archive, to be imported into the library
    };

    juce::File file;
    Kind kind = Kind::none;

    /** The library reel to open (for a reel folder outside the library, the
        library's reel of its name, as for a pointer beside it). Empty for a
        pointer that names none (then the "Missing Audio Files" notice is
        due), for archives and for none. */
    juce::String reelName;

    /** For none: why the path names no reel or backup, with the path. */
    juce::String problem;

    bool needsMissingAudioNotice() const noexcept
    {
        return kind == Kind::pointer && reelName.isEmpty();
    }

    /** The command line without its quotes and blanks. */
    static juce::String unquote (const juce::String& commandLine);

    /** The command line a start hands on: a relative path made absolute
        against `workingFolder`, the starting process's own (the running app's
        is another), and left unquoted; an address (file:// and the like) or an
        empty line as it is. */
    static juce::String madeAbsolute (const juce::String& commandLine,
                                      const juce::File& workingFolder);

    /** The path the command line names: unquoted, a file:// URL made local
        (whether or not it exists, so that a notice names the local path). */
    static juce::File fileOf (const juce::String& commandLine);

    /** Reads what the command line hands over, against the library folder, as
        the tape room reads a chosen path. */
    static HandedFile resolve (const juce::String& commandLine, const juce::File& library);

    /** Only an archive imported from the system's temporary folder (where
        other programs leave downloads and attachments) is deleted; anything
        else the user handed over stays where it is. */
    static bool mayDelete (const juce::File& file, const juce::File& tempFolder, bool imported);
};
