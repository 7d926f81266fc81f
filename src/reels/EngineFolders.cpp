/*
 * Composes the application-data path here and leaves the full folder pair to locateReelLibrary().
 */
#include "EngineFolders.h"

#include "reels/ReelLibrary.h"

juce::File EngineFolders::standardAppDataFolder()
{
    // getChildFile() only builds a path, so the folder may not exist yet.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KVL")
        .getChildFile ("Tamberlo");
}

EngineFolders EngineFolders::standard()
{
    return locateReelLibrary();
}
