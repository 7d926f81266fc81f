#pragma once

#include <juce_core/juce_core.h>

/** What a path opens when it is handed over (a command line, a second start)
    or chosen in the tape room (OPEN..., a drop): one reading, so that both
    open the same reel and give the same words for a path they cannot open.
    GUI-free; any thread; reads the file system only. */
struct ChosenReel
{
    enum class Kind
    {
        none,    // names no reel or backup that can be opened: `problem` says why
        pointer, // a reel's pointer file
        folder,  // a reel folder (one holding settings.xml)
        archive  // a backup archive, to be imported into the library
    };

    juce::File file;
    Kind kind = Kind::none;

    /** The library reel to open (for a reel folder outside the library, the
        library's reel of its name, as for a pointer beside it). Empty for a
        pointer that names none (then the missing-audio notice is due), for
        archives and for none. */
    juce::String reelName;

    /** For none: why the path cannot be opened, with the path and what the
        user can do about it. */
    juce::String problem;

    /** The titles of the notices for a path that opens nothing. */
    static constexpr const char* cannotOpenTitle = "Cannot Open";
    static constexpr const char* missingAudioTitle = "Missing Audio Files";

    /** Reads `path` against the library folder. */
    static ChosenReel of (const juce::File& path, const juce::File& library);

    /** A path that names nothing: `problem` as given, the kind none. */
    static ChosenReel refused (const juce::File& path, const juce::String& problem);

    /** A pointer file whose reel folder is nowhere: opens nothing, and
        missingAudioMessage() says so. */
    bool needsMissingAudioNotice() const noexcept
    {
        return kind == Kind::pointer && reelName.isEmpty();
    }

    /** The missing-audio notice's text, naming the pointer's path. */
    juce::String missingAudioMessage() const;
};
