#include "look/ScaledPicture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A picture with detail in every pixel: a stretch that resampled it would
    show in the comparison. */
juce::Image checkerPicture()
{
    juce::Image picture (juce::Image::RGB, 300, 150, false);

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y,
                                juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 13),
                                              (juce::uint8) (((x ^ y) & 1) * 255)));

    return picture;
}
} // namespace

TEST (ScaledPicture, UnderAScaleItDrawsTheSamePixelsAsAtThatSizeAndRescalesOnce)
{
    // A panel drawn at its design size inside a wrapper that scales it up and
    // centres it a fraction of a pixel in (1100 x 555 in 1920 x 968).
    const auto scale = 968.0f / 555.0f;
    const auto offset = (1920.0f - scale * 1100.0f) / 2.0f;
    ASSERT_GT (offset - std::floor (offset), 0.5f) << "an offset that rounds up";
    const juce::Rectangle<int> design (0, 0, 110, 55);
    const auto width = juce::roundToInt ((float) design.getWidth() * scale);
    const auto height = juce::roundToInt ((float) design.getHeight() * scale);
    const auto shift = juce::roundToInt (offset);

    ScaledPicture underScale (checkerPicture()), atSize (checkerPicture());
    juce::Image scaledImage (juce::Image::ARGB, width + 2, height, true);
    juce::Image plainImage (juce::Image::ARGB, width + 2, height, true);

    for (int paint = 0; paint < 3; ++paint)
    {
        juce::Graphics g (scaledImage);
        g.addTransform (juce::AffineTransform::scale (scale).translated (offset, 0.0f));
        underScale.draw (g, design);
    }

    {
        juce::Graphics g (plainImage);
        atSize.draw (g, { shift, 0, width, height });
    }

    EXPECT_EQ (underScale.getRescaleCount(), 1) << "the copy is kept between paints";
    auto differing = 0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width + 2; ++x)
            differing += scaledImage.getPixelAt (x, y) != plainImage.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0) << "the kept copy lands pixel for pixel, not resampled";
}
