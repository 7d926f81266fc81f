/*
 * Paints the room from state that the timer, the player and the cache's callback have set, and
 * changes none of it. paint lays down the background and then the deck, the child controls follow,
 * and paintOverChildren adds the online line on top. Deck positions are written in fixed design
 * coordinates, which LoungeRoomLayout maps to the component's size. Within the deck the order of
 * drawing is the stacking order: tape, arms, posts, reels, busy ring, counter.
 */
#include "LoungeRoomComponent.h"

#include "LoungeRoomLayout.h"
#include "look/MachineFonts.h"

namespace
{
const juce::Colour plainBackground (0xff321e0f);
const juce::Colour lightGreen (0xff90ee90);

/** A screw head of diameter `d` centred at `c`. */
void drawScrew (juce::Graphics& g, juce::Point<float> c, float d)
{
    const auto r = juce::Rectangle<float> (d, d).withCentre (c);
    g.setGradientFill ({ juce::Colour (0xffdddddd), r.getTopLeft(), juce::Colour (0xff555555),
                         r.getBottomRight(), false });
    g.fillEllipse (r);
    g.setColour (juce::Colour (0xff555555).darker (2.0f / 3.0f));
    // Half a stroke is 0.3 of the diameter, and 0.7071 projects it onto each axis for a 45 degree
    // cross: a head of 8 gives about 1.7 pixels each way.
    const auto arm = 0.3f * d * 0.7071f;
    g.drawLine (c.x - arm, c.y - arm, c.x + arm, c.y + arm, 2.0f);
    g.drawLine (c.x - arm, c.y + arm, c.x + arm, c.y - arm, 2.0f);
}
} // namespace

void LoungeRoomComponent::paint (juce::Graphics& g)
{
    // fillDestination covers the whole room and keeps the picture's proportions, so what overhangs
    // is cropped evenly on both sides.
    if (backgroundImage.isValid())
        g.drawImageWithin (backgroundImage, 0, 0, getWidth(), getHeight(),
                           juce::RectanglePlacement::centred
                               | juce::RectanglePlacement::fillDestination);
    else
        g.fillAll (plainBackground);

    paintDeck (g);
}

void LoungeRoomComponent::paintOverChildren (juce::Graphics& g)
{
    // Over the list, whose bottom rows the line shares.
    g.setFont (MachineFonts::caption (14.0f, false));
    g.setColour (lightGreen.withAlpha ((juce::uint8) 0xcc));
    g.drawText (getOnlineText(), 0, getHeight() - 25, getWidth(), 25, juce::Justification::centred,
                true);
}

void LoungeRoomComponent::paintDeck (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto s = LoungeRoomLayout::scaleFor (w, h);
    const auto at = [w, h] (float x, float y) { return LoungeRoomLayout::toScreen (w, h, x, y); };
    // Position and size are both converted from design units. Plain numbers further down, such as
    // corner radii and screw sizes, are screen pixels and do not grow with the room.
    const auto box = [&at, s] (float x, float y, float bw, float bh)
    { return juce::Rectangle<float> (bw * s, bh * s).withPosition (at (x, y)); };

    // Head block with its screws and three small keys, the last with a lamp.
    const auto head = box (882.5f, 530.0f, 160.0f, 40.0f);
    g.setColour (juce::Colour (0xff222222));
    g.fillRoundedRectangle (head, 4.0f);
    drawScrew (g, head.getTopLeft().translated (8.0f, 8.0f), 8.0f);
    drawScrew (g, head.getTopRight().translated (-8.0f, 8.0f), 8.0f);

    for (auto [x, lamp] : { std::pair{ 897.5f, false }, { 942.5f, false }, { 987.5f, true } })
    {
        const auto key = box (x, 532.0f, 35.0f, 28.0f);
        g.setGradientFill ({ juce::Colour (0xff888888), key.getTopLeft(), juce::Colour (0xff666666),
                             key.getBottomLeft(), false });
        g.fillRoundedRectangle (key, 1.0f);
        const auto strip = key.withTop (key.getBottom() - 10.0f);
        g.setColour (juce::Colour (0xff444444));
        g.fillRect (strip);

        if (lamp)
        {
            g.setColour (juce::Colour (0xffffd700));
            g.fillRect (juce::Rectangle<float> (8.0f, 2.0f).withCentre (strip.getCentre()));
        }
    }

    // The tape's path around the arms' rollers and under the head.
    const auto pivotL = at (827.5f, 515.0f), pivotR = at (1097.5f, 515.0f);
    // Angle 0 hangs straight down from the pivot and a positive angle leans left: 0.5 gives an
    // offset of about (-28.8, 52.7) design units. The bars below are turned by the same angle,
    // which keeps each roller on the end of its arm.
    const auto armEnd = [s] (juce::Point<float> pivot, float angle)
    { return pivot + juce::Point<float> (-std::sin (angle), std::cos (angle)) * (60.0f * s); };
    // At rest the arms lean apart by 0.5 radians each. The swing is added to both with the same
    // sign, so both ends move left: a swing of 0.2 gives 0.7 and -0.3.
    const auto rollerL = armEnd (pivotL, armSwing + 0.5f);
    const auto rollerR = armEnd (pivotR, armSwing - 0.5f);
    const auto position = player.getPositionSeconds();
    // With no tape loaded the length is 0; 60 seconds takes its place so that the division below
    // is defined.
    const auto length = player.getTapeLengthSeconds() > 0.0 ? player.getTapeLengthSeconds() : 60.0;
    const auto p = (float) juce::jlimit (0.0, 1.0, position / length);
    const auto reelL = at (867.5f, 450.0f), reelR = at (1057.5f, 450.0f);
    // Pack radii run from 22 (empty) to 68 (full) in design units and always add up to 90. A
    // quarter of the way through, the left is 56.5 and the right 33.5.
    const auto packL = 22.0f + 46.0f * (1.0f - p), packR = 22.0f + 46.0f * p;

    juce::Path tapePath;
    // The path starts at the left pack's outer edge and ends at the right one's, so it follows the
    // packs as they shrink and grow.
    tapePath.startNewSubPath (reelL.translated (-packL * s, 0.0f));
    tapePath.lineTo (rollerL.translated (-8.0f, 0.0f));
    tapePath.lineTo (at (852.5f, 547.0f));
    tapePath.lineTo (at (1072.5f, 547.0f));
    tapePath.lineTo (rollerR.translated (8.0f, 0.0f));
    tapePath.lineTo (reelR.translated (packR * s, 0.0f));
    g.setColour (juce::Colour (0xff3e2723));
    g.strokePath (tapePath, juce::PathStrokeType (5.0f * s));

    // Tension arms.
    for (auto [pivot, angle] :
         { std::pair{ pivotL, armSwing + 0.5f }, { pivotR, armSwing - 0.5f } })
    {
        juce::Path bar;
        const auto len = 60.0f * s;
        // Built pointing down from the origin, so that the rotation turns it about its pivot
        // before it is moved there. Its length scales with the room but its width does not.
        bar.addQuadrilateral (-6.0f, 0.0f, 6.0f, 0.0f, 4.0f, len, -4.0f, len);
        bar.applyTransform (juce::AffineTransform::rotation (angle).translated (pivot));
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillPath (bar, juce::AffineTransform::translation (1.0f, 2.0f));
        g.setGradientFill ({ juce::Colour (0xffe0e0e0), pivot.translated (-6.0f, 0.0f),
                             juce::Colour (0xff999999), pivot.translated (6.0f, 0.0f), false });
        g.fillPath (bar);
        g.setColour (juce::Colour (0xff555555));
        g.strokePath (bar, juce::PathStrokeType (1.0f));
        drawScrew (g, pivot, 9.0f);
        const auto roller =
            juce::Rectangle<float> (16.0f, 16.0f).withCentre (armEnd (pivot, angle));
        g.setGradientFill ({ juce::Colours::white, roller.getTopLeft(), juce::Colour (0xff808080),
                             roller.getBottomRight(), false });
        g.fillEllipse (roller);
    }

    // Guide posts and the pin.
    g.setColour (juce::Colour (0xffc0c0c0));
    for (auto x : { 852.5f, 1072.5f })
        g.fillEllipse (juce::Rectangle<float> (24.0f * s, 24.0f * s).withCentre (at (x, 535.0f)));
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (at (1057.5f, 560.0f)));

    paintReel (g, reelL, packL, s);
    paintReel (g, reelR, packR, s);

    if (busy)
    {
        const auto ring =
            juce::Rectangle<float> (40.0f * s, 40.0f * s).withCentre (at (962.5f, 575.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
        g.drawEllipse (ring, 4.0f);
        juce::Path arc;
        // The arc is 2 radians long and starts at twice the reel angle. A busy tick moves that
        // angle by 0.15, so the arc advances 0.3 and goes round in about 21 ticks, roughly 0.7
        // seconds.
        arc.addCentredArc (ring.getCentreX(), ring.getCentreY(), ring.getWidth() / 2.0f,
                           ring.getHeight() / 2.0f, 0.0f, 2.0f * reelAngle, 2.0f * reelAngle + 2.0f,
                           true);
        g.setColour (lightGreen);
        g.strokePath (arc, juce::PathStrokeType (4.0f));
    }

    const auto counter = box (892.5f, 680.0f, 140.0f, 35.0f);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (counter, 4.0f);
    g.setColour (juce::Colour (0xffff0000));
    g.setFont (MachineFonts::counter (20.0f * s));
    g.drawText (getCounterText(), counter, juce::Justification::centred, false);
}

void LoungeRoomComponent::paintReel (juce::Graphics& g, juce::Point<float> centre, float packRadius,
                                     float s)
{
    g.setColour (juce::Colour (0xff2a1a15));
    g.fillEllipse (
        juce::Rectangle<float> (2.0f * packRadius * s, 2.0f * packRadius * s).withCentre (centre));

    // This is the look the room itself uses, not the one set on the keys. If it is of another type
    // or has no flange picture, just the tape pack is painted.
    auto* look = dynamic_cast<CustomLookAndFeel*> (&getLookAndFeel());

    if (look == nullptr || ! look->getReelFlangeImage().isValid())
        return;

    const auto& flange = look->getReelFlangeImage();
    // The flange's radius of 76 design units leaves a rim of 8 around a full pack of 68.
    const auto diameter = 152.0f * s;
    const auto scale = diameter / (float) flange.getWidth();
    // The picture's centre is moved to the origin first, so scaling and turning happen about the
    // hub; the last step carries it to the reel's place.
    g.drawImageTransformed (flange,
                            juce::AffineTransform::translation (-(float) flange.getWidth() / 2.0f,
                                                                -(float) flange.getHeight() / 2.0f)
                                .scaled (scale)
                                .rotated (reelAngle)
                                .translated (centre));
    g.setColour (juce::Colour (0xff555555));
    // The hub is measured in the flange picture's own pixels: at a scale of 0.5 its 20 become 10
    // on screen.
    g.fillEllipse (juce::Rectangle<float> (20.0f * scale, 20.0f * scale).withCentre (centre));
}
