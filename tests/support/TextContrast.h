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

/** How well the text in an area reads against the pixels right behind its
    letters, as a shadow or halo leaves them: the contrast ratio between the
    text's strongest pixel and the median of the pixels within two of a text
    pixel. Text pixels are those past the middle between the strongest pixel
    and the area's median. Message thread. */
inline float textContrastBehindLetters (const juce::Image& image, juce::Rectangle<int> area,
                                        bool lightText)
{
    area = area.getIntersection (image.getBounds());

    if (area.isEmpty())
        return 1.0f;

    const auto w = area.getWidth(), h = area.getHeight();
    std::vector<float> levels ((size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            levels[(size_t) (y * w + x)] =
                ColourContrast::luminance (image.getPixelAt (area.getX() + x, area.getY() + y));

    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const auto median = sorted[sorted.size() / 2];
    const auto text = lightText ? sorted.back() : sorted.front();
    const auto middle = (median + text) / 2.0f;
    const auto isText = [&] (int x, int y)
    {
        const auto level = levels[(size_t) (y * w + x)];
        return lightText ? level > middle : level < middle;
    };

    std::vector<float> behind;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (isText (x, y))
                continue;

            auto nearText = false;

            for (int dy = -2; dy <= 2 && ! nearText; ++dy)
                for (int dx = -2; dx <= 2 && ! nearText; ++dx)
                    nearText = x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h
                               && isText (x + dx, y + dy);

            if (nearText)
                behind.push_back (levels[(size_t) (y * w + x)]);
        }

    if (behind.empty())
        return 1.0f;

    std::sort (behind.begin(), behind.end());
    const auto ground = behind[behind.size() / 2];
    return (std::max (ground, text) + 0.05f) / (std::min (ground, text) + 0.05f);
}

/** How well the text in `caption` reads on the face it is drawn on,
    whatever a halo or shadow leaves right behind its letters: the contrast
    ratio between the text's strongest pixel in `caption` and the median of
    the pixels of `face` (the key or field around it) farther than four from
    any text pixel (a halo's width and its smoothed edge). Text pixels are
    those past the middle between the strongest pixel and the caption's
    median, as textContrastBehindLetters finds them; a face the text fills
    reads as textContrastBehindLetters. Message thread. */
inline float textContrastOnFace (const juce::Image& image, juce::Rectangle<int> caption,
                                 juce::Rectangle<int> face, bool lightText)
{
    caption = caption.getIntersection (image.getBounds());
    face = face.getUnion (caption).getIntersection (image.getBounds());

    if (caption.isEmpty())
        return 1.0f;

    const auto levelAt = [&image] (int x, int y)
    { return ColourContrast::luminance (image.getPixelAt (x, y)); };

    std::vector<float> sorted;

    for (int y = caption.getY(); y < caption.getBottom(); ++y)
        for (int x = caption.getX(); x < caption.getRight(); ++x)
            sorted.push_back (levelAt (x, y));

    std::sort (sorted.begin(), sorted.end());
    const auto median = sorted[sorted.size() / 2];
    const auto text = lightText ? sorted.back() : sorted.front();
    const auto middle = (median + text) / 2.0f;

    const auto w = face.getWidth(), h = face.getHeight();
    std::vector<float> levels ((size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            levels[(size_t) (y * w + x)] = levelAt (face.getX() + x, face.getY() + y);

    const auto isText = [&] (int x, int y)
    {
        const auto level = levels[(size_t) (y * w + x)];
        return lightText ? level > middle : level < middle;
    };

    constexpr int reach = 4;
    std::vector<float> ground;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto nearText = false;

            for (int dy = -reach; dy <= reach && ! nearText; ++dy)
                for (int dx = -reach; dx <= reach && ! nearText; ++dx)
                    nearText = x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h
                               && isText (x + dx, y + dy);

            if (! nearText)
                ground.push_back (levels[(size_t) (y * w + x)]);
        }

    if (ground.empty())
        return textContrastBehindLetters (image, caption, lightText);

    std::sort (ground.begin(), ground.end());
    const auto faceLevel = ground[ground.size() / 2];
    return (std::max (faceLevel, text) + 0.05f) / (std::min (faceLevel, text) + 0.05f);
}

/** How well the text in `caption` reads, for text lighter or darker than its
    ground (as a look picks it): the better way of the two, each taking the
    worse of textContrastBehindLetters and textContrastOnFace over `face`,
    since a caption must read on its key's face, not only on a halo round
    its letters. Message thread. */
inline float textContrastEitherWay (const juce::Image& image, juce::Rectangle<int> caption,
                                    juce::Rectangle<int> face)
{
    const auto reading = [&] (bool lightText)
    {
        return std::min (textContrastBehindLetters (image, caption, lightText),
                         textContrastOnFace (image, caption, face, lightText));
    };
    return std::max (reading (true), reading (false));
}

/** textContrastEitherWay for an area that holds the text and its ground only. */
inline float textContrastEitherWay (const juce::Image& image, juce::Rectangle<int> area)
{
    return textContrastEitherWay (image, area, area);
}

/** The looks whose text a screen's contrast tests read: the vintage one and
    the flat one in its light and dark themes. */
struct ContrastLook
{
    const char* name;
    bool flat, dark;
};

inline constexpr ContrastLook contrastLooks[] = { { "vintage", false, false },
                                                  { "flat light", true, false },
                                                  { "flat dark", true, true } };
