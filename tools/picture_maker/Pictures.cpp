/*
 * Draws a fixed set of interface pictures in code and turns them into PNG bytes. A table pairs
 * each picture's name and size with the function that draws it: all() hands out the names and
 * sizes, render() finds an entry by name and runs its function, and encodePng() packs an image for
 * storage. The drawing functions build on shared helpers for lettering, key bodies, screws and
 * brushed rows, and take their images from blank() or opaque(). Randomness comes from fixed seeds,
 * so a picture comes out the same on each run. The lookup tables are built on first use and not
 * changed afterwards.
 */
#include "Pictures.h"

#include <png.h>

#include <cmath>
#include <functional>
#include <map>

namespace Pictures
{
namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::Point;
using juce::Rectangle;

constexpr float pi = juce::MathConstants<float>::pi;

Image blank (int width, int height)
{
    // The true flag clears the pixels, so whatever is not painted stays transparent. The software
    // image type keeps the pixels in plain memory and draws with JUCE's own renderer instead of
    // the platform's.
    return Image (Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// The opaque pictures carry no alpha: they decode and draw faster.
Image opaque (int width, int height)
{
    // Cleared to black with no transparent pixels possible, so callers first cover the full bounds
    // with brushRows and then draw details on top.
    return Image (Image::RGB, width, height, true, juce::SoftwareImageType());
}

// Engraved capitals for the transport keys, as strokes in a box one unit high
// and 0.6 wide: the machine's lettering is part of our own drawing, not a font.
const std::map<juce::juce_wchar, std::vector<std::vector<Point<float>>>>& strokeGlyphs()
{
    // y runs downwards, 0 at the top of the capital and 1 at its foot. Each inner list is one pen
    // stroke and needs at least one point, because letters() reads its first element unasked. A
    // closed shape such as O repeats its first point at the end. A new key label needs its
    // characters added here.
    static const std::map<juce::juce_wchar, std::vector<std::vector<Point<float>>>> glyphs = {
        { 'A', { { { 0, 1 }, { 0.3f, 0 }, { 0.6f, 1 } }, { { 0.12f, 0.62f }, { 0.48f, 0.62f } } } },
        { 'C',
          { { { 0.6f, 0.15f },
              { 0.45f, 0 },
              { 0.15f, 0 },
              { 0, 0.2f },
              { 0, 0.8f },
              { 0.15f, 1 },
              { 0.45f, 1 },
              { 0.6f, 0.85f } } } },
        { 'E',
          { { { 0.55f, 0 }, { 0, 0 }, { 0, 1 }, { 0.55f, 1 } },
            { { 0, 0.5f }, { 0.45f, 0.5f } } } },
        { 'L', { { { 0, 0 }, { 0, 1 }, { 0.55f, 1 } } } },
        { 'O',
          { { { 0.15f, 0 },
              { 0.45f, 0 },
              { 0.6f, 0.2f },
              { 0.6f, 0.8f },
              { 0.45f, 1 },
              { 0.15f, 1 },
              { 0, 0.8f },
              { 0, 0.2f },
              { 0.15f, 0 } } } },
        { 'P',
          { { { 0, 1 },
              { 0, 0 },
              { 0.45f, 0 },
              { 0.6f, 0.12f },
              { 0.6f, 0.38f },
              { 0.45f, 0.5f },
              { 0, 0.5f } } } },
        { 'R',
          { { { 0, 1 },
              { 0, 0 },
              { 0.45f, 0 },
              { 0.6f, 0.12f },
              { 0.6f, 0.38f },
              { 0.45f, 0.5f },
              { 0, 0.5f } },
            { { 0.3f, 0.5f }, { 0.6f, 1 } } } },
        { 'S',
          { { { 0.6f, 0.12f },
              { 0.45f, 0 },
              { 0.15f, 0 },
              { 0, 0.12f },
              { 0, 0.38f },
              { 0.15f, 0.5f },
              { 0.45f, 0.5f },
              { 0.6f, 0.62f },
              { 0.6f, 0.88f },
              { 0.45f, 1 },
              { 0.15f, 1 },
              { 0, 0.88f } } } },
        { 'T', { { { 0, 0 }, { 0.6f, 0 } }, { { 0.3f, 0 }, { 0.3f, 1 } } } },
        { 'Y', { { { 0, 0 }, { 0.3f, 0.5f }, { 0.6f, 0 } }, { { 0.3f, 0.5f }, { 0.3f, 1 } } } },
        { 'Z', { { { 0, 0 }, { 0.6f, 0 }, { 0, 1 }, { 0.6f, 1 } } } },
        { '<', { { { 0.5f, 0.05f }, { 0, 0.5f }, { 0.5f, 0.95f } } } },
        { '>', { { { 0, 0.05f }, { 0.5f, 0.5f }, { 0, 0.95f } } } },
    };
    return glyphs;
}

/** The text as one stroked outline of capitals `height` high, centred on `centre`. */
Path letters (const juce::String& text, float height, float weight, Point<float> centre)
{
    // Both are fractions of the letter height. PLAY at height 16 is (4 * 0.6 + 3 * 0.3) * 16 =
    // 52.8 wide, so centred on x = 50 it starts at 23.6.
    constexpr float glyphWidth = 0.6f, gap = 0.3f;
    const auto count = (float) text.length();
    const auto width = (count * glyphWidth + (count - 1.0f) * gap) * height;

    Path strokes;
    auto x = centre.x - width / 2.0f;
    const auto top = centre.y - height / 2.0f;

    for (auto c : text)
    {
        // A character without a glyph draws nothing but still takes up its full advance, which
        // keeps the centring in step with the text length.
        if (auto found = strokeGlyphs().find (c); found != strokeGlyphs().end())
        {
            for (const auto& line : found->second)
            {
                strokes.startNewSubPath (x + line[0].x * height, top + line[0].y * height);
                for (size_t i = 1; i < line.size(); ++i)
                    strokes.lineTo (x + line[i].x * height, top + line[i].y * height);
            }
        }

        x += (glyphWidth + gap) * height;
    }

    Path outline;
    // Turns the open strokes into a closed shape, so callers fill the result instead of stroking
    // it. Square ends and the pen's own thickness reach half of `weight` beyond the nominal box:
    // at height 16 and weight 2.6 the letters stand about 18.6 high.
    juce::PathStrokeType (weight, juce::PathStrokeType::mitered, juce::PathStrokeType::square)
        .createStrokedPath (outline, strokes);
    return outline;
}

// A knob frame: a knurled skirt and a domed cap lit from the top left; the
// slotted pointer and the skirt's ridges turn, the light does not.
void drawKnob (Graphics& g, Colour body, float angle)
{
    // The coordinates here are fixed for a frame 128 units wide and do not follow knobFrameSize.
    // Another frame size needs this function redrawn or scaled.
    const Point<float> c (64.0f, 64.0f);

    // Four faint discs, 104 to 116 across, overlap into a shadow that is darkest inside and fades
    // at its edge. The largest reaches down to 64 + 4 + 58 = 126, which still fits the frame.
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.12f));
        g.fillEllipse (Rectangle<float> (104.0f + (float) i * 4.0f, 104.0f + (float) i * 4.0f)
                           .withCentre (c.translated (0.0f, 4.0f)));
    }

    const auto skirt = Rectangle<float> (100.0f, 100.0f).withCentre (c);
    // The gradient runs between the skirt's corners and ignores `angle`, so the lit side stays at
    // the top left in each frame.
    g.setGradientFill (juce::ColourGradient (body.darker (0.35f), skirt.getX(), skirt.getY(),
                                             body.darker (1.1f), skirt.getRight(),
                                             skirt.getBottom(), false));
    g.fillEllipse (skirt);

    // Knurling: 60 ridges round the skirt.
    for (int i = 0; i < 60; ++i)
    {
        // Angles are radians clockwise from twelve o'clock. The ridges are 6 degrees apart, so a
        // turn of exactly 6 degrees looks the same on the skirt, and it takes the index line and
        // the slot to show the position.
        const auto a = angle + (float) i * 2.0f * pi / 60.0f;
        g.setColour (Colour (0x30000000));
        g.drawLine ({ c.getPointOnCircumference (43.0f, a), c.getPointOnCircumference (49.5f, a) },
                    1.4f);
    }

    // Index line on the skirt.
    g.setColour (Colour (0xfff4f0e6));
    // The inner end at radius 41 lies just under the cap's dark rim, which is drawn later with
    // radius 41.5. That way the line seems to come out from beneath the cap.
    g.drawLine (
        { c.getPointOnCircumference (41.0f, angle), c.getPointOnCircumference (49.0f, angle) },
        3.0f);

    const auto cap = Rectangle<float> (80.0f, 80.0f).withCentre (c);
    g.setColour (body.darker (0.6f));
    g.fillEllipse (cap.expanded (1.5f));
    // A radial gradient whose centre sits up and to the left of the knob's own, which makes the
    // flat disc look domed.
    juce::ColourGradient dome (body.brighter (0.45f), c.x - 18.0f, c.y - 22.0f, body.darker (0.25f),
                               c.x + 40.0f, c.y + 40.0f, true);
    g.setGradientFill (dome);
    g.fillEllipse (cap);

    // The slot: a dark groove with a lit lower lip.
    const auto from = c.getPointOnCircumference (9.0f, angle);
    const auto to = c.getPointOnCircumference (36.0f, angle);
    // The light copy goes first, shifted right and down by a fixed amount, and the dark groove
    // then covers all but a thin edge of it. Because the shift does not turn with the knob, the
    // light seems to come from the same side at any angle.
    g.setColour (body.brighter (0.6f).withAlpha (0.7f));
    g.drawLine ({ from.translated (0.6f, 1.2f), to.translated (0.6f, 1.2f) }, 5.0f);
    g.setColour (Colour (0xff1c1a17));
    g.drawLine ({ from, to }, 4.5f);
}

Image knobStrip (Colour body)
{
    // Frames are stacked from top to bottom, frame 0 first. The table lists the strips as 128 x
    // 16384, the height of 128 square frames.
    auto image = blank (knobFrameSize, knobFrameSize * knobFrames);
    Graphics g (image);

    for (int frame = 0; frame < knobFrames; ++frame)
    {
        // setOrigin is relative to the current origin and clipping only ever narrows, so both must
        // be undone after each frame. Without the saved state, frame 2 would start at 0 + 1 + 2 =
        // 3 frame heights.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (0, frame * knobFrameSize);
        // Set after the origin moves, so it is in the frame's own coordinates. It keeps a frame's
        // drawing from spilling into its neighbours in the strip.
        g.reduceClipRegion (0, 0, knobFrameSize, knobFrameSize);
        drawKnob (g, body, knobAngle (frame));
    }

    return image;
}

Image faderCap()
{
    auto image = blank (90, 136);
    Graphics g (image);
    // The body ends at y = 134, and the shadow drawn 2 lower ends at 136, the last row of the
    // picture. A deeper shadow needs a taller image and a new size in the table.
    const Rectangle<float> body (3.0f, 2.0f, 84.0f, 132.0f);

    g.setColour (Colour (0x50000000));
    g.fillRoundedRectangle (body.translated (0.0f, 2.0f), 7.0f);
    // Both ends share one shade and the two lighter stops lie between them, so the cap looks
    // rounded from side to side.
    juce::ColourGradient side (Colour (0xffcfc6ae), body.getX(), 0.0f, Colour (0xffcfc6ae),
                               body.getRight(), 0.0f, false);
    side.addColour (0.3, Colour (0xfff3ecd8));
    side.addColour (0.7, Colour (0xffe6ddc5));
    g.setGradientFill (side);
    g.fillRoundedRectangle (body, 7.0f);

    // Grip ridges above and below the centre line: a shadow and a highlight each.
    for (int i = 0; i < 7; ++i)
        for (const auto y : { 14.0f + (float) i * 6.5f, 80.0f + (float) i * 6.5f })
        {
            // The upper ridges fill y = 14 to 56 and the lower ones 80 to 122, each group 12 away
            // from the middle at 68.
            g.setColour (Colour (0x55000000));
            g.fillRect (body.getX() + 6.0f, y, body.getWidth() - 12.0f, 2.0f);
            g.setColour (Colour (0x90ffffff));
            g.fillRect (body.getX() + 6.0f, y + 2.0f, body.getWidth() - 12.0f, 1.0f);
        }

    g.setColour (Colour (0xff0e0e0e));
    // Spans y = 66 to 70, centred on the body's middle at 68. Moving the body means moving this
    // line and the ridges by hand.
    g.fillRect (body.getX() + 2.0f, 66.0f, body.getWidth() - 4.0f, 4.0f);
    g.setColour (Colour (0x80000000));
    g.drawRoundedRectangle (body, 7.0f, 1.5f);
    return image;
}

Image glassThumb()
{
    auto image = blank (50, 50);
    Graphics g (image);
    const Rectangle<float> body (2.0f, 2.0f, 46.0f, 46.0f);

    g.setColour (Colour (0xa0c8d4dc));
    g.fillRoundedRectangle (body, 5.0f);
    // The shine fades out exactly at the centre, where the half-height shape filled with it ends,
    // so no edge shows across the glass.
    g.setGradientFill (juce::ColourGradient (Colour (0x90ffffff), 0.0f, body.getY(),
                                             Colour (0x00ffffff), 0.0f, body.getCentreY(), false));
    g.fillRoundedRectangle (body.withHeight (body.getHeight() * 0.5f), 5.0f);
    g.setColour (Colour (0xff101010));
    g.fillRect (23.0f, 4.0f, 4.0f, 42.0f);
    g.setColour (Colour (0xc0ffffff));
    g.drawRoundedRectangle (body, 5.0f, 1.5f);
    return image;
}

// A key in a dark frame; `lit` adds the glow of its lamp.
void drawKeyBody (Graphics& g, Rectangle<float> bounds, Colour face, bool lit)
{
    g.setColour (Colour (0xff161514));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (Colour (0xff3a3835));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 6.0f, 1.0f);

    // A lit key also looks pressed: its face sits lower and hides more of its front edge. In a key
    // 70 high the face spans y = 5 to 62 unlit and 7 to 66 lit. The front edge, 3 lower, then ends
    // at 65 or 69, inside the frame either way.
    const auto key = bounds.reduced (5.0f)
                         .withTrimmedBottom (lit ? 1.0f : 3.0f)
                         .translated (0.0f, lit ? 2.0f : 0.0f);
    // Drawn before the face, so just the 3 units that stick out below remain visible as the key's
    // front edge.
    g.setColour (face.darker (0.7f));
    g.fillRoundedRectangle (key.translated (0.0f, 3.0f), 4.0f);
    g.setGradientFill (juce::ColourGradient (face.brighter (lit ? 0.25f : 0.15f), 0.0f, key.getY(),
                                             face.darker (0.25f), 0.0f, key.getBottom(), false));
    g.fillRoundedRectangle (key, 4.0f);
    g.setColour (Colour (lit ? 0x40ffffff : 0x30ffffff));
    g.drawRoundedRectangle (key.reduced (0.5f), 4.0f, 1.0f);

    if (lit)
    {
        // The glow is strongest in the middle and reaches zero at the distance of the right edge.
        // smallKey passes false for `lit` even when it is on, so it gets neither this glow nor the
        // pressed look and shows its state by face colour and lamp.
        g.setGradientFill (juce::ColourGradient (
            face.brighter (0.6f).withAlpha (0.6f), key.getCentreX(), key.getCentreY(),
            face.withAlpha (0.0f), key.getRight(), key.getCentreY(), true));
        g.fillRoundedRectangle (key, 4.0f);
    }
}

Image smallKey (bool lit)
{
    auto image = blank (96, 60);
    Graphics g (image);
    // Deep enough off that a light caption reads across the whole face.
    drawKeyBody (g, { 0.0f, 0.0f, 96.0f, 60.0f }, Colour (lit ? 0xff9c9a94 : 0xff605e5a), false);

    // The lamp in the corner: dark glass when off, blue light when on.
    const auto lamp = Rectangle<float> (10.0f, 10.0f).withCentre ({ 80.0f, 16.0f });
    if (lit)
    {
        // The glow fades to nothing 12 from the lamp's centre, while the disc it fills has a
        // radius of 5 + 8 = 13. The fade therefore ends inside the disc and leaves no visible rim.
        g.setGradientFill (juce::ColourGradient (
            Colour (0xa04aa8ff), lamp.getCentreX(), lamp.getCentreY(), Colour (0x004aa8ff),
            lamp.getCentreX() + 12.0f, lamp.getCentreY(), true));
        g.fillEllipse (lamp.expanded (8.0f));
        g.setColour (Colour (0xff7cc4ff));
    }
    else
    {
        g.setColour (Colour (0xff23303c));
    }
    g.fillEllipse (lamp);
    g.setColour (Colour (0x80000000));
    g.drawEllipse (lamp, 1.0f);
    return image;
}

Image transportKey (const juce::String& label, bool red, bool lit)
{
    auto image = blank (100, 70);
    Graphics g (image);
    const auto face =
        red ? Colour (lit ? 0xffff5a72 : 0xffa8322c) : Colour (lit ? 0xfff3e6c4 : 0xff9d9b95);
    drawKeyBody (g, { 0.0f, 0.0f, 100.0f, 70.0f }, face, lit);

    // Light ink is used for the unlit red key alone. A lit red face is bright enough to need the
    // dark ink that the pale keys use.
    const auto ink = red && ! lit ? Colour (0xfff0e8e0) : Colour (0xff1e1c1a);
    // Follows the face that drawKeyBody moves: its middle is at y = 33.5 unlit and 36.5 lit. If
    // the key's travel changes there, these two values must change with it.
    const auto centre = Point<float> (50.0f, lit ? 37.0f : 34.0f);
    // A faint contrasting copy one unit lower, drawn before the ink, gives the letters a cut-in
    // edge.
    g.setColour (ink.contrasting (0.5f).withAlpha (0.25f));
    g.fillPath (letters (label, 16.0f, 2.6f, centre.translated (0.0f, 1.0f)));
    g.setColour (ink);
    g.fillPath (letters (label, 16.0f, 2.6f, centre));
    return image;
}

// One of the flange's three windows, a rounded ring sector.
Path flangeWindow (Point<float> c, int index)
{
    // The windows are a third of a turn apart. Each spans 1.24 radians, about 71 degrees, at the
    // outer edge, which leaves spokes of about 49 degrees there.
    const auto mid = (float) index * 2.0f * pi / 3.0f;
    Path window;
    window.addCentredArc (c.x, c.y, 250.0f, 250.0f, 0.0f, mid - 0.62f, mid + 0.62f, true);
    // Runs backwards and continues the same sub-path, so a straight side joins the two arcs and
    // closeSubPath adds the other. Run forwards, the sides would cross.
    window.addCentredArc (c.x, c.y, 95.0f, 95.0f, 0.0f, mid + 0.42f, mid - 0.42f, false);
    window.closeSubPath();
    return window.createPathWithRoundedCorners (14.0f);
}

// A light grey flange with three cut-outs. Every shade depends on the radius
// only, so it looks the same turned by a third; no lettering.
Image reelFlange()
{
    auto image = blank (600, 600);
    Graphics g (image);
    const Point<float> c (300.0f, 300.0f);

    Path plate;
    plate.addEllipse (Rectangle<float> (592.0f, 592.0f).withCentre (c));

    for (int i = 0; i < 3; ++i)
    {
        plate.addPath (flangeWindow (c, i));
    }

    // With the even-odd rule a point inside both the disc and a window counts as outside, which
    // makes the windows holes. It must be set before the plate is filled and used as the clip.
    plate.setUsingNonZeroWinding (false);

    juce::ColourGradient metal (Colour (0xffe2e5e8), c.x, c.y, Colour (0xffb4b8bd), c.x + 296.0f,
                                c.y, true);
    metal.addColour (0.55, Colour (0xffd3d7db));
    metal.addColour (0.93, Colour (0xffc7cbcf));
    g.setGradientFill (metal);
    g.fillPath (plate);

    // Turned rings and the rim.
    g.reduceClipRegion (plate);
    // The radii avoid the windows, which lie between 95 and 250, so the rings run over unbroken
    // metal. Each dark ring has a light one 1.5 further out, as a turned groove would show.
    for (const auto r : { 285.0f, 268.0f, 80.0f, 64.0f })
    {
        g.setColour (Colour (0x30000000));
        g.drawEllipse (Rectangle<float> (2 * r, 2 * r).withCentre (c), 1.5f);
        g.setColour (Colour (0x40ffffff));
        g.drawEllipse (Rectangle<float> (2 * r + 3, 2 * r + 3).withCentre (c), 1.0f);
    }

    g.setColour (Colour (0x60000000));
    g.drawEllipse (Rectangle<float> (590.0f, 590.0f).withCentre (c), 3.0f);
    g.setColour (Colour (0x50000000));
    for (int i = 0; i < 3; ++i)
    {
        // The clip still follows the plate, so just the half of each stroke that falls on metal is
        // seen and the openings stay clear.
        g.strokePath (flangeWindow (c, i), juce::PathStrokeType (2.0f));
    }

    // The hub.
    g.setGradientFill (juce::ColourGradient (Colour (0xff5a5d61), c.x, c.y, Colour (0xff2c2e31),
                                             c.x + 46.0f, c.y, true));
    // Radius 46 stays inside the innermost ring at 64. The spindle hole after it is painted dark,
    // not cut out, so nothing shows through the middle.
    g.fillEllipse (Rectangle<float> (92.0f, 92.0f).withCentre (c));
    g.setColour (Colour (0xff121314));
    g.fillEllipse (Rectangle<float> (26.0f, 26.0f).withCentre (c));
    return image;
}

// The dust cover's glass over the deck: the deck's part of the 1699 x 1133
// canvas, scaled to this picture, framed in chrome.
Image glassCover()
{
    auto image = blank (3000, 2000);
    Graphics g (image);
    // With the chrome stroke reaching 7 beyond the pane, the frame covers x = 1565 to 2989. That
    // fits between the two seams that chassis() draws at 1560 and 2990, so the two pictures have
    // to be changed together.
    const Rectangle<float> pane (1572.0f, 18.0f, 1410.0f, 1962.0f);

    juce::ColourGradient smoke (Colour (0x5a1e2226), 0.0f, pane.getY(), Colour (0x78101214), 0.0f,
                                pane.getBottom(), false);
    g.setGradientFill (smoke);
    g.fillRoundedRectangle (pane, 24.0f);

    Path glare;
    glare.addTriangle (pane.getX() + 40.0f, pane.getY() + 30.0f, pane.getX() + 700.0f,
                       pane.getY() + 30.0f, pane.getX() + 40.0f, pane.getY() + 520.0f);
    // Fades along the diagonal from the pane's top left corner, so the triangle has vanished by
    // its right-hand tip.
    g.setGradientFill (juce::ColourGradient (Colour (0x30ffffff), pane.getX(), pane.getY(),
                                             Colour (0x00ffffff), pane.getX() + 400.0f,
                                             pane.getY() + 300.0f, false));
    g.fillPath (glare);

    juce::ColourGradient chrome (Colour (0xfff4f6f8), 0.0f, pane.getY(), Colour (0xff7c8288), 0.0f,
                                 pane.getBottom(), false);
    chrome.addColour (0.3, Colour (0xffb8bec4));
    chrome.addColour (0.6, Colour (0xffe8ecf0));
    g.setGradientFill (chrome);
    g.drawRoundedRectangle (pane, 24.0f, 14.0f);
    g.setColour (Colour (0x80000000));
    // The chrome covers 7 inside the pane's edge, and this line covers 7 to 9, so it reads as a
    // thin shadow where the metal meets the glass.
    g.drawRoundedRectangle (pane.reduced (8.0f), 18.0f, 2.0f);
    return image;
}

// Rows of one shade each: horizontal brushing, which PNG stores in little
// space and decodes fast.
void brushRows (Image& image, Rectangle<int> area, Colour top, Colour bottom, juce::int64 seed,
                float amount)
{
    juce::Random random (seed);
    // Pixels are replaced, not blended, and those outside `area` keep their values. deviceFront
    // relies on this when it brushes the face over the frame. Callers run this before they create
    // a Graphics for the image.
    Image::BitmapData data (image, Image::BitmapData::writeOnly);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // The first row is exactly `top`, while the last stops one step short of `bottom`: 109/110
        // of the way in an area 110 high.
        const auto base = top.interpolatedWith (
            bottom, (float) (y - area.getY()) / (float) juce::jmax (1, area.getHeight()));
        // One draw per row, centred on zero: an amount of 0.08 gives shifts from -0.04 to 0.04.
        // The sign then picks brighter or darker, which both take a positive amount.
        const auto delta = (random.nextFloat() - 0.5f) * amount;
        const auto c = delta > 0 ? base.brighter (delta) : base.darker (-delta);

        for (int x = area.getX(); x < area.getRight(); ++x)
            data.setPixelColour (x, y, c);
    }
}

void screwHead (Graphics& g, Point<float> centre, float radius)
{
    const auto head = Rectangle<float> (2 * radius, 2 * radius).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (Colour (0xffd8dadc), head.getX(), head.getY(),
                                             Colour (0xff6a6d70), head.getRight(), head.getBottom(),
                                             false));
    g.fillEllipse (head);
    g.setColour (Colour (0xff2a2b2c));
    // The slot scales with the head and tilts slightly. For radius 11 it runs from (-7.7, 2.2) to
    // (7.7, -2.2) about the centre and is 2.75 thick.
    g.drawLine ({ centre.translated (-radius * 0.7f, radius * 0.2f),
                  centre.translated (radius * 0.7f, -radius * 0.2f) },
                radius * 0.25f);
}

Image chassis()
{
    auto image = opaque (3000, 2000);
    brushRows (image, image.getBounds(), Colour (0xffcdc4b1), Colour (0xffa79e8b), 0x5eed01, 0.08f);
    Graphics g (image);

    // Panel seams between the console, the controls and the deck.
    for (const auto x : { 1560.0f, 2990.0f })
    {
        g.setColour (Colour (0x70000000));
        g.fillRect (x, 0.0f, 3.0f, 2000.0f);
        g.setColour (Colour (0x50ffffff));
        g.fillRect (x + 3.0f, 0.0f, 2.0f, 2000.0f);
    }

    for (const auto x : { 30.0f, 1530.0f, 1600.0f, 2960.0f })
        for (const auto y : { 30.0f, 1970.0f })
            screwHead (g, { x, y }, 11.0f);

    g.setColour (Colour (0x60000000));
    g.drawRect (image.getBounds().toFloat(), 4.0f);
    return image;
}

Image maskingTape()
{
    auto image = blank (3000, 2000);
    // Behind the console's scribble strips (design y 985 to 1047), below the
    // faders' travel.
    const Rectangle<int> strip (0, 1740, 3000, 110);
    // Scaled by 2000/1133, the design's 985 and 1047 land near 1739 and 1848, hence the strip from
    // 1740 to 1850. The rest of the picture stays transparent, and the tape itself lets a little
    // of what lies beneath through.
    brushRows (image, strip, Colour (0xf0ece0bc), Colour (0xf0e0d3a8), 0x7a9e, 0.05f);
    Graphics g (image);

    // Crepe creases across the tape and ragged torn edges.
    juce::Random random (0x7a9f);
    // The step is drawn anew each time, from 6 to 15 pixels. The edges below use the same
    // generator, so a change to the number of creases also changes the tear pattern.
    for (int x = 0; x < 3000; x += 6 + random.nextInt (10))
    {
        g.setColour (Colour (0x12000000));
        g.fillRect ((float) x, (float) strip.getY(), 1.0f, (float) strip.getHeight());
    }

    for (const auto y : { strip.getY(), strip.getBottom() - 2 })
        for (int x = 0; x < 3000; x += 4)
        {
            g.setColour (Colour (0x30000000));
            // Each piece is 4 wide and shifted by -1, 0 or 1, which breaks the straight edge of
            // the strip into a ragged one.
            g.fillRect ((float) x, (float) y + (float) random.nextInt (3) - 1.0f, 4.0f, 2.0f);
        }

    return image;
}

Image tapeRoomWall()
{
    auto image = opaque (1536, 1024);
    brushRows (image, image.getBounds(), Colour (0xff4a3f36), Colour (0xff2c2520), 0x3a11, 0.05f);
    Graphics g (image);

    // Acoustic panels of slatted wood, and a skirting board.
    juce::Random random (0x3a12);
    for (int col = 0; col < 4; ++col)
    {
        // Panels 336 wide every 368 leave gaps of 32. The last ends at 1488, so the margin of 48
        // is the same on both sides.
        const Rectangle<float> panel (48.0f + (float) col * 368.0f, 80.0f, 336.0f, 760.0f);
        g.setColour (Colour (0x50000000));
        g.fillRect (panel.translated (6.0f, 8.0f));
        g.setColour (Colour (0xff6b5139).darker (random.nextFloat() * 0.15f));
        g.fillRect (panel);

        // Dark grooves, not the slats themselves. The last starts at 14 + 13 * 24 = 326 and ends
        // at 333, just inside the 336 wide panel; another width or spacing may push it over the
        // edge.
        for (float x = panel.getX() + 14.0f; x < panel.getRight(); x += 24.0f)
        {
            g.setColour (Colour (0xff1e1712));
            g.fillRect (x, panel.getY() + 10.0f, 7.0f, panel.getHeight() - 20.0f);
        }

        g.setColour (Colour (0x40ffffff));
        g.drawRect (panel, 2.0f);
    }

    g.setColour (Colour (0xff1b1612));
    g.fillRect (0.0f, 940.0f, 1536.0f, 84.0f);
    g.setColour (Colour (0x30ffffff));
    g.fillRect (0.0f, 940.0f, 1536.0f, 3.0f);
    return image;
}

// A device front of 1920 x 971: a dark brushed frame with rack screws around
// a recessed face of `face`, on which the panels lay out their controls.
Image deviceFront (Rectangle<int> face, Colour faceTop, Colour faceBottom, juce::int64 seed)
{
    auto image = opaque (1920, 971);
    brushRows (image, image.getBounds(), Colour (0xff3a3632), Colour (0xff24211e), seed, 0.06f);
    // Goes over the frame's rows, so it has to come second. The seed is one higher so that the
    // face does not repeat the frame's streaks.
    brushRows (image, face, faceTop, faceBottom, seed + 1, 0.05f);
    Graphics g (image);

    // The face sits in a bevel: dark above and left, lit below and right.
    const auto f = face.toFloat();
    g.setColour (Colour (0x90000000));
    // The bevel lies in the 4 pixels around the face and takes nothing from the area the controls
    // use. The dark top bar covers both upper corners and the light bottom bar both lower ones.
    g.fillRect (f.getX() - 4.0f, f.getY() - 4.0f, f.getWidth() + 8.0f, 4.0f);
    g.fillRect (f.getX() - 4.0f, f.getY(), 4.0f, f.getHeight());
    g.setColour (Colour (0x30ffffff));
    g.fillRect (f.getX() - 4.0f, f.getBottom(), f.getWidth() + 8.0f, 4.0f);
    g.fillRect (f.getRight(), f.getY(), 4.0f, f.getHeight());

    for (const auto x : { 60.0f, 1860.0f })
        for (const auto y : { 40.0f, 931.0f })
            screwHead (g, { x, y }, 14.0f);

    g.setColour (Colour (0x80000000));
    g.drawRect (image.getBounds().toFloat(), 3.0f);
    return image;
}

Image effectChassis()
{
    return deviceFront ({ 157, 65, 1626, 837 }, Colour (0xff4b4540), Colour (0xff38332f), 0xef01);
}

Image instrumentPanel()
{
    return deviceFront ({ 160, 75, 1600, 821 }, Colour (0xff45403c), Colour (0xff302c29), 0x1d01);
}

const std::vector<std::pair<Spec, std::function<Image()>>>& table()
{
    // The sizes here are written by hand apart from those the drawing functions use, so change
    // both together. Names must be unique, since render() stops at the first match. An entry added
    // here also appears in all().
    static const std::vector<std::pair<Spec, std::function<Image()>>> pictures = {
        { { "knob_ivory.png", 128, 16384 }, [] { return knobStrip (Colour (0xffe9dec3)); } },
        { { "knob_grey.png", 128, 16384 }, [] { return knobStrip (Colour (0xffc6c8ca)); } },
        { { "knob_green.png", 128, 16384 }, [] { return knobStrip (Colour (0xff98a692)); } },
        { { "fader_cap.png", 90, 136 }, faderCap },
        { { "thumb_glass.png", 50, 50 }, glassThumb },
        { { "key_small_off.png", 96, 60 }, [] { return smallKey (false); } },
        { { "key_small_on.png", 96, 60 }, [] { return smallKey (true); } },
        { { "reel_flange.png", 600, 600 }, reelFlange },
        { { "play_off.png", 100, 70 }, [] { return transportKey ("PLAY", false, false); } },
        { { "play_on.png", 100, 70 }, [] { return transportKey ("PLAY", false, true); } },
        { { "stop_off.png", 100, 70 }, [] { return transportKey ("STOP", false, false); } },
        { { "stop_on.png", 100, 70 }, [] { return transportKey ("STOP", false, true); } },
        { { "rec_off.png", 100, 70 }, [] { return transportKey ("REC", true, false); } },
        { { "rec_on.png", 100, 70 }, [] { return transportKey ("REC", true, true); } },
        { { "rew_off.png", 100, 70 }, [] { return transportKey ("<<", false, false); } },
        { { "rew_on.png", 100, 70 }, [] { return transportKey ("<<", false, true); } },
        { { "ff_off.png", 100, 70 }, [] { return transportKey (">>", false, false); } },
        { { "ff_on.png", 100, 70 }, [] { return transportKey (">>", false, true); } },
        { { "rtz_off.png", 100, 70 }, [] { return transportKey ("RTZ", false, false); } },
        { { "rtz_on.png", 100, 70 }, [] { return transportKey ("RTZ", false, true); } },
        { { "zero_off.png", 100, 70 }, [] { return transportKey ("ZERO", false, false); } },
        { { "zero_on.png", 100, 70 }, [] { return transportKey ("ZERO", false, true); } },
        { { "glass_cover.png", 3000, 2000 }, glassCover },
        { { "chassis.png", 3000, 2000 }, chassis },
        { { "masking_tape.png", 3000, 2000 }, maskingTape },
        { { "tape_room_wall.png", 1536, 1024 }, tapeRoomWall },
        { { "effect_chassis.png", 1920, 971 }, effectChassis },
        { { "instrument_panel.png", 1920, 971 }, instrumentPanel },
    };
    return pictures;
}
} // namespace

const std::vector<Spec>& all()
{
    // Copied from the table once, in its order. The returned reference stays valid for the rest of
    // the run.
    static const std::vector<Spec> specs = []
    {
        std::vector<Spec> list;
        for (const auto& entry : table())
            list.push_back (entry.first);
        return list;
    }();
    return specs;
}

Image render (const juce::String& name)
{
    // Draws the picture afresh on each call and keeps no copy, which is worth knowing for the 3000
    // x 2000 ones. An unknown name gives a null image.
    for (const auto& [spec, make] : table())
        if (name == spec.name)
            return make();

    return {};
}

juce::MemoryBlock encodePng (const Image& image)
{
    // libpng directly rather than the framework's writer, for the choice of
    // row filter: "up" alone decodes several times faster than the adaptive
    // choice (Paeth on every gradient), which matters for 6-megapixel
    // pictures decoded at every start.
    juce::MemoryOutputStream out;
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    // The null test comes first because png_jmpbuf needs a live struct. If the first creation gave
    // null, `info` is null too, so one test covers both.
    if (info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }

    // The callbacks are plain C function pointers and cannot capture `out`, so its address travels
    // as libpng's I/O pointer. The flush callback is empty because a memory stream has nothing to
    // flush.
    png_set_write_fn (
        png, &out,
        [] (png_structp p, png_bytep data, png_size_t length)
        { static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (p))->write (data, length); },
        [] (png_structp) {});

    const auto alpha = image.hasAlphaChannel();
    const auto width = image.getWidth(), height = image.getHeight();
    // The header must be set before png_write_info writes it. Images without alpha are stored as
    // RGB, three bytes per pixel instead of four.
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8,
                  alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    // The strongest zlib level costs time here, at encoding, and does not slow down decoding.
    png_set_compression_level (png, 9);
    png_write_info (png, info);

    const auto channels = alpha ? 4 : 3;
    std::vector<png_byte> row ((size_t) (width * channels));
    const Image::BitmapData data (image, Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // ARGB images hold colours multiplied by alpha, while PNG wants them plain. White at
            // alpha 0x50 is held as 0x50 in each channel and must be written as 0xff with alpha
            // 0x50.
            const auto c = data.getPixelColour (x, y); // unpremultiplied
            auto* p = row.data() + x * channels;
            p[0] = c.getRed();
            p[1] = c.getGreen();
            p[2] = c.getBlue();
            if (alpha)
                p[3] = c.getAlpha();
        }

        png_write_row (png, row.data());
    }

    // Writes the remaining compressed data and the end chunk, so the stream is not a complete PNG
    // until this has run.
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}

} // namespace Pictures
