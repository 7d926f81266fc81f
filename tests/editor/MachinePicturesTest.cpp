#include "editor/MachinePictures.h"

#include "support/PictureCompare.h"

#include <gtest/gtest.h>

namespace
{
/** A dark pack with its rings at `scale` (the machine's transform), the rings
    either from the kept picture or stroked one by one. */
juce::Image packPicture (float scale, juce::Point<float> centre, float pack,
                         MachinePictures::PackRings* kept)
{
    juce::Image picture (juce::Image::ARGB, 200, 200, true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (juce::Colour (0xff2a1a15));
    g.fillEllipse (juce::Rectangle<float> (2.0f * pack, 2.0f * pack).withCentre (centre));

    if (kept != nullptr)
        kept->draw (g, centre, pack);
    else
        MachinePictures::PackRings::stroke (g, centre, pack);

    return picture;
}
} // namespace

TEST (PackRings, TheKeptPictureLooksLikeTheStrokedRings)
{
    struct Case
    {
        float scale;
        juce::Point<float> centre;
        float pack;
    };

    // The machine's scales at 1360 and 1580 wide and at full size, centres on
    // screen pixels; packs with no ring, one, and the full reel.
    const Case cases[] = { { 0.8f, { 110.0f, 115.0f }, 75.0f },
                           { 0.93f, { 100.0f, 200.0f }, 40.3f },
                           { 1.0f, { 100.0f, 101.0f }, 26.0f },
                           { 1.0f, { 99.0f, 100.0f }, 25.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale) + ", pack " + juce::String (c.pack));
        MachinePictures::PackRings kept;
        const auto stroked = packPicture (c.scale, c.centre, c.pack, nullptr);
        // Drawn twice: the second comes from the picture kept by the first.
        packPicture (c.scale, c.centre, c.pack, &kept);
        const auto fromPicture = packPicture (c.scale, c.centre, c.pack, &kept);

        // The rings add about 7 steps: a picture without them would differ.
        EXPECT_EQ (differingPixels (stroked, fromPicture), 0);
    }
}

TEST (PackRings, AGrowingPackGainsItsRingsAsItPassesThem)
{
    MachinePictures::PackRings kept;
    const juce::Point<float> centre (100.0f, 100.0f);

    // The same picture kept while the pack grows inside one ring's spacing, a
    // new one as it passes the next ring: each matches the stroked rings.
    for (const auto pack : { 30.0f, 31.9f, 32.0f, 33.0f, 60.0f, 28.5f })
    {
        SCOPED_TRACE (pack);
        EXPECT_EQ (differingPixels (packPicture (1.0f, centre, pack, nullptr),
                                    packPicture (1.0f, centre, pack, &kept)),
                   0);
    }
}
