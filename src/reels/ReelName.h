#pragma once

#include <juce_core/juce_core.h>

/** The rules for a reel's name. A reel is a folder directly inside the library,
    named after the reel, so every name that reaches a file operation (typed by
    the user, read from a file, a command line or a folder listing) must be one
    plain folder name that no platform reads as a path, a device or a parent.
    All functions are pure and may be called from any thread. */
class ReelName
{
public:
    /** The engine's name for a reel that has none; its folder is temporary. */
    static constexpr const char* untitled = "Untitled";

    /** What the engine appends to a reel loaded from its recovery copy. */
    static constexpr const char* recoveredSuffix = " (Recovered)";

    /** Ok when `name` is a single folder name that stays inside the library:
        not empty, no path separator or drive colon, no control character, no
        leading or trailing dot or space (so neither "." nor ".."), and not a
        device name reserved by Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
        with or without extension). Otherwise a failure saying why. */
    static juce::Result check (const juce::String& name);

    /** check(), and also refuses the names the system keeps for itself:
        "Untitled" and names ending in "(Recovered)" (any letter case, since a
        case-blind file system would map them onto the reserved folders). For
        creating a reel and for the target of a rename or a save as. */
    static juce::Result checkNew (const juce::String& name);

    /** True for exactly "Untitled" and for names ending in "(Recovered)", letter
        case included: the folders the library's listing leaves out. */
    static bool isReserved (const juce::String& name);

    /** The folder name for the engine's reel name: " (Recovered)" removed. */
    static juce::String folderNameOf (const juce::String& engineReelName);

    /** The first "<base> Copy", "<base> Copy 2", ... that, followed by
        `extension` (".wav", or nothing for a reel's folder), names nothing in
        `folder`: the name proposed for a copy, so that no overwrite question
        comes at once. */
    static juce::String freeCopyName (const juce::File& folder, const juce::String& base,
                                      const juce::String& extension = {});

    /** Sets `folder` to `<library>/<name>` and returns ok when check() accepts
        the name; otherwise leaves `folder` alone and returns check()'s failure. */
    static juce::Result folderIn (const juce::File& library, const juce::String& name,
                                  juce::File& folder);
};
