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

juce::File HandedFile::fileOf (const juce::String& commandLine)
{
    const auto path = unquote (commandLine);

    if (path.isEmpty())
        return {};

    if (path.startsWith ("file://"))
    {
        const auto local = juce::URL (path).getLocalFile();

        if (local.existsAsFile())
            return local;
    }

    if (! juce::File::isAbsolutePath (path))
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);

    return juce::File (path);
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
        // names the library's reel of its name, as a pointer beside it does.
        if (handed.kind == Kind::folder && juce::File::isAbsolutePath (found.reel))
        {
            handed.reelName = handed.file.getFileName();

            if (! TapeRoomFiles::resolve (library, library.getChildFile (handed.reelName))
                      .reel.equalsIgnoreCase (handed.reelName))
            {
                handed.kind = Kind::none;
                handed.reelName = {};
                handed.problem = path
                                 + " is a reel folder outside the library, which holds "
                                   "no reel of its name. Back it up as a zip in the tape "
                                   "room and open that, or move it into the library.";
            }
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
