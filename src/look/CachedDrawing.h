#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A drawing kept as an image at the device pixels it is shown at, and drawn
    again only when its area's size, the device scale or its key changes: what
    does not change between paints (a panel's face, a curve whose values stand)
    then costs one copy instead of its paths and gradients. The key is the
    caller's summary of everything the drawing depends on besides the size
    (values, look, theme colours). Message thread. */
class CachedDrawing
{
public:
    /** Draws in the area's own coordinates, (0, 0) at its top left, into a
        cleared image. */
    using Render = std::function<void (juce::Graphics&)>;

    /** Draws the kept image over `area` (in g's coordinates), first drawing it
        anew with `render` when it is missing or out of date; into a context
        that is not a raster of pixels, `render` draws there itself. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area, juce::uint64 key,
               const Render& render);

    /** The next draw renders anew. */
    void invalidate() noexcept { valid = false; }

    /** How often the drawing was rendered; tests see that paints reuse it. */
    int getRenderCount() const noexcept { return renders; }

    /** A key from values: fold each value's bits into the key so far. */
    static juce::uint64 mix (juce::uint64 key, juce::uint64 value) noexcept;
    static juce::uint64 mix (juce::uint64 key, float value) noexcept;
    static juce::uint64 mix (juce::uint64 key, juce::Colour value) noexcept;

    static constexpr juce::uint64 emptyKey = 14695981039346656037ull;

private:
    juce::Image image;
    juce::uint64 key = emptyKey;
    float scale = 0.0f;
    bool valid = false;
    int renders = 0;
};
