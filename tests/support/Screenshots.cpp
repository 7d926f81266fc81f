/*
 * Writes images as PNG files into a folder fixed at build time, creating it if needed.
 */
#include "Screenshots.h"

juce::File Screenshots::folder()
{
    return juce::File (TAMBERLO_SCREENSHOT_DIR);
}

bool Screenshots::save (const juce::Image& image, const juce::String& name)
{
    const auto dir = folder();

    if (! dir.createDirectory())
        return false;

    auto file = dir.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an old picture must go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
