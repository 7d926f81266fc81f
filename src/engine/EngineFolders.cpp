/*
 * Composes the default locations for application data and for the library of reels from the user's
 * special folders; it builds paths only and creates nothing on disk.
 */
#include "EngineFolders.h"

juce::File EngineFolders::standardAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KVL")
        .getChildFile ("Tamberlo");
}

EngineFolders EngineFolders::standard()
{
    EngineFolders folders;
    folders.appData = standardAppDataFolder();
    folders.library = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                          .getChildFile ("KVL")
                          .getChildFile ("Tamberlo")
                          .getChildFile ("Reels");
    return folders;
}
