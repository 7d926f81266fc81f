#pragma once

#include <juce_core/juce_core.h>

/** Where the engine keeps its files: the application-data folder (settings,
    lock file, presets) and the library folder that holds the reels.
    Tests hand the engine temporary folders; the application uses standard(). */
struct EngineFolders
{
    juce::File appData;
    juce::File library;

    /** The user's application-data folder, KVL/Tamberlo inside it, and the
        library folder: the one chosen by the user, else KVL/Tamberlo/Reels under
        the user's Music folder; both created when missing. Message thread. */
    static EngineFolders standard();

    /** KVL/Tamberlo under the platform's application-data folder. Any thread. */
    static juce::File standardAppDataFolder();
};
