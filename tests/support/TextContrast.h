#pragma once

#include "look/ColourContrast.h"

#include <algorithm>
#include <vector>

/** How well the text in an area of a picture reads: the contrast ratio between
    the text's strongest pixel (the lightest one for text lighter than its
    ground, the darkest for darker text) and the ground, the median of the
    area's pixels, which text covers less than half of. Message thread. */
inline float textContrast (const juce::Image& image, juce::Rectangle<int> area, bool lightText)
{
    std::vector<float> levels;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            levels.push_back (ColourContrast::luminance (image.getPixelAt (x, y)));

    if (levels.empty())
        return 1.0f;

    std::sort (levels.begin(), levels.end());
    const auto ground = levels[levels.size() / 2];
    const auto text = lightText ? levels.back() : levels.front();
    return (std::max (ground, text) + 0.05f) / (std::min (ground, text) + 0.05f);
}
