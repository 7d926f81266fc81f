#include "ScaledPicture.h"

#include "CustomLookAndFeel.h"

ScaledPicture::ScaledPicture (const char* embeddedName)
    : ScaledPicture (CustomLookAndFeel::embeddedPicture (embeddedName))
{
}

ScaledPicture::ScaledPicture (juce::Image s) : source (std::move (s)) {}

void ScaledPicture::draw (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (! source.isValid() || area.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * scale));

    if (scaled.getWidth() != width || scaled.getHeight() != height)
    {
        scaled = source.rescaled (width, height, juce::Graphics::highResamplingQuality);
        ++rescales;
    }

    if (width == area.getWidth() && height == area.getHeight())
        g.drawImageAt (scaled, area.getX(), area.getY());
    else
        g.drawImage (scaled, area.toFloat());
}
