/*
 * Locates the installed scanner and copies it to a target in steps that each end the work on
 * failure. The copy is written under a temporary name, compared with the source, made executable
 * and only then moved to the target's name. That order keeps an unchecked or non-executable copy
 * from ever standing under the target's name.
 */
#include "ScannerCopy.h"

#include "reels/SafeFileWrite.h"

namespace ScannerCopy
{
juce::File installedScanner()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile (installedName);
}

juce::Result install (const juce::File& source, const juce::File& target)
{
    const auto fail = [&target] (const juce::String& why)
    {
        return juce::Result::fail ("Could not prepare the scanner " + target.getFullPathName()
                                   + ": " + why);
    };

    if (! source.existsAsFile())
        return fail ("its source " + source.getFullPathName() + " is missing");

    if (! target.getParentDirectory().createDirectory())
        return fail ("its folder could not be created");

    const auto temp = SafeFileWrite::temporaryFor (target);
    // Whatever already lies under the temporary name goes before the copy is written.
    temp.deleteFile();

    if (! source.copyFileTo (temp))
        return fail ("the copy could not be written");

    // A short or damaged copy must never run in place of the scanner.
    if (! temp.hasIdenticalContentTo (source))
    {
        temp.deleteFile();
        return fail ("the copy differs from " + source.getFullPathName());
    }

    if (! temp.setExecutePermission (true))
    {
        temp.deleteFile();
        return fail ("the copy could not be made executable");
    }

    // Up to here the existing target is untouched, so an earlier failure leaves the previous copy
    // in place.
    if (! temp.moveFileTo (target))
    {
        temp.deleteFile();
        return fail ("the copy could not be renamed");
    }

    return juce::Result::ok();
}
} // namespace ScannerCopy
