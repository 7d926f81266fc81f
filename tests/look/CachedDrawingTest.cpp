#include "look/CachedDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A drawing with edges at fractions of a unit, so that a copy drawn at
    other pixels than the ones it was made at would show. */
void drawShapes (juce::Graphics& g, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (3.3f, 2.7f, 40.0f, 21.5f);
    g.setColour (colour.contrasting());
    g.drawLine (0.0f, 0.0f, 100.0f, 50.0f, 1.5f);
}

/** The largest difference of one channel between two images of one size. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    auto largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(),
                                  p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha() })
                largest = std::max (largest, std::abs (d));
        }

    return largest;
}
} // namespace

TEST (CachedDrawing, UnderAScaleItCopiesWhatItDrewAtThosePixelsAndDrawsAgainOnlyWhenAsked)
{
    // A face of 100 x 50 units shown 2.5 times larger, on whole device pixels.
    const auto scale = 2.5f;
    const juce::Rectangle<int> area (0, 0, 100, 50);
    CachedDrawing cached;
    juce::Image shown (juce::Image::ARGB, 250, 125, true),
        direct (juce::Image::ARGB, 250, 125, true);
    const auto paint = [&] (juce::uint64 key, juce::Colour colour)
    {
        shown.clear (shown.getBounds());
        juce::Graphics g (shown);
        g.addTransform (juce::AffineTransform::scale (scale));
        cached.draw (g, area, key, [colour] (juce::Graphics& ig) { drawShapes (ig, colour); });
    };

    for (int i = 0; i < 3; ++i)
        paint (1, juce::Colours::orange);

    EXPECT_EQ (cached.getRenderCount(), 1) << "paints with the same key copy the kept drawing";

    {
        juce::Graphics g (direct);
        g.addTransform (juce::AffineTransform::scale (scale));
        drawShapes (g, juce::Colours::orange);
    }

    // Anti-aliased edges over a cleared image are blended twice: within a step.
    EXPECT_LE (largestDifference (shown, direct), 2) << "the copy lands pixel for pixel";

    paint (2, juce::Colours::blue);
    EXPECT_EQ (cached.getRenderCount(), 2) << "a new key draws anew";
    EXPECT_EQ (shown.getPixelAt (60, 30).getBlue(), 255);

    cached.invalidate();
    paint (2, juce::Colours::green);
    EXPECT_EQ (cached.getRenderCount(), 3);
    EXPECT_GT (shown.getPixelAt (60, 30).getGreen(), 100);
}

TEST (CachedDrawing, KeysMixEveryValue)
{
    using C = CachedDrawing;
    EXPECT_NE (C::mix (C::emptyKey, 1.0f), C::mix (C::emptyKey, 1.0001f));
    EXPECT_NE (C::mix (C::mix (C::emptyKey, 1.0f), 2.0f),
               C::mix (C::mix (C::emptyKey, 2.0f), 1.0f));
    EXPECT_NE (C::mix (C::emptyKey, juce::Colours::white),
               C::mix (C::emptyKey, juce::Colours::black));
    EXPECT_EQ (C::mix (C::emptyKey, 0.5f), C::mix (C::emptyKey, 0.5f));
}
