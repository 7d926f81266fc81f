#include "FileChooserParts.h"

#include "ColourContrast.h"
#include "TextSizes.h"

namespace
{
/** The list's own colour `id` when it sets one, else the look's. */
juce::Colour colourOf (juce::LookAndFeel& look, juce::DirectoryContentsDisplayComponent& display,
                       int id)
{
    if (auto* component = dynamic_cast<juce::Component*> (&display))
        return component->findColour (id);

    return look.findColour (id);
}

/** What an unlit row is drawn over: the list's fill. */
juce::Colour listGround (juce::LookAndFeel& look, juce::DirectoryContentsDisplayComponent& display)
{
    if (dynamic_cast<juce::TreeView*> (&display) != nullptr)
        return colourOf (look, display, juce::TreeView::backgroundColourId);

    return colourOf (look, display, juce::ListBox::backgroundColourId);
}

/** The columns' colour for the name's colour `text` on the row's `ground`:
    the name's colour up to a quarter of the way to the ground, as far as it
    still reads there as small text; the name's own colour where no step
    towards the ground reads, or on a see-through ground, which is not known. */
juce::Colour columnColour (juce::Colour text, juce::Colour ground) noexcept
{
    const auto mixed = [text, ground] (float share)
    { return text.interpolatedWith (ground, share); };
    const auto reads = [&mixed, ground] (float share)
    { return ColourContrast::ratio (mixed (share), ground) >= ColourContrast::readableSmallText; };

    if (! ground.isOpaque() || ! reads (0.0f))
        return text;

    // The nearer the ground, the lower the ratio: a bisection finds the
    // largest share that reads.
    auto low = 0.0f, high = 0.25f;

    if (reads (high))
        return mixed (high);

    for (int step = 0; step < 10; ++step)
    {
        const auto middle = (low + high) / 2.0f;
        (reads (middle) ? low : high) = middle;
    }

    return mixed (low);
}
} // namespace

void FileChooserParts::drawRow (juce::LookAndFeel_V4& look, juce::Graphics& g, int width,
                                int height, const juce::File& file, const juce::String& filename,
                                juce::Image* icon, const juce::String& fileSizeDescription,
                                const juce::String& fileTimeDescription, bool isDirectory,
                                bool isItemSelected, int itemIndex,
                                juce::DirectoryContentsDisplayComponent& display)
{
    // The framework's row without its columns, which it would draw dark grey.
    look.juce::LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, {}, {},
                                                   isDirectory, isItemSelected, itemIndex, display);

    // Where and when the framework puts the columns.
    if (width <= 450 || isDirectory)
        return;

    using Display = juce::DirectoryContentsDisplayComponent;
    const auto text = colourOf (
        look, display, isItemSelected ? Display::highlightedTextColourId : Display::textColourId);
    const auto ground = isItemSelected ? colourOf (look, display, Display::highlightColourId)
                                       : listGround (look, display);
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);

    g.setColour (columnColour (text, ground));
    // Half the row, as the framework has it, but never under the least text height.
    g.setFont (juce::jmax ((float) height * 0.5f, TextSizes::leastHeight));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height,
                      juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height,
                      juce::Justification::centredRight, 1);
}

juce::Button* FileChooserParts::createGoUpButton()
{
    auto* button = new juce::TextButton ("Up", "Up to the enclosing folder");
    button->setName ("up");
    return button;
}
