/*
 * Paints the machine's parts: screws, guide rollers, heads, tension arms and reels. A null Flat
 * pointer selects the shaded vintage look, and any other the plain one, whose colours mostly come
 * from its pick function. Sizes and roller positions shared with the mouse come from
 * MachineGeometry, so the parts are drawn where they are grabbed. The functions keep nothing
 * between calls; only PackRings does, holding a picture of the tape rings that drawReel reuses
 * from paint to paint.
 */
#include "MachinePictures.h"

#include "MachineGeometry.h"
#include "look/ColourContrast.h"
#include "look/MachineFonts.h"

namespace MachinePictures
{
juce::Colour headLabelColour (const Flat* flat, juce::Colour onDarkDeck)
{
    if (flat == nullptr)
        return juce::Colours::black;

    // onDarkDeck counts only on the dark flat deck. The light one starts from a fixed grey, and
    // the vintage look ignores the argument, which is why drawFixedHead can pass an empty colour
    // there.
    return flat->dark ? onDarkDeck
                      : ColourContrast::nearestReadable (juce::Colour (0xff7f8c8d),
                                                         { juce::Colours::white },
                                                         ColourContrast::readableSmallText);
}

void drawScrew (juce::Graphics& g, juce::Point<float> c, float r)
{
    // The gradient runs from the upper left corner to the lower right, so the light seems to come
    // from the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffdddddd), c.x - r, c.y - r,
                                             juce::Colour (0xff555555), c.x + r, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xff555555).darker (0.67f));
    // Half the length of each stroke of the cross: 2.4 for a screw of radius 8.
    const auto h = 0.3f * r;
    g.drawLine (c.x - h, c.y, c.x + h, c.y, 2.0f);
    g.drawLine (c.x, c.y - h, c.x, c.y + h, 2.0f);
}

void drawGuideRoller (juce::Graphics& g, juce::Point<float> c, const Flat* flat)
{
    constexpr float r = 16.0f;
    const auto disc = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c);

    if (flat != nullptr)
    {
        g.setColour (flat->pick (0xff2a2a2a, 0xffecf0f1));
        g.fillEllipse (disc);
        g.setColour (flat->pick (0xff444444, 0xff95a5a6));
        g.drawEllipse (disc, 2.0f);
        g.setColour (flat->pick (0xff111111, 0xff34495e));
        // This takes full sizes, not radii: 0.8 * 16 gives a hub 12.8 across.
        g.fillEllipse (disc.withSizeKeepingCentre (0.8f * r, 0.8f * r));
        return;
    }

    // The shadow goes first, so that the disc covers all but its lower right edge.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (disc.translated (2.0f, 4.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8e8e8), c.x - r, c.y - r,
                                             juce::Colour (0xff666666), c.x + r, c.y + r, true));
    g.fillEllipse (disc);
    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawEllipse (disc.withSizeKeepingCentre (1.3f * r, 1.3f * r), 1.0f);
    drawScrew (g, c, 8.0f);
}

// x is the left edge of a 40 wide mount and y the line the head's face rests near; the body rises
// 36 above it. The label box is 60 wide and starts at x - 10, which centres it on the head's
// middle at x + 20.
void drawFixedHead (juce::Graphics& g, float x, float y, const juce::String& label,
                    const Flat* flat)
{
    if (flat != nullptr)
    {
        g.setColour (flat->pick (0xff444444, 0xff34495e));
        g.fillRoundedRectangle (x + 6.0f, y - 36.0f, 28.0f, 36.0f, 2.0f);
        g.setColour (flat->pick (0xff808080, 0xffffffff));
        g.fillRect (x + 19.0f, y - 8.0f, 2.0f, 8.0f);
        g.setColour (headLabelColour (flat, juce::Colour (0xff888888)));
        g.setFont (MachineFonts::caption (10.0f));
        g.drawText (label, juce::Rectangle<float> (x - 10.0f, y - 52.0f, 60.0f, 12.0f),
                    juce::Justification::centred, false);
        return;
    }

    g.setColour (juce::Colour (0xffb0b0b0));
    g.fillRoundedRectangle (x, y - 30.0f, 40.0f, 24.0f, 2.0f);
    g.setColour (juce::Colour (0xff555555));
    g.fillEllipse (x + 1.0f, y - 22.0f, 4.0f, 4.0f);
    g.fillEllipse (x + 31.0f, y - 22.0f, 4.0f, 4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff888888), 0.0f, y - 36.0f,
                                             juce::Colour (0xff666666), 0.0f, y, false));
    g.fillRoundedRectangle (x + 8.0f, y - 36.0f, 24.0f, 36.0f, 1.0f);

    juce::Path face;
    face.startNewSubPath (x + 8.0f, y - 12.0f);
    face.lineTo (x + 8.0f, y - 2.0f);
    // The curve does not reach its control point: between ends at y - 2 and a control at y + 3 it
    // bulges to y + 0.5 in the middle.
    face.quadraticTo (x + 20.0f, y + 3.0f, x + 32.0f, y - 2.0f);
    face.lineTo (x + 32.0f, y - 12.0f);
    face.closeSubPath();
    g.setColour (juce::Colour (0xff444444));
    g.fillPath (face);

    g.setColour (headLabelColour (nullptr, {}));
    g.setFont (MachineFonts::caption (10.0f));
    g.drawText (label, juce::Rectangle<float> (x - 10.0f, y - 50.0f, 60.0f, 10.0f),
                juce::Justification::centred, false);
}

void drawTensionArm (juce::Graphics& g, juce::Point<float> pivot, float angle, const Flat* flat)
{
    constexpr auto length = MachineGeometry::armLength;
    juce::Path bar;
    // The bar is outlined hanging straight down from the origin, 12 wide at the pivot and 8 at the
    // tip, which is the pose for angle 0.
    bar.startNewSubPath (-6.0f, 0.0f);
    bar.lineTo (6.0f, 0.0f);
    bar.lineTo (4.0f, length);
    bar.lineTo (-4.0f, length);
    bar.closeSubPath();
    // Rotation comes before the move; the other way round the bar would swing about the origin
    // instead of its pivot.
    const auto turn = juce::AffineTransform::rotation (angle).translated (pivot);
    bar.applyTransform (turn);
    // armRoller applies the same turn to the bar's end, so the roller stays on the tip at any
    // angle.
    const auto tip = MachineGeometry::armRoller (pivot, angle);
    const auto roller = juce::Rectangle<float> (16.0f, 16.0f).withCentre (tip);

    if (flat != nullptr)
    {
        g.setColour (flat->pick (0xff333333, 0xffbdc3c7));
        g.fillPath (bar);
        g.setColour (flat->pick (0xff444444, 0xff95a5a6));
        g.strokePath (bar, juce::PathStrokeType (1.5f));
        g.setColour (flat->pick (0xff1a1a1a, 0xff34495e));
        g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (pivot));
        g.setColour (flat->pick (0xff555555, 0xffffffff));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (pivot));
        g.setColour (juce::Colour (0xff1abc9c));
        g.fillEllipse (roller);
        g.setColour (juce::Colour (0xff16a085));
        g.drawEllipse (roller, 1.0f);
        return;
    }

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    // The bar is already turned, so this offset is in deck directions and the shadow falls the
    // same way at every angle.
    g.fillPath (bar, juce::AffineTransform::translation (2.0f, 2.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe0e0e0), pivot.x, pivot.y,
                                             juce::Colour (0xff999999), tip.x, tip.y, false));
    g.fillPath (bar);
    g.setColour (juce::Colour (0xff555555));
    g.strokePath (bar, juce::PathStrokeType (1.0f));
    drawScrew (g, pivot, 9.0f);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (roller.translated (2.0f, 2.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, roller.getX(), roller.getY(),
                                             juce::Colour (0xff808080), roller.getRight(),
                                             roller.getBottom(), true));
    g.fillEllipse (roller);
    g.setColour (juce::Colours::black);
    g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (tip));
}

namespace
{
constexpr float firstRing = 26.0f, ringSpacing = 2.0f, ringWidth = 0.5f;

// Rings lie at radius 26, 28, 30 and so on up to the pack's edge. A pack of 25 has none, one of 26
// has one and one of 75 has 1 + 24 = 25, the outermost at 74.
int ringsWithin (float pack) noexcept
{
    return pack < firstRing ? 0 : 1 + (int) std::floor ((pack - firstRing) / ringSpacing);
}
} // namespace

// Strokes the rings straight into the given context; draw uses it to fill its picture.
void PackRings::stroke (juce::Graphics& g, juce::Point<float> c, float pack)
{
    g.setColour (juce::Colours::white.withAlpha (8.0f / 255.0f));

    for (int i = 0, n = ringsWithin (pack); i < n; ++i)
    {
        const auto radius = firstRing + ringSpacing * (float) i;
        g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c),
                       ringWidth);
    }
}

void PackRings::draw (juce::Graphics& g, juce::Point<float> c, float pack)
{
    const auto count = ringsWithin (pack);

    // From here on there is at least one ring, which the count - 1 below relies on.
    if (count == 0)
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The picture's centre on a whole pixel, so that a centre on a pixel lands
    // exactly; elsewhere it lands within half a pixel.
    const auto half =
        std::ceil ((firstRing + ringSpacing * (float) (count - 1) + ringWidth + 1.0f) * scale);
    // Half the picture's side, back in drawing units. With 25 rings at scale 1, half is ceil
    // (75.5) = 76, so the picture is 152 pixels wide and outer is 76.
    const auto outer = half / scale;

    // Ring count and pixel scale decide the whole picture, so the exact pack need not be compared:
    // packs from 74 to just under 76 share one. Two reels with different counts sharing one
    // PackRings would render it anew at each call.
    if (count != ringCount || scale != pixelScale)
    {
        const auto size = juce::jmax (1, 2 * (int) half);
        // The true clears the picture to transparent, so the pack shows between the rings.
        picture = juce::Image (juce::Image::ARGB, size, size, true);
        juce::Graphics pg (picture);
        pg.addTransform (juce::AffineTransform::scale (scale));
        stroke (pg, { outer, outer }, pack);
        ringCount = count;
        pixelScale = scale;
    }

    // At the screen's pixel size already: a blit at the nearest whole pixel.
    juce::Graphics::ScopedSaveState state (g);
    // The saved state restores the caller's quality on return, so the flange that drawReel draws
    // next is not affected.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The scale turns picture pixels back into drawing units, and the shift by outer puts the
    // picture's middle on c.
    g.drawImageTransformed (
        picture, juce::AffineTransform::scale (1.0f / scale).translated (c.x - outer, c.y - outer));
}

// Paints from the bottom up, since each layer covers part of the one before: in the vintage look
// pack, rings, hub and then the flange picture. The flat look uses neither the flange picture nor
// the rings and shows the turning by its three holes alone.
void drawReel (juce::Graphics& g, juce::Point<float> c, float pack, float angle,
               const juce::Image& flange, PackRings& rings, const Flat* flat)
{
    constexpr auto r = MachineGeometry::flangeRadius;
    const auto disc = [&c] (float radius)
    { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c); };

    if (flat != nullptr)
    {
        g.setColour (flat->pick (0xff333333, 0xfff0f2f5));
        g.fillEllipse (disc (r));
        g.setColour (flat->pick (0xff111111, 0xff2a363b));
        g.fillEllipse (disc (pack));
        g.setColour (flat->pick (0xff555555, 0xffbdc3c7));
        g.fillEllipse (disc (10.0f));
        g.setColour (juce::Colour (0xff808080).withAlpha (0.5f));
        g.drawEllipse (disc (12.0f), 2.0f);
        g.setColour (juce::Colours::white);

        for (int i = 0; i < 3; ++i)
        {
            // The holes sit 120 degrees apart, 0.65 * 85 = 55.25 from the centre. They are painted
            // over the pack, so they stay visible however full the reel is.
            const auto a = angle + (float) i * juce::MathConstants<float>::twoPi / 3.0f;
            const auto hole = c.getPointOnCircumference (0.65f * r, a);
            g.fillEllipse (juce::Rectangle<float> (24.0f, 24.0f).withCentre (hole));
        }

        return;
    }

    g.setColour (juce::Colour (0xff2a1a15));
    g.fillEllipse (disc (pack));
    rings.draw (g, c, pack);

    g.setColour (juce::Colour (0xff555555));
    g.fillEllipse (disc (15.0f));

    // Without a valid picture the reel is left as pack, rings and hub, and angle has no effect.
    if (flange.isValid())
    {
        // 170 is twice the flange radius. The one factor serves both directions, so the picture
        // keeps its proportions; one 340 wide is drawn at half size.
        const auto scale = 170.0f / (float) flange.getWidth();
        // The picture's middle is moved to the origin first, so that scaling and turning happen
        // about it; only then does it go to the reel's centre. Any other place for the first step
        // would make the flange wobble.
        g.drawImageTransformed (
            flange, juce::AffineTransform::translation (-0.5f * (float) flange.getWidth(),
                                                        -0.5f * (float) flange.getHeight())
                        .scaled (scale)
                        .rotated (angle)
                        .translated (c));
    }
}

} // namespace MachinePictures
