#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A large picture drawn stretched over an area from a copy rescaled once to
    the area's size in device pixels and kept until that size changes:
    stretching a 1920-wide picture on every paint costs tens of milliseconds,
    drawing the kept copy pixel for pixel a fraction of one. Message thread. */
class ScaledPicture
{
public:
    /** The embedded picture of that name (CustomLookAndFeel::embeddedPicture). */
    explicit ScaledPicture (const char* embeddedName);
    explicit ScaledPicture (juce::Image source);

    /** Draws the picture over `area` (in g's coordinates); nothing for a
        missing picture. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area);

    bool isValid() const noexcept { return source.isValid(); }

    /** Draws `image`, made at `area`'s size in device pixels, over `area`
        pixel for pixel: under a scaling transform the scale is undone for it,
        so that the renderer copies where a stretch would resample. */
    static void drawAtDevicePixels (juce::Graphics& g, const juce::Image& image,
                                    juce::Rectangle<int> area);
    /** How often a copy was made; tests see that paints reuse it. */
    int getRescaleCount() const noexcept { return rescales; }

private:
    juce::Image source, scaled;
    int rescales = 0;
};
