/*
 * Draws a rack unit's background in one of two ways, chosen on each paint by the type of the
 * application's default look. With a ModernLookAndFeel it fills and outlines a rounded panel
 * straight from that look's colours. Otherwise it copies a plate that vintageFront renders once
 * per size and shares between units through the image cache.
 */
#include "RackUnit.h"

#include "look/ModernLookAndFeel.h"

namespace
{
ModernLookAndFeel* flatLook()
{
    // The cast gives null under another kind of look, and that null is what sends paint to the
    // vintage plate.
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

void paintScrew (juce::Graphics& g, float x, float y)
{
    g.setColour (juce::Colours::black);
    // The black disc is 8 px wide and the grey one 6 px, which leaves a dark rim of 1 px.
    g.fillEllipse (x - 4.0f, y - 4.0f, 8.0f, 8.0f);
    g.setColour (juce::Colour (0xffc0c0c0));
    g.fillEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f);
    g.setColour (juce::Colour (0xff555555));
    g.drawLine (x - 2.0f, y - 2.0f, x + 2.0f, y + 2.0f, 1.5f);
    g.drawLine (x - 2.0f, y + 2.0f, x + 2.0f, y - 2.0f, 1.5f);
}
} // namespace

bool RackUnit::isFlatLook()
{
    return flatLook() != nullptr;
}

bool RackUnit::isDarkTheme()
{
    const auto* look = flatLook();
    return look != nullptr && look->cBg.getLightness() < 0.5f;
}

void RackUnit::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (const auto* look = flatLook())
    {
        const auto dark = isDarkTheme();
        const auto face = juce::Rectangle<float> (0.0f, 0.0f, w, h);
        g.setColour (dark ? look->cChassis1 : juce::Colours::white);
        g.fillRoundedRectangle (face, 6.0f);
        g.setColour (
            (dark ? look->cDark : juce::Colour (0xff808080)).withAlpha ((juce::uint8) 0x33));
        g.drawRoundedRectangle (face, 6.0f, 1.0f);
        return;
    }

    g.drawImageAt (vintageFront (getWidth(), getHeight()), 0, 0);
}

juce::Image RackUnit::vintageFront (int width, int height)
{
    // Every unit of the rack has one size: the plate is drawn once per size
    // and kept in the framework's image cache while it is in use.
    const auto key = (juce::int64) 0x5241434b00000000LL + ((juce::int64) width << 16) + height;

    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    // A size of 0 is raised to 1 so that a valid image is made.
    juce::Image plate (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true);
    juce::Graphics g (plate);
    const auto w = (float) width;
    const auto h = (float) height;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2b2b), 0.0f, 0.0f,
                                             juce::Colour (0xff1f1f1f), 0.0f, h, false));
    g.fillAll();

    // The rack ears.
    g.setColour (juce::Colours::black);
    g.drawLine (20.0f, 0.0f, 20.0f, h, 2.0f);
    g.drawLine (w - 20.0f, 0.0f, w - 20.0f, h, 2.0f);

    // For a 300 by 35 unit the screws sit at x 10 and 290 and y 10 and 25, outside the ear lines
    // at x 20 and 280.
    for (const auto x : { 10.0f, w - 10.0f })
        for (const auto y : { 10.0f, h - 10.0f })
            paintScrew (g, x, y);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawRect (0, 0, width, height, 1);
    juce::ImageCache::addImageToCache (plate, key);
    return plate;
}
