#include "ChosenReel.h"

#include "ReelFiles.h"
#include "TapeRoomFiles.h"

namespace
{
juce::String quoted (const juce::File& f)
{
    return "'" + f.getFullPathName() + "'";
}

/** What the user can do with a reel folder outside the library: the machine
    opens library reels only, and the tape room backs up listed reels only, so
    the one step that works from here is a copy into the library. */
juce::String outsideTheLibrary (const juce::File& folder, const juce::File& library)
{
    return " outside the library, which holds no reel of its name. To open it, copy the folder "
           + quoted (folder) + " into the library (" + quoted (library)
           + "); it is listed in the tape room from then on.";
}
} // namespace

ChosenReel ChosenReel::refused (const juce::File& path, const juce::String& problem)
{
    ChosenReel chosen;
    chosen.file = path;
    chosen.problem = problem;
    return chosen;
}

ChosenReel ChosenReel::of (const juce::File& path, const juce::File& library)
{
    ChosenReel chosen;
    chosen.file = path;
    using Found = TapeRoomFiles::Resolution::Kind;
    const auto found = TapeRoomFiles::resolve (library, path);

    switch (found.kind)
    {
    case Found::backup:
        chosen.kind = Kind::archive;
        break;

    case Found::reel:
    {
        chosen.kind = path.isDirectory() ? Kind::folder : Kind::pointer;
        chosen.reelName = found.reel;

        // The machine loads library reels by name: a reel folder elsewhere
        // names the library's reel of its name, as a pointer inside it does
        // (the pointer's name is its folder's then).
        if (chosen.kind == Kind::folder && juce::File::isAbsolutePath (found.reel))
            chosen.reelName = path.getFileName();

        if (! TapeRoomFiles::resolve (library, library.getChildFile (chosen.reelName))
                  .reel.equalsIgnoreCase (chosen.reelName))
        {
            const auto folder = chosen.kind == Kind::folder ? path : path.getParentDirectory();
            chosen.problem =
                quoted (path)
                + (chosen.kind == Kind::folder ? " is a reel folder" : " lies in a reel folder")
                + outsideTheLibrary (folder, library);
            chosen.kind = Kind::none;
            chosen.reelName = {};
        }
        break;
    }

    case Found::missingReel:
        chosen.kind = Kind::pointer;
        break;

    case Found::ignored:
        if (path == juce::File() || ! path.exists())
            chosen.problem = quoted (path) + " does not exist.";
        else if (path.isDirectory())
            chosen.problem = quoted (path) + " is a folder but not a reel's: it holds no "
                             + ReelFiles::settingsFileName + ".";
        else
            chosen.problem =
                quoted (path) + " is not a reel (.reel), a backup (.zip) or a reel folder.";
        break;
    }

    return chosen;
}

juce::String ChosenReel::missingAudioMessage() const
{
    return quoted (file)
           + " is a reel's pointer file without its reel: no reel folder of its name lies "
             "beside it or in the library, so there is no audio to open.\n\nTo hand a reel "
             "on whole, use BACKUP ZIP in the tape room: it writes the reel with its audio "
             "into one file.";
}
