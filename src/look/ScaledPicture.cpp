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

    drawAtDevicePixels (g, scaled, area);
}

void ScaledPicture::drawAtDevicePixels (juce::Graphics& g, const juce::Image& image,
                                        juce::Rectangle<int> area)
{
    const auto width = image.getWidth(), height = image.getHeight();

    if (width == area.getWidth() && height == area.getHeight())
    {
        g.drawImageAt (image, area.getX(), area.getY());
        return;
    }

    // Under a scaling transform the copy is already at device pixels: undoing
    // the scale for it leaves the renderer a plain copy, where a stretch by
    // the scale would resample every pixel (tens of milliseconds at 1920 wide).
    // The low quality only lets a fractional offset round to the nearest pixel.
    const juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale ((float) area.getWidth() / (float) width,
                                                          (float) area.getHeight() / (float) height)
                                .translated ((float) area.getX(), (float) area.getY()));
}
