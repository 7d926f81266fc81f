/*
 * Checks the pictures embedded in the program against the code that draws them. Most tests fetch
 * an image by name through CustomLookAndFeel::embeddedPicture and measure its pixels: size, alpha
 * channel, pointer angle, holes and symmetry. One compares the raw embedded bytes with a fresh
 * render, so a change to the drawing code needs the pictures embedded again. The last lays out a
 * sheet for viewing by eye and only checks that it was saved.
 */
#include "look/CustomLookAndFeel.h"
#include "support/Screenshots.h"

#include "TamberloPictures.h"
#include "picture_maker/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Plain mean of the three channels, from 0 to 255. Alpha is ignored, so callers that care about
// transparency compare it separately.
float brightness (juce::Colour c)
{
    return (float) (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f;
}

/** The direction (degrees clockwise from 12 o'clock) of the darkest ray from
    a knob frame's centre: the pointer's slot. */
int pointerDegrees (const juce::Image& strip, int frame)
{
    // Frames are stacked downwards in one strip, so a frame's centre lies its index times the
    // frame height further down, plus half a frame of 64 px.
    const juce::Point<float> centre (64.0f, (float) (frame * Pictures::knobFrameSize) + 64.0f);
    int darkest = -1;
    float lowest = 1.0e9f;

    for (int degrees = 0; degrees < 360; ++degrees)
    {
        const auto a = juce::degreesToRadians ((float) degrees);
        float sum = 0.0f;
        // Sampling starts at radius 14 and ends at 34, which leaves out the knob's middle and rim.
        // Each ray has the same 21 samples, so their sums compare directly without averaging.
        for (int r = 14; r <= 34; ++r)
        {
            const auto p = centre.getPointOnCircumference ((float) r, a);
            sum += brightness (strip.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y)));
        }
        // The strict comparison keeps the smallest angle when several rays are equally dark.
        if (sum < lowest)
        {
            lowest = sum;
            darkest = degrees;
        }
    }

    return darkest;
}

int angleDistance (int a, int b)
{
    // The remainder of a negative number is negative in C++, so 360 is added before the second %.
    // For 10 and 350 this gives -340, then 20. The other way round it gives 340, which the next
    // line folds to 20, so the result stays within 0 to 180.
    const auto d = std::abs (((a - b) % 360 + 360) % 360);
    return juce::jmin (d, 360 - d);
}
} // namespace

TEST (Pictures, EveryPictureIsEmbeddedAtItsSize)
{
    // The loop below would pass with a picture missing from the list, so the count is pinned
    // first.
    ASSERT_EQ (Pictures::all().size(), 28u);

    for (const auto& spec : Pictures::all())
    {
        SCOPED_TRACE (spec.name);
        const auto image = CustomLookAndFeel::embeddedPicture (spec.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), spec.width);
        EXPECT_EQ (image.getHeight(), spec.height);
        // These four are the only pictures expected without an alpha channel. The others must have
        // one, even if it was lost only in encoding.
        const auto opaque = juce::StringArray{ "chassis.png", "tape_room_wall.png",
                                               "effect_chassis.png", "instrument_panel.png" }
                                .contains (spec.name);
        EXPECT_EQ (image.hasAlphaChannel(), ! opaque);
    }
}

TEST (Pictures, KnobPointersTurnFromSevenToFiveOClock)
{
    for (const auto* name : { "knob_ivory.png", "knob_grey.png", "knob_green.png" })
    {
        SCOPED_TRACE (name);
        const auto strip = CustomLookAndFeel::embeddedPicture (name);

        for (const auto frame : { 0, 64, 127 })
        {
            SCOPED_TRACE (frame);
            // The angle wanted is in radians and may exceed a full turn. angleDistance wraps it,
            // so it can be compared with the measured 0 to 359.
            const auto expected =
                juce::roundToInt (juce::radiansToDegrees (Pictures::knobAngle (frame)));
            EXPECT_LE (angleDistance (pointerDegrees (strip, frame), expected), 3);
        }

        // About 7 o'clock (210 degrees) at the first frame, 5 o'clock at the last.
        EXPECT_LE (angleDistance (pointerDegrees (strip, 0), 210), 10);
        // The check in the loop would still pass if knobAngle and the drawing were wrong together.
        // These fixed angles tie both ends of the sweep to the clock face.
        EXPECT_LE (angleDistance (pointerDegrees (strip, 127), 150), 10);
    }
}

TEST (Pictures, TheFlangeHasThreeCutOutsAndNoLettering)
{
    const auto flange = CustomLookAndFeel::embeddedPicture ("reel_flange.png");
    // The centre and the grid below assume 600 px: 300 cells of 2 px each.
    ASSERT_EQ (flange.getWidth(), 600);
    const juce::Point<float> centre (300.0f, 300.0f);

    // Transparent regions inside the plate, counted on a 2 px grid.
    constexpr int step = 2, cells = 300;
    // One entry per cell, row by row, where 0 means not visited and any other value is the number
    // of its region.
    std::vector<int> label (cells * cells, 0);
    // A cell is open when it is almost fully transparent and within 285 px of the centre. Without
    // the radius limit, the empty corners outside the round plate would count as regions too.
    auto open = [&] (int cx, int cy)
    {
        const juce::Point<float> p ((float) (cx * step), (float) (cy * step));
        return p.getDistanceFrom (centre) < 285.0f
               && flange.getPixelAt (cx * step, cy * step).getAlpha() < 8;
    };

    int regions = 0;
    for (int start = 0; start < cells * cells; ++start)
    {
        if (label[(size_t) start] != 0 || ! open (start % cells, start / cells))
            continue;

        ++regions;
        std::vector<int> stack{ start };
        // Cells are labelled when pushed, not when popped, so none enters the stack twice. The
        // explicit stack also avoids deep recursion over a large cut-out.
        label[(size_t) start] = regions;

        while (! stack.empty())
        {
            const auto at = stack.back();
            stack.pop_back();
            const auto x = at % cells, y = at / cells;
            const int next[4][2] = { { x + 1, y }, { x - 1, y }, { x, y + 1 }, { x, y - 1 } };

            // The bounds are tested before the label is read. Without the test on x, the left
            // neighbour of column 0 would land on the last cell of the row above.
            for (const auto& n : next)
                if (n[0] >= 0 && n[0] < cells && n[1] >= 0 && n[1] < cells
                    && label[(size_t) (n[1] * cells + n[0])] == 0 && open (n[0], n[1]))
                {
                    label[(size_t) (n[1] * cells + n[0])] = regions;
                    stack.push_back (n[1] * cells + n[0]);
                }
        }
    }

    EXPECT_EQ (regions, 3);

    // Turned by a third it looks the same: lettering or a logo would differ.
    double total = 0.0;
    int samples = 0, mismatches = 0;
    for (const auto r : { 30.0f, 60.0f, 110.0f, 170.0f, 230.0f, 275.0f, 292.0f })
        for (int degrees = 0; degrees < 360; degrees += 3)
        {
            const auto a = juce::degreesToRadians ((float) degrees);
            const auto p = centre.getPointOnCircumference (r, a);
            const auto q =
                centre.getPointOnCircumference (r, a + juce::MathConstants<float>::twoPi / 3.0f);
            const auto c = flange.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
            const auto d = flange.getPixelAt (juce::roundToInt (q.x), juce::roundToInt (q.y));
            const auto diff = std::abs (brightness (c) - brightness (d))
                              + std::abs ((float) c.getAlpha() - (float) d.getAlpha());
            total += diff;
            // Seven radii by 120 angles give 840 samples, so fewer than 16 may differ by more than
            // 40. A mark is met twice, once as p and once as q, so one covering about 8 samples is
            // enough to fail. The average catches fainter differences spread over the plate.
            mismatches += diff > 40.0f ? 1 : 0;
            ++samples;
        }

    EXPECT_LT (total / samples, 4.0);
    EXPECT_LT (mismatches, samples / 50);
}

TEST (Pictures, EachRunDrawsTheSameBytes)
{
    for (const auto* name :
         { "knob_green.png", "fader_cap.png", "rec_on.png", "reel_flange.png", "masking_tape.png" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const auto* embedded = TamberloPictures::getPicture (name, size);
        // Must stop the test here, since the comparison below reads through this pointer. It
        // checks the length as well as the bytes.
        ASSERT_NE (embedded, nullptr);
        const auto drawn = Pictures::encodePng (Pictures::render (name));
        EXPECT_TRUE (drawn.matches (embedded, (size_t) size));
    }
}

TEST (Pictures, PaintsEveryPictureForReview)
{
    juce::Image sheet (juce::Image::ARGB, 1800, 1120, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff5a5a5a));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    int x = 10;
    for (const auto* name : { "knob_ivory.png", "knob_grey.png", "knob_green.png" })
    {
        const auto strip = CustomLookAndFeel::embeddedPicture (name);
        int y = 10;
        for (const auto frame : { 0, 64, 127 })
        {
            // Copies one 128 px frame at its own size, starting at frame * 128 in the strip. Steps
            // of 136 leave 8 px between the pictures.
            g.drawImage (strip, x, y, 128, 128, 0, frame * 128, 128, 128);
            y += 136;
        }
        x += 136;
    }

    auto place = [&g] (const char* name, int px, int py, float scale = 1.0f)
    {
        const auto image = CustomLookAndFeel::embeddedPicture (name);
        g.drawImage (image, juce::Rectangle<float> ((float) px, (float) py,
                                                    (float) image.getWidth() * scale,
                                                    (float) image.getHeight() * scale));
    };

    place ("fader_cap.png", 430, 10);
    place ("thumb_glass.png", 540, 10);
    place ("key_small_off.png", 430, 170);
    place ("key_small_on.png", 540, 170);

    const char* keys[] = { "play", "stop", "rec", "rew", "ff", "rtz", "zero" };
    for (int i = 0; i < 7; ++i)
    {
        // The temporary String lives until the end of the full expression, so the pointer from
        // toRawUTF8 stays valid during the call. Storing it in a variable first would leave it
        // dangling.
        place ((juce::String (keys[i]) + "_off.png").toRawUTF8(), 660 + i * 110, 10);
        place ((juce::String (keys[i]) + "_on.png").toRawUTF8(), 660 + i * 110, 90);
    }

    place ("reel_flange.png", 660, 180, 0.5f);
    place ("glass_cover.png", 10, 430, 0.2f);
    place ("chassis.png", 620, 500, 0.2f);
    place ("masking_tape.png", 1190, 500, 0.2f);
    place ("tape_room_wall.png", 10, 850, 0.25f);

    EXPECT_TRUE (Screenshots::save (sheet, "vintage-pictures"));
}
