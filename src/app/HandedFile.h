#pragma once

#include "reels/ChosenReel.h"

#include <juce_core/juce_core.h>

/** A reel or backup handed to the application on its command line (also by a
    second start): which file it is, and which library reel it names, read as
    the tape room reads a chosen path (ChosenReel). Any thread; reads the file
    system only. */
struct HandedFile : ChosenReel
{
    /** The command line without its quotes and blanks. */
    static juce::String unquote (const juce::String& commandLine);

    /** The command line a start hands on: a relative path made absolute
        against `workingFolder`, the starting process's own (the running app's
        is another), and left unquoted; an address (file:// and the like) or an
        empty line as it is. */
    static juce::String madeAbsolute (const juce::String& commandLine,
                                      const juce::File& workingFolder);

    /** The path the command line names: unquoted, a file URL made local
        (whether or not it exists, so that a notice names the local path).
        A file URL is read as RFC 8089 writes it: the scheme in any letter
        case, an empty or "localhost" authority (or none, "file:/path"), the
        path percent-decoded as UTF-8, a query or fragment dropped. A file URL
        of another host gives no file and, in `problem`, why. */
    static juce::File fileOf (const juce::String& commandLine, juce::String* problem = nullptr);

    /** Reads what the command line hands over, against the library folder, as
        the tape room reads a chosen path. */
    static HandedFile resolve (const juce::String& commandLine, const juce::File& library);

    /** Only an archive imported from the system's temporary folder (where
        other programs leave downloads and attachments) is deleted; anything
        else the user handed over stays where it is. */
    static bool mayDelete (const juce::File& file, const juce::File& tempFolder, bool imported);
};
