#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The pixels of two pictures of one size whose channels differ by more than
    `tolerance` steps: smoothed edges cut by a clip may round a step or two
    apart from the same edges drawn whole. */
inline int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 2)
{
    auto count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            count += std::abs (p.getAlpha() - q.getAlpha()) > tolerance
                             || std::abs (p.getRed() - q.getRed()) > tolerance
                             || std::abs (p.getGreen() - q.getGreen()) > tolerance
                             || std::abs (p.getBlue() - q.getBlue()) > tolerance
                         ? 1
                         : 0;
        }

    return count;
}

/** `before` with `area` cleared and `component` painted into it again, clipped
    to `area`: what the screen shows after a repaint of `area` alone. */
inline juce::Image repaintedPicture (const juce::Image& before, juce::Component& component,
                                     const juce::RectangleList<int>& area)
{
    auto picture = before.createCopy();

    for (const auto& r : area)
        picture.clear (r);

    juce::Graphics g (picture);
    g.reduceClipRegion (area);
    component.paintEntireComponent (g, true);
    return picture;
}
