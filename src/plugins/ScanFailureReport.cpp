/*
 * Formats two parallel lists, names and reasons, as text and hands the bytes to a replacing file
 * write.
 */
#include "ScanFailureReport.h"

#include "reels/SafeFileWrite.h"

namespace ScanFailureReport
{
juce::String text (const juce::StringArray& names, const juce::StringArray& reasons)
{
    juce::String t = "Tamberlo Plugin Scan Failure Report\r\n\r\n";

    // The names set the count; StringArray returns an empty string for an index past its end, so a
    // missing reason leaves its line blank.
    for (int i = 0; i < names.size(); ++i)
        t << "- " << names[i] << "\r\n  Reason: " << reasons[i] << "\r\n\r\n";

    return t;
}

juce::File folder()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    if (desktop.isDirectory())
        return desktop;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::Result write (const juce::File& folder, const juce::StringArray& names,
                    const juce::StringArray& reasons)
{
    const auto content = text (names, reasons);
    // The byte count leaves out the terminating null, so no zero byte ends the file.
    return SafeFileWrite::write (folder.getChildFile (fileName),
                                 [&content] (juce::OutputStream& out)
                                 { out.write (content.toRawUTF8(), content.getNumBytesAsUTF8()); });
}
} // namespace ScanFailureReport
