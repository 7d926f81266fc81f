#include "HandedFile.h"

#include "reels/ReelFiles.h"
#include "reels/TapeRoomFiles.h"

juce::String HandedFile::unquote (const juce::String& commandLine)
{
    auto text = commandLine;

    if (text.startsWithChar ('"') || text.startsWithChar ('\''))
    {
        text = text.substring (1);

        if (text.endsWithChar ('"') || text.endsWithChar ('\''))
            text = text.dropLastCharacters (1);
    }

    text = text.trim();

    if (text.length() >= 2 && text.startsWithChar ('"') && text.endsWithChar ('"'))
        text = text.substring (1, text.length() - 1);

    return text;
}

namespace
{
bool isFileAddress (const juce::String& path)
{
    return path.startsWithIgnoreCase ("file://");
}

/** "scheme://...", the scheme a letter followed by letters, digits, '+', '-' or '.'. */
bool isAddress (const juce::String& path)
{
    const auto scheme = path.upToFirstOccurrenceOf ("://", false, false);
    return scheme.length() < path.length() && juce::CharacterFunctions::isLetter (scheme[0])
           && scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "0123456789+-.");
}

/** Ends the sentence that tells of a reel folder outside the library. */
constexpr const char* outsideTheLibrary =
    " outside the library, which holds no reel of its name. Back it up as a zip in the tape "
    "room and open that, or move it into the library.";
} // namespace

juce::String HandedFile::madeAbsolute (const juce::String& commandLine,
                                       const juce::File& workingFolder)
{
    const auto path = unquote (commandLine);

    if (path.isEmpty() || isAddress (path) || juce::File::isAbsolutePath (path))
        return commandLine;

    return workingFolder.getChildFile (path).getFullPathName();
}

juce::File HandedFile::fileOf (const juce::String& commandLine)
{
    const auto path = unquote (commandLine);

    if (path.isEmpty())
        return {};

    // A folder's address too: the tape room takes reel folders.
    if (isFileAddress (path))
        return juce::URL (path).getLocalFile();

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

HandedFile HandedFile::resolve (const juce::String& commandLine, const juce::File& library)
{
    HandedFile handed;
    handed.file = fileOf (commandLine);
    const auto path = "'" + handed.file.getFullPathName() + "'";
    using Found = TapeRoomFiles::Resolution::Kind;
    const auto found = TapeRoomFiles::resolve (library, handed.file);

    switch (found.kind)
    {
    case Found::backup:
        handed.kind = Kind::archive;
        break;

    case Found::reel:
        handed.kind = handed.file.isDirectory() ? Kind::folder : Kind::pointer;
        handed.reelName = found.reel;

        // The machine loads library reels by name: a reel folder elsewhere
        // names the library's reel of its name, as a pointer inside it does
        // (the pointer's name is its folder's then).
        if (handed.kind == Kind::folder && juce::File::isAbsolutePath (found.reel))
            handed.reelName = handed.file.getFileName();

        if (! TapeRoomFiles::resolve (library, library.getChildFile (handed.reelName))
                  .reel.equalsIgnoreCase (handed.reelName))
        {
            handed.problem =
                path
                + (handed.kind == Kind::folder ? " is a reel folder" : " lies in a reel folder")
                + outsideTheLibrary;
            handed.kind = Kind::none;
            handed.reelName = {};
        }
        break;

    case Found::missingReel:
        handed.kind = Kind::pointer;
        break;

    case Found::ignored:
        if (handed.file == juce::File() || ! handed.file.exists())
            handed.problem = path + " does not exist.";
        else if (handed.file.isDirectory())
            handed.problem = path + " is a folder but not a reel's: it holds no "
                             + ReelFiles::settingsFileName + ".";
        else
            handed.problem = path + " is not a reel (.reel), a backup (.zip) or a reel folder.";
        break;
    }

    return handed;
}

bool HandedFile::mayDelete (const juce::File& file, const juce::File& tempFolder, bool imported)
{
    return imported && tempFolder != juce::File() && file.isAChildOf (tempFolder);
}
