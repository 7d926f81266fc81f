/*
 * Draws the editor in either the flat or the vintage look. A paint first lays down a cached
 * background, which includes the static head block, then reads the engine's state into one
 * DeckPicture, turns the reels by it, draws the deck parts the clip reaches and ends with the knob
 * captions. A null Flat pointer means the vintage look throughout the deck drawing. The order
 * matters: the deck layer copies from backgroundCache, so the background has to be painted before
 * the deck. While the tape room shows, only the background is drawn.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "MachineGeometry.h"
#include "MachinePictures.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"
#include "look/WindowHelpers.h"

namespace
{
namespace G = MachineGeometry;
namespace P = MachinePictures;

/** One tile of the flat look's moving tape: the tape's colour with its left
    half striped. */
juce::Image makeStripeTile (juce::Colour tape, juce::Colour stripe)
{
    // The tile is 20 units wide with a 10 unit stripe, and an image fill repeats it along the
    // tape, so stripe and gap come out equally wide.
    juce::Image tile (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (tile);
    g.fillAll (tape);
    g.setColour (stripe);
    g.fillRect (0, 0, 10, 20);
    return tile;
}

/** The tape from the supply pack round the arms, guides and heads to the
    take-up pack, in deck units. */
juce::Path tapePath (float v, float pL, float pR, juce::Point<float> l, juce::Point<float> r)
{
    // The tape leaves the supply pack 2 units inside its outer left edge and reaches the take-up
    // pack 2 units inside its outer right edge. Both ends move as the pack radii change, and the
    // curves under l and r follow the arm rollers; the stretch past the heads at y 307 stays fixed
    // relative to v.
    const auto lx = v - G::reelSpacing, rx = v + G::reelSpacing;
    juce::Path path;
    path.startNewSubPath (lx - pL + 2.0f, 175.0f);
    path.quadraticTo (l.x - 22.0f, l.y + 10.0f, l.x, l.y + 9.0f);
    path.cubicTo (l.x + 22.0f, l.y + 9.0f, v - 195.0f, 263.0f, v - 155.0f, 261.0f);
    path.cubicTo (v - 125.0f, 261.0f, v - 120.0f, 307.0f, v - 100.0f, 307.0f);
    path.lineTo (v + 135.0f, 307.0f);
    path.cubicTo (v + 175.0f, 307.0f, v + 145.0f, 261.0f, v + 175.0f, 261.0f);
    path.cubicTo (v + 215.0f, 263.0f, r.x - 22.0f, r.y + 9.0f, r.x, r.y + 9.0f);
    path.quadraticTo (r.x + 22.0f, r.y + 10.0f, rx + pR - 2.0f, 175.0f);
    return path;
}

// The deck's parts as the drawing leaves them out when the clip misses them.
enum VisiblePart
{
    // Each part is one bit, so a set of parts travels as a single int: leftSide and tapeBand
    // together are 5. A new part needs the next free power of two.
    leftSide = 1,
    rightSide = 2,
    tapeBand = 4,
    playHead = 8,
    reverseSign = 16
};
} // namespace

void BrevoxaAudioProcessorEditor::paint (juce::Graphics& g)
{
    paintBackground (g);

    if (tapeRoomShowing)
        return;

    // The colours live on this stack frame and flat points at them, so the pointer must not be
    // kept after the paint.
    const auto flatColours = P::Flat{ flatLook.isDarkMode() };
    const auto* flat = useModernUI ? &flatColours : nullptr;
    const auto deck = readDeckPicture();
    // Turning comes before the clip tests, so the angles keep up with the engine even when a
    // repaint touches no reel.
    turnReels (deck);

    // Only the parts a repaint reaches are drawn: the status timer repaints
    // the moving ones alone, other repaints (the tape strip, a lamp) none.
    const auto v = G::centreLine (useModernUI);
    juce::Rectangle<int> deckArea;
    // Besides answering whether the clip touches a part, this adds the part's area to deckArea.
    // Call it only for parts that would really be drawn, or the layer grows for nothing.
    const auto reached = [this, &g, &deckArea] (juce::Rectangle<float> part)
    {
        const auto area = G::deckToEditor (part, getWidth(), getHeight());

        if (! g.clipRegionIntersects (area))
            return false;

        deckArea = deckArea.getUnion (area);
        return true;
    };
    auto parts = 0;
    parts |= reached (G::deckSideArea (v, true)) ? leftSide : 0;
    parts |= reached (G::deckSideArea (v, false)) ? rightSide : 0;
    parts |= reached (G::tapeBandArea (v)) ? tapeBand : 0;
    parts |= reached (G::playHeadArea (deck.playHeadX)) ? playHead : 0;
    // The reverse flag is tested first, so with reverse off the sign's area is not joined to
    // deckArea.
    parts |= deck.reverse && reached (G::reverseSignArea (v)) ? reverseSign : 0;

    // The union can reach beyond what needs repainting, so it is cut down to the clip's bounds
    // before a layer is sized from it.
    if (parts != 0)
        paintDeckParts (g, flat, deck, parts, deckArea.getIntersection (g.getClipBounds()));

    paintLabels (g);

    // The counter reads red in both looks.
    const auto red = juce::Colour (useModernUI ? 0xffe74c3c : 0xffff0000);

    // A changed colour makes the label repaint itself, so it is set only when it differs and
    // painting does not keep asking for another paint.
    if (counterLabel.findColour (juce::Label::textColourId) != red)
        counterLabel.setColour (juce::Label::textColourId, red);
}

void BrevoxaAudioProcessorEditor::paintDeckParts (juce::Graphics& g,
                                                  const MachinePictures::Flat* flat,
                                                  const MachineStatus::DeckPicture& deck, int parts,
                                                  juce::Rectangle<int> area)
{
    const auto machine = EditorLayout::machineTransform (getWidth(), getHeight());

    // On screen pixels the deck is drawn on a layer of the background with a
    // plain rectangular clip, then copied: drawn straight into a repaint, every
    // shape was cut against the repaint's many rectangles, which cost more than
    // the drawing. The picture is the same (the layer starts as the background).
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || area.isEmpty()
        || backgroundCache.getBounds() != getLocalBounds())
    {
        // Drawn directly when the context is scaled (a factor of 2, for instance), when there is
        // no area, or when the cached background does not match the editor's size pixel for pixel.
        // The saved state takes back the transforms added here, since paintLabels adds the machine
        // transform to the same context afterwards.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (machine);
        paintDeck (g, flat, deck, parts);
        return;
    }

    // The layer grows but does not shrink, so alternating areas do not allocate at each paint.
    // Holding 300 by 200 and needing 250 by 400 gives 300 by 400. The new image is not cleared on
    // creation.
    if (deckLayer.getWidth() < area.getWidth() || deckLayer.getHeight() < area.getHeight())
        deckLayer =
            juce::Image (juce::Image::ARGB, juce::jmax (deckLayer.getWidth(), area.getWidth()),
                         juce::jmax (deckLayer.getHeight(), area.getHeight()), false);

    // Pixels from an earlier, perhaps different area are still in the layer; just the part about
    // to be used is wiped.
    deckLayer.clear (area.withZeroOrigin());

    {
        // The block ends the layer's Graphics before the image is copied to the screen below.
        juce::Graphics layer (deckLayer);
        layer.reduceClipRegion (area.withZeroOrigin());
        // Editor coordinates are moved so that the area's corner lands on the layer's: with the
        // area at (100, 50), editor point (130, 60) is drawn at (30, 10). The clip above is set
        // first because it is given in the layer's own coordinates.
        layer.setOrigin (-area.getPosition());
        layer.drawImageAt (backgroundCache, 0, 0, false);
        layer.addTransform (machine);
        paintDeck (layer, flat, deck, parts);
    }

    // Source and target have the same size, so the copy is one to one, and the rest of a larger
    // layer is left out.
    g.drawImage (deckLayer, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                 area.getWidth(), area.getHeight());
}

void BrevoxaAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    // The cache is kept in physical pixels so it stays sharp on scaled screens: an editor 1000
    // units wide at a factor of 1.5 gets a cache 1500 pixels wide.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::roundToInt ((float) getWidth() * pixelScale);
    const auto height = juce::roundToInt ((float) getHeight() * pixelScale);

    if (width <= 0 || height <= 0)
        return;

    // Only validity and size are tested. The look, the theme colours, the masking tape and the
    // tape room also shape this picture, so code that changes one of them has to reset
    // backgroundCache, as the theme editor's callback does.
    if (! backgroundCache.isValid() || backgroundCache.getWidth() != width
        || backgroundCache.getHeight() != height)
    {
        backgroundCache = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics cache (backgroundCache);
        // From here on the cache is drawn in editor units, and the scale turns them into pixels.
        cache.addTransform (juce::AffineTransform::scale (pixelScale));
        const auto area = getLocalBounds().toFloat();

        if (tapeRoomShowing)
        {
            const auto& wall = vintageLook.getTapeRoomWallImage();

            if (wall.isValid())
                cache.drawImage (wall, area, juce::RectanglePlacement::fillDestination);
            else
                cache.fillAll (juce::Colour (0xff1a1a1a));

            // A radial shade from clear in the centre to 60 percent black at the distance of the
            // top left corner. The four corners are equally far from the centre, so all of them
            // get the full shade.
            cache.setGradientFill (
                juce::ColourGradient (juce::Colours::transparentBlack, area.getCentre(),
                                      juce::Colours::black.withAlpha (0.6f), {}, true));
            cache.fillRect (area);
        }
        else
        {
            if (useModernUI)
                cache.fillAll (flatLook.getThemeColour (ModernLookAndFeel::bg));
            else
                cache.setGradientFill (juce::ColourGradient (juce::Colour (0xffc0c0c0), 0.0f, 0.0f,
                                                             juce::Colour (0xff555555), 0.0f,
                                                             area.getBottom(), false));

            // The vintage branch above has only chosen the gradient as the fill; this paints it.
            // The flat branch has already filled everything.
            if (! useModernUI)
                cache.fillRect (area);

            // The design canvas is mapped through the same transform as the deck and the captions,
            // so the chassis lines up with them at any editor size.
            const auto chassis =
                juce::Rectangle<float> (0.0f, 0.0f, (float) EditorLayout::designWidth,
                                        (float) EditorLayout::designHeight)
                    .transformedBy (EditorLayout::machineTransform (getWidth(), getHeight()));

            if (useModernUI)
            {
                const auto dark = flatLook.isDarkMode();
                // Two faint shadows, 8 and 3 units lower, go down before the body so that it
                // covers all but their lower rims.
                cache.setColour (juce::Colours::black.withAlpha (0.1f));
                cache.fillRoundedRectangle (chassis.translated (0.0f, 8.0f), 16.0f);
                cache.setColour (juce::Colours::black.withAlpha (0.05f));
                cache.fillRoundedRectangle (chassis.translated (0.0f, 3.0f), 12.0f);
                cache.setGradientFill (juce::ColourGradient (
                    flatLook.getThemeColour (ModernLookAndFeel::chassis1), 0.0f, chassis.getY(),
                    flatLook.getThemeColour (ModernLookAndFeel::chassis2), 0.0f,
                    chassis.getBottom(), false));
                cache.fillRoundedRectangle (chassis, 10.0f);
                // The inner edge line is drawn 1 unit inside the outline; the outline comes last
                // and stays on top where the two overlap.
                cache.setColour (juce::Colour (dark ? 0xff3a3a3a : 0xffffffff));
                cache.drawRoundedRectangle (chassis.reduced (1.0f), 10.0f, 1.5f);
                cache.setColour (juce::Colour (dark ? 0xff151515 : 0xffd1d8dd));
                cache.drawRoundedRectangle (chassis, 10.0f, 1.5f);
            }
            else
            {
                const auto stretched = juce::RectanglePlacement::stretchToFit;
                cache.drawImage (vintageLook.getChassisImage(), chassis, stretched);

                // The tape is stuck on the console's scribble strips only, not
                // across the deck.
                if (showMaskingTape && console != nullptr)
                {
                    // The narrowed clip must end with this block, or the head block drawn later
                    // into the same cache would be cut to the scribble strips.
                    juce::Graphics::ScopedSaveState state (cache);
                    // The strips' area is given in the console's coordinates and is converted to
                    // the editor's. The tape picture is stretched over the whole chassis, and the
                    // clip alone decides which parts of it show.
                    cache.reduceClipRegion (getLocalArea (console.get(), console->getStripsArea()));
                    cache.drawImage (vintageLook.getMaskingTapeImage(), chassis, stretched);
                }
            }

            // The static head block joins the background: one picture per paint.
            const auto flatColours = P::Flat{ flatLook.isDarkMode() };
            // This multiplies with the pixel scale already set. Nothing restores it, so the head
            // block has to stay the last thing drawn into the cache.
            cache.addTransform (EditorLayout::machineTransform (getWidth(), getHeight()));
            paintHeadBlock (cache, useModernUI ? &flatColours : nullptr);
        }
    }

    // The cache is fitted back to the editor's bounds, which undoes the pixel scale.
    g.drawImage (backgroundCache, getLocalBounds().toFloat());
}

void BrevoxaAudioProcessorEditor::paintHeadBlock (juce::Graphics& d,
                                                  const MachinePictures::Flat* flat)
{
    const auto v = G::centreLine (flat != nullptr);
    // The left edge of the block, which is 220 units wide and so runs from v - 110 to v + 110.
    // Heads, screws and rollers are placed from b, so they move with it.
    const auto b = v - 110.0f;
    // The shift stays on the context after the call, so a caller that goes on drawing has to save
    // its state first.
    d.addTransform (juce::AffineTransform::translation (G::deckShiftX, G::deckShiftY));

    if (flat != nullptr)
    {
        d.setColour (flat->pick (0xff333333, 0xffbdc3c7));
        // The rim is the body's rectangle grown by 2 units on each side: 224 by 49 behind 220 by
        // 45.
        d.fillRoundedRectangle (b - 2.0f, 273.0f, 224.0f, 49.0f, 4.0f);
        d.setColour (flat->pick (0xff222222, 0xffecf0f1));
        d.fillRoundedRectangle (b, 275.0f, 220.0f, 45.0f, 4.0f);
    }
    else
    {
        d.setColour (juce::Colours::black.withAlpha (0.5f));
        // The same shape 4 units lower serves as a shadow and must come before the body.
        d.fillRoundedRectangle (b, 279.0f, 220.0f, 45.0f, 4.0f);
        d.setColour (juce::Colour (0xff222222));
        d.fillRoundedRectangle (b, 275.0f, 220.0f, 45.0f, 4.0f);

        for (const auto& [x, y] : { std::pair (8.0f, 283.0f), std::pair (212.0f, 283.0f),
                                    std::pair (8.0f, 312.0f), std::pair (212.0f, 312.0f) })
            P::drawScrew (d, { b + x, y }, 8.0f);
    }

    P::drawFixedHead (d, b + 12.0f, 307.0f, "ERASE", flat);
    P::drawFixedHead (d, b + 62.0f, 307.0f, "REC", flat);
    P::drawGuideRoller (d, { b - 45.0f, 277.0f }, flat);
    P::drawGuideRoller (d, { b + 285.0f, 277.0f }, flat);
    d.setColour (juce::Colour (flat != nullptr ? 0xffbdc3c7 : 0xffc0c0c0));
    d.fillEllipse (b + 241.0f, 297.0f, 8.0f, 8.0f);
}

MachineStatus::DeckPicture BrevoxaAudioProcessorEditor::readDeckPicture() const
{
    // Where the tape is: the packs follow the first track.
    auto* first = engine.getNumTapeTracks() > 0 ? engine.getTapeTrack (0) : nullptr;
    // With no track or no known rate the tape is taken to stand at 0 s, less the zero offset, and
    // nothing is divided by the missing rate.
    const auto rate = first != nullptr ? first->getSampleRate() : 0.0;
    const auto length =
        G::reelSeconds (first != nullptr ? (double) first->getTapeBuffer().getNumSamples() : 0.0,
                        engine.getSampleRate() > 0.0 ? rate : 0.0);
    // Tape time counts from the counter's zero point, so it is negative before it. Position 96000
    // at 48000 Hz with an offset of 0.5 s gives 1.5 s, and from that a stripe offset of 180 units.
    const auto t = (first != nullptr && rate > 0.0 ? first->getPositionSamples() / rate : 0.0)
                   - engine.getZeroOffset();
    const auto packs = G::packRadii (t, length);
    const auto& mechanics = engine.getReelMechanics();

    MachineStatus::DeckPicture deck;
    // Any state other than stopped counts as moving; it switches on the travelling stripes, the
    // closed pinch roller and the faster image quality.
    deck.moving = engine.getTransportState() != BrevoxaAudioProcessor::stopped;
    // The stripes travel 120 units per second of tape.
    deck.stripeOffset = (int) (t * 120.0);
    deck.leftPack = packs.x;
    deck.rightPack = packs.y;
    deck.reelPhase = mechanics.getReelAngle();
    deck.armAngle = mechanics.getArmAngle();
    // The play head's place depends on the TIME parameter and on either punch switch, so its
    // repaint area has to be worked out from this same value.
    deck.playHeadX = G::playHeadX (G::centreLine (useModernUI), parameterValue ("TIME"),
                                   switchOn ("PUNCH_IN") || switchOn ("AUTO_PUNCH"));
    deck.reverse = switchOn ("REVERSE");
    return deck;
}

void BrevoxaAudioProcessorEditor::turnReels (const MachineStatus::DeckPicture& deck)
{
    // The reels turn by the engine's phase, the shorter way, faster on the
    // smaller pack; every paint turns them, drawn or not.
    if (! reelPhaseSeen)
    {
        // The first reading only sets the starting point. Without it the reels would jump by the
        // whole phase the engine had already reached.
        lastReelPhase = deck.reelPhase;
        reelPhaseSeen = true;
    }

    const auto delta = G::shorterTurn (deck.reelPhase - lastReelPhase);
    lastReelPhase = deck.reelPhase;
    // A pack of radius 50 turns exactly as far as the phase, one of radius 100 half as far, since
    // the same length of tape covers less of its edge. The radii must not be zero.
    leftReelAngle = G::wrapAngle (leftReelAngle + delta * 50.0 / deck.leftPack);
    rightReelAngle = G::wrapAngle (rightReelAngle + delta * 50.0 / deck.rightPack);
}

void BrevoxaAudioProcessorEditor::paintDeck (juce::Graphics& g, const MachinePictures::Flat* flat,
                                             const MachineStatus::DeckPicture& deck, int parts)
{
    const auto v = G::centreLine (flat != nullptr);
    // All coordinates below are deck units. The matching opposite shift on the last line gives the
    // caller its context back in place.
    g.addTransform (juce::AffineTransform::translation (G::deckShiftX, G::deckShiftY));
    const auto moving = deck.moving;
    const auto e = deck.playHeadX;

    // The PLAY head.
    if ((parts & playHead) != 0)
    {
        if (flat != nullptr)
        {
            g.setColour (flat->pick (0xff444444, 0xff34495e));
            g.fillRoundedRectangle (e + 6.0f, 271.0f, 28.0f, 36.0f, 2.0f);
            g.setColour (juce::Colour (0xff1abc9c));
            g.fillRect (e + 19.0f, 299.0f, 2.0f, 8.0f);
            g.setColour (P::headLabelColour (flat, juce::Colour (0xff7f8c8d)));
            g.setFont (MachineFonts::caption (10.0f));
            // The text box is cut to a whole unit so the letters do not shimmer at fractional
            // places: a head at 412.7 puts the box at 402.
            g.drawText ("PLAY",
                        juce::Rectangle<float> ((float) (int) (e - 10.0f), 255.0f, 60.0f, 12.0f),
                        juce::Justification::centred, false);
        }
        else
        {
            P::drawFixedHead (g, e, 307.0f, {}, nullptr);
            g.setColour (juce::Colour (0xffffd700));
            g.fillRect (e + 19.0f, 297.0f, 2.0f, 10.0f);
            g.setColour (P::headLabelColour (nullptr, {}));
            g.setFont (MachineFonts::caption (10.0f));
            g.drawText ("PLAY",
                        juce::Rectangle<float> ((float) (int) (e - 10.0f), 257.0f, 60.0f, 10.0f),
                        juce::Justification::centred, false);
        }
    }

    // Arms, tape path, reels.
    const auto armAngle = (float) deck.armAngle;
    // The two arms share one angle and lean 0.5 to either side of it: an arm angle of 0.1 gives
    // 0.6 on the left and -0.4 on the right.
    const auto leftArm = armAngle + 0.5f, rightArm = armAngle - 0.5f;
    // Both rollers are worked out whichever parts are due, because the tape is one path that runs
    // round both.
    const auto l = G::armRoller (G::leftArmPivot (v), leftArm);
    const auto r = G::armRoller (G::rightArmPivot (v), rightArm);

    // The whole path is drawn as soon as one of these parts is reached, and the clip trims the
    // rest. A side needs it too, since the tape runs across it to the pack.
    if ((parts & (leftSide | rightSide | tapeBand)) != 0)
    {
        const auto path = tapePath (v, deck.leftPack, deck.rightPack, l, r);

        if (flat != nullptr)
        {
            const auto tape = flat->pick (0xff151515, 0xff34495e);

            if (! moving)
            {
                g.setColour (tape);
                g.strokePath (path, juce::PathStrokeType (4.0f));
            }
            else
            {
                // The tile is kept between paints and made again only when dark mode has changed,
                // as its two colours depend on nothing else.
                if (! stripeTile.isValid() || stripeTileDark != flat->dark)
                {
                    stripeTile = makeStripeTile (tape, flat->pick (0xff333333, 0xffbdc3c7));
                    stripeTileDark = flat->dark;
                }

                // The tape's stroke is turned into an outline and filled with the repeating tile,
                // shifted by the stripe offset. At 120 units per second and 20 units per tile, six
                // stripes pass in each second of tape.
                juce::Path outline;
                juce::PathStrokeType (4.0f).createStrokedPath (outline, path);
                g.setFillType (juce::FillType (stripeTile, juce::AffineTransform::translation (
                                                               (float) deck.stripeOffset, 0.0f)));
                g.fillPath (outline);
            }
        }
        else
        {
            // Three layers from wide to narrow: a shadow 6 units wide and 5 lower, the tape at 5,
            // and while moving a grain at 3, which leaves a plain edge of 1 unit on both sides.
            g.setColour (juce::Colours::black.withAlpha (0.3f));
            g.strokePath (path, juce::PathStrokeType (6.0f),
                          juce::AffineTransform::translation (0.0f, 5.0f));
            g.setColour (juce::Colour (0xff3e2723));
            g.strokePath (path, juce::PathStrokeType (5.0f));

            if (moving)
            {
                // Made on first need and kept afterwards; only its offset changes from paint to
                // paint.
                if (! noiseTexture.isValid())
                    noiseTexture = makeNoiseTexture (64, 0.15f);

                juce::Path outline;
                juce::PathStrokeType (3.0f).createStrokedPath (outline, path);
                g.setFillType (
                    juce::FillType (noiseTexture, juce::AffineTransform::translation (
                                                      (float) std::abs (deck.stripeOffset), 0.0f)));
                g.fillPath (outline);
            }
        }
    }

    if ((parts & leftSide) != 0)
        P::drawTensionArm (g, G::leftArmPivot (v), leftArm, flat);
    if ((parts & rightSide) != 0)
        P::drawTensionArm (g, G::rightArmPivot (v), rightArm, flat);

    // Turning pictures are drawn with fast, rougher scaling, where the motion hides the loss. The
    // quality is set back to medium after the reels so it does not spread to later drawing.
    if (moving)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    // The flange picture is scaled once to its size on screen; turning it is
    // then all a paint does.
    if (const auto& flange = vintageLook.getReelFlangeImage(); flat == nullptr && flange.isValid())
    {
        // The flange is 170 units across; at a scale factor of 2 that makes 340 pixels. At least 1
        // pixel is asked for, so a tiny editor does not request an empty image.
        const auto size = juce::jmax (
            1, juce::roundToInt (170.0f * g.getInternalContext().getPhysicalPixelScaleFactor()));

        // The costly rescale runs only when the size on screen has changed. The width alone is
        // compared because the picture is made square.
        if (scaledFlange.getWidth() != size)
            scaledFlange = flange.rescaled (size, size, juce::Graphics::highResamplingQuality);
    }

    // The stored angles grow with the engine's phase and are drawn with the opposite sign. Both
    // reels share the flange picture, while each has its own entry in packRings.
    if ((parts & leftSide) != 0)
        P::drawReel (g, G::leftReelCentre (v), deck.leftPack, (float) -leftReelAngle, scaledFlange,
                     packRings[0], flat);
    if ((parts & rightSide) != 0)
        P::drawReel (g, G::rightReelCentre (v), deck.rightPack, (float) -rightReelAngle,
                     scaledFlange, packRings[1], flat);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    // The pinch roller closes on the tape while it moves.
    if ((parts & tapeBand) != 0)
    {
        // While moving, the roller sits 3 units higher: its radius is 13, so its top edge goes
        // from 314 up to 311, towards the tape at 307.
        const auto roller = juce::Rectangle<float> (26.0f, 26.0f)
                                .withCentre ({ v + 135.0f, moving ? 324.0f : 327.0f });
        g.setColour (juce::Colour (flat != nullptr ? 0xff34495e : 0xff222222));
        g.fillEllipse (roller);
        g.setColour (juce::Colour (flat != nullptr ? 0xffe74c3c : 0xffc0c0c0));
        const auto centre = flat != nullptr ? 6.0f : 12.0f;
        g.fillEllipse (roller.withSizeKeepingCentre (centre, centre));
    }

    // This bit is set only while reverse is on, so the switch need not be asked again.
    if ((parts & reverseSign) != 0)
    {
        g.setColour (juce::Colour (0xffe74c3c));
        g.setFont (MachineFonts::counter (18.0f));
        g.drawText ("REVERSE",
                    juce::Rectangle<float> ((float) (int) v - 50.0f, 136.0f, 100.0f, 20.0f),
                    juce::Justification::centred, false);
    }

    g.addTransform (juce::AffineTransform::translation (-G::deckShiftX, -G::deckShiftY));
}

void BrevoxaAudioProcessorEditor::paintLabels (juce::Graphics& g)
{
    using C = EditorLayout::Control;
    const auto look = useModernUI ? EditorLayout::Look::flat : EditorLayout::Look::vintage;
    struct Label
    {
        C control;
        const char* name;
        juce::Rectangle<float> area; // canvas units; empty when not drawn
    };
    // The order carries meaning: entries before firstCaption get their caption below the knob, the
    // rest above. A new caption below a knob goes before "AMOUNT", and firstCaption has to grow
    // with it.
    Label labels[] = { { C::varispeed, "VARI-SPEED", {} },
                       { C::wow, "WOW", {} },
                       { C::flutter, "FLUTTER", {} },
                       { C::drive, "INPUT DRIVE", {} },
                       { C::age, "TAPE AGE", {} },
                       { C::noise, "HISS", {} },
                       { C::digitalFinger, "STICKINESS", {} },
                       { C::time, "HEAD GAP", {} },
                       { C::degradeRate, "AMOUNT", {} },
                       { C::zoom, "ZOOM", {} } };
    constexpr int firstCaption = 8; // "AMOUNT" and "ZOOM" sit above their knobs

    // Only the labels a repaint reaches are set in type; letters may reach a
    // little past their boxes.
    const auto transform = EditorLayout::machineTransform (getWidth(), getHeight());
    auto anyReached = false;

    for (int i = 0; i < (int) std::size (labels); ++i)
    {
        auto& label = labels[i];
        auto* knob = componentFor (label.control);

        // A label that is skipped keeps its empty area, which is what the two drawing loops test.
        if (knob == nullptr || ! knob->isVisible())
            continue;

        const auto bounds = EditorLayout::boundsOf (label.control, look).toFloat();
        // For a knob at x 100 and 60 wide, a caption below it starts at x 90 and is 80 wide, so
        // words longer than the knob still fit and stay centred. The flat look leaves a wider gap
        // in both places.
        const auto area =
            i < firstCaption
                ? juce::Rectangle<float> (bounds.getX() - 10.0f,
                                          bounds.getBottom() + (useModernUI ? 9.0f : 4.0f),
                                          bounds.getWidth() + 20.0f, 15.0f)
                : juce::Rectangle<float> (bounds.getX() - 20.0f,
                                          bounds.getY() - 12.0f - (useModernUI ? 4.0f : 0.0f),
                                          bounds.getWidth() + 40.0f, 12.0f);

        // The area is in canvas units but the clip in editor units, so it is transformed before
        // the test. The 6 extra units cover letters and halo that spill over.
        if (g.clipRegionIntersects (
                area.expanded (6.0f).transformedBy (transform).getSmallestIntegerContainer()))
        {
            label.area = area;
            anyReached = true;
        }
    }

    // Leaves before the transform and the fonts are set up, which is the usual way out for
    // repaints of moving parts away from the knobs.
    if (! anyReached)
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (transform);

    const auto labelColour = useModernUI ? flatLook.getThemeColour (ModernLookAndFeel::dark)
                                         : vintageLook.findColour (juce::Label::textColourId);
    // Light captions on the grey deck (and under the dust cover's glass) only
    // read with a dark halo right behind their letters.
    const auto halo = ! useModernUI && labelColour.getPerceivedBrightness() > 0.5f;
    const auto drawCaption = [&g, halo] (const juce::String& name, juce::Rectangle<int> area,
                                         juce::Colour colour, juce::Justification justification)
    {
        if (halo)
        {
            g.setColour (juce::Colours::black.withAlpha (0.8f));

            // The name is drawn 24 times in black, at each offset of up to 2 units except the
            // middle, and the caption itself then goes on top.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (dx != 0 || dy != 0)
                        g.drawFittedText (name, area.translated (dx, dy), justification, 1, 0.7f);
        }

        // Printed labels are condensed rather than cut short.
        g.setColour (colour);
        // One line at most, squeezed to no less than 70 percent of its width.
        g.drawFittedText (name, area, justification, 1, 0.7f);
    };

    g.setFont (useModernUI ? MachineFonts::caption (10.5f)
                           : MachineFonts::font (MachineFonts::Role::knobLabel, 14.0f));

    for (int i = 0; i < firstCaption; ++i)
        if (! labels[i].area.isEmpty())
            drawCaption (labels[i].name, labels[i].area.toNearestInt(), labelColour,
                         juce::Justification::centredTop);

    // The two captions above their knobs have a smaller type, so the font changes between the
    // loops rather than inside the drawing helper.
    g.setFont (useModernUI ? MachineFonts::caption (10.0f)
                           : MachineFonts::font (MachineFonts::Role::knobLabel, 11.0f));

    for (int i = firstCaption; i < (int) std::size (labels); ++i)
        if (! labels[i].area.isEmpty())
            drawCaption (labels[i].name, labels[i].area.toNearestInt(),
                         useModernUI ? labelColour : juce::Colour (0xffe6e6e6),
                         juce::Justification::centredBottom);
}
