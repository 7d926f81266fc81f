/*
 * Decides whether a string may serve as a reel's folder name, and answers with a result that
 * quotes the name and the reason when it may not. The stricter rules for new names run on top of
 * the general ones, so a name accepted for a new reel passes everywhere else. Building a reel's
 * path goes through the general rules first. Only the search for a free copy name looks at the
 * disk; the rest works on text.
 */
#include "ReelName.h"

namespace
{
juce::Result refuse (const juce::String& name, const juce::String& why)
{
    return juce::Result::fail ("\"" + name + "\" cannot be used as a reel name: " + why);
}

bool isWindowsDeviceName (const juce::String& name)
{
    // Windows opens the device whatever the extension ("CON.txt") and ignores
    // spaces before the dot ("NUL .reel").
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;

    // "com5.reel" is cut to "COM5" and matches, while "COM0" fails the digit test and "COM10" the
    // length test.
    if (base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")))
        return base[3] >= '1' && base[3] <= '9';

    return false;
}
} // namespace

juce::Result ReelName::check (const juce::String& name)
{
    if (name.isEmpty())
        return juce::Result::fail ("A reel name cannot be empty.");

    if (name.containsAnyOf ("/\\:"))
        return refuse (name, "it may not contain \"/\", \"\\\" or \":\".");

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f)
            return refuse (name, "it may not contain control characters.");
    }

    // Both characters exist, because an empty name has already been refused.
    const auto first = name[0];
    const auto last = name.getLastCharacter();
    if (first == '.' || first == ' ' || last == '.' || last == ' ')
        return refuse (name, "it may not start or end with a dot or a space.");

    if (isWindowsDeviceName (name))
        return refuse (name, "Windows reserves it for a device.");

    return juce::Result::ok();
}

juce::Result ReelName::checkNew (const juce::String& name)
{
    if (auto result = check (name); result.failed())
        return result;

    if (name.equalsIgnoreCase (untitled))
        return refuse (name, "it is kept for a reel that has not been named.");

    if (name.endsWithIgnoreCase ("(Recovered)"))
        return refuse (name, "names ending in \"(Recovered)\" are kept for recovery copies.");

    return juce::Result::ok();
}

bool ReelName::isReserved (const juce::String& name)
{
    // The suffix is tested without its leading space, so "Song(Recovered)" is reserved too,
    // although folderNameOf would leave it unchanged.
    return name == untitled || name.endsWith ("(Recovered)");
}

juce::String ReelName::freeCopyName (const juce::File& folder, const juce::String& base,
                                     const juce::String& extension)
{
    juce::String name = base + " Copy";

    // The extension counts in the test but is not part of the result. When "Take Copy.wav" and
    // "Take Copy 2.wav" exist, the body runs for 2 and 3 and "Take Copy 3" is returned.
    for (int n = 2; folder.getChildFile (name + extension).exists(); ++n)
        name = base + " Copy " + juce::String (n);

    return name;
}

juce::String ReelName::folderNameOf (const juce::String& engineReelName)
{
    return engineReelName.endsWith (recoveredSuffix)
               ? engineReelName.dropLastCharacters (juce::String (recoveredSuffix).length())
               : engineReelName;
}

juce::Result ReelName::folderIn (const juce::File& library, const juce::String& name,
                                 juce::File& folder)
{
    if (auto result = check (name); result.failed())
        return result;

    const auto candidate = library.getChildFile (name);

    // getChildFile has already resolved the name; check it really is a child.
    if (candidate.getParentDirectory() != library)
        return refuse (name, "it does not name a folder inside the library.");

    folder = candidate;
    return juce::Result::ok();
}
