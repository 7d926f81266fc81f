/*
 * Keeps one rendering as a device-pixel image that draw() copies until the size, scale or key
 * differs. Callers chain mix() from value to value to form that key, so their order counts, and a
 * value left out leaves a stale picture when it changes.
 */
#include "CachedDrawing.h"

#include "ScaledPicture.h"

#include <cstring>

void CachedDrawing::draw (juce::Graphics& g, juce::Rectangle<int> area, juce::uint64 newKey,
                          const Render& render)
{
    if (area.isEmpty())
        return;

    // A context that records what is drawn rather than filling pixels (a
    // vector device, a reader of the texts on a screen) gets the drawing itself.
    if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext()) == nullptr)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setOrigin (area.getPosition());
        render (g);
        return;
    }

    const auto newScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * newScale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * newScale));

    if (image.getWidth() != width || image.getHeight() != height)
    {
        image = juce::Image (juce::Image::ARGB, width, height, true);
        valid = false;
    }

    if (! valid || newKey != key || newScale != scale)
    {
        // The image is reused while its size stands, so old pixels would show wherever `render`
        // leaves gaps.
        image.clear (image.getBounds());
        juce::Graphics ig (image);
        // Scales by the rounded size, not by newScale, so the drawing meets the image's edges: 101
        // wide at 1.25 gives 126 pixels and a factor of 126/101.
        ig.addTransform (juce::AffineTransform::scale ((float) width / (float) area.getWidth(),
                                                       (float) height / (float) area.getHeight()));
        render (ig);
        key = newKey;
        scale = newScale;
        valid = true;
        ++renders;
    }

    ScaledPicture::drawAtDevicePixels (g, image, area);
}

juce::uint64 CachedDrawing::mix (juce::uint64 k, juce::uint64 value) noexcept
{
    // FNV-1a over the value's eight bytes.
    for (int i = 0; i < 8; ++i)
    {
        k ^= (value >> (8 * i)) & 0xff;
        k *= 1099511628211ull;
    }

    return k;
}

juce::uint64 CachedDrawing::mix (juce::uint64 k, float value) noexcept
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    // The cast picks the byte-folding overload; a bare 32-bit value would be ambiguous between it
    // and this one.
    return mix (k, (juce::uint64) bits);
}

juce::uint64 CachedDrawing::mix (juce::uint64 k, juce::Colour value) noexcept
{
    return mix (k, (juce::uint64) value.getARGB());
}
