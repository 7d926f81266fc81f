/*
 * Maps five equalizer bands between stored values and pixels, draws them and lets the mouse edit
 * them. The mouse handlers find a band through nodePositions and bandNear, write clamped values to
 * the slot and ask for a repaint. paint then hands faceKey to the cached face, so the costly
 * curves are redrawn only when a value they depend on has changed, while the nodes and the Q
 * control are drawn on top at every paint. Drawing and hit testing share the same axis functions,
 * so the frequency pair and the gain pair must each stay inverses of one another.
 */
#include "InteractiveEQDisplay.h"

#include "devices/EqBand.h"
#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"
#include "look/TextSizes.h"

#include <cmath>

namespace
{
// Opaque ARGB colours in band order. The drawing code replaces the alpha where it wants a tint, so
// only the RGB part matters there.
constexpr juce::uint32 bandColours[InteractiveEQDisplay::numBands] = { 0xffff5a5a, 0xffffd050,
                                                                       0xff5aff5a, 0xff5affff,
                                                                       0xff6a8aff };

// Serves as both the switch between the two looks and the source of the flat colours: null means
// the other look is in use. It is asked again at each paint, so a changed default look is picked
// up without any notification.
ModernLookAndFeel* flatLookOfEq()
{
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

juce::Font eqFont (bool flat, float height)
{
    return flat ? MachineFonts::caption (height)
                : MachineFonts::font (MachineFonts::Role::monoBold, height);
}
} // namespace

InteractiveEQDisplay::InteractiveEQDisplay (std::shared_ptr<SlotRack::InsertPlugin> s)
    : slot (std::move (s))
{
}

//==============================================================================
float InteractiveEQDisplay::xForFrequency (float hz, float width) noexcept
{
    // The axis spans three decades, hence the division by 3: 200 Hz is one decade above 20 Hz and
    // lands at a third of the width. The frequency must be above zero for the logarithm.
    return std::log10 (hz / 20.0f) / 3.0f * width;
}

float InteractiveEQDisplay::frequencyForX (float x, float width) noexcept
{
    return 20.0f * std::pow (10.0f, 3.0f * x / width);
}

float InteractiveEQDisplay::yForGain (float db, float height) noexcept
{
    // Zero decibels is the middle line and y grows downwards, so gain is subtracted: at height
    // 200, +9 dB gives 100 - 0.5 * 100 = 50. Values beyond the range are not clamped and fall
    // outside the display.
    return height / 2.0f - db / maxGainDb * height / 2.0f;
}

float InteractiveEQDisplay::gainForY (float y, float height) noexcept
{
    return (height / 2.0f - y) / (height / 2.0f) * maxGainDb;
}

int InteractiveEQDisplay::bandNear (const std::array<juce::Point<float>, numBands>& nodes,
                                    juce::Point<float> at, float radius) noexcept
{
    auto best = -1;
    // The search radius shrinks to the best distance so far. With the strict comparison below, a
    // node exactly at the radius is not hit.
    auto bestDistance = radius;

    for (int band = 0; band < numBands; ++band)
        if (const auto d = nodes[(size_t) band].getDistanceFrom (at); d < bestDistance)
        {
            best = band;
            bestDistance = d;
        }

    return best;
}

bool InteractiveEQDisplay::inQArea (juce::Point<float> at, float width, float height) noexcept
{
    // The track drawn by drawNodesAndQ covers width - 160 to width - 10 and height - 25 to height
    // - 10. This area adds 15 px on each side of it, so moving the track means changing these
    // numbers too.
    return at.x >= width - 175.0f && at.x <= width + 5.0f && at.y >= height - 40.0f
           && at.y <= height + 5.0f;
}

float InteractiveEQDisplay::qForX (float x, float width) noexcept
{
    // The position along the 150 px track is clamped before scaling, so a drag past either end
    // holds Q at 0.1 or 10. At width 400 the track starts at 240, and x = 315 is halfway: 0.5 *
    // 9.9 + 0.1 = 5.05.
    return juce::jlimit (0.0f, 1.0f, (x - (width - 160.0f)) / 150.0f) * 9.9f + 0.1f;
}

int InteractiveEQDisplay::qThumbX (float q, float width) noexcept
{
    // The thumb travels 135 px, the track's 150 less its own 15, so that at Q 10 its right edge
    // meets the track's end. At width 400, Q 5.05 puts its left edge at 240 + 67 = 307.
    return (int) (width - 160.0f) + (int) ((q - 0.1f) / 9.9f * 135.0f);
}

juce::String InteractiveEQDisplay::nodeLabel (float hz, float gainDb)
{
    // Only a gain above zero needs a sign added: negative numbers bring their own minus, and zero
    // reads "0.0dB".
    return juce::String (juce::roundToInt (hz)) + "Hz  " + (gainDb > 0.0f ? "+" : "")
           + juce::String (gainDb, 1) + "dB";
}

int InteractiveEQDisplay::bandType (int band) noexcept
{
    return band == 0 ? EqBand::lowShelf : band == numBands - 1 ? EqBand::highShelf : EqBand::peak;
}

//==============================================================================
std::array<juce::Point<float>, InteractiveEQDisplay::numBands>
InteractiveEQDisplay::nodePositions() const
{
    // Without a slot all nodes stay at the origin, where bandNear could still hit them, so callers
    // check the slot first.
    std::array<juce::Point<float>, numBands> nodes{};
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (slot != nullptr)
        for (size_t band = 0; band < numBands; ++band)
            nodes[band] = { xForFrequency (slot->eqFreq[band].load(), w),
                            yForGain (slot->eqGain[band].load(), h) };

    return nodes;
}

void InteractiveEQDisplay::mouseDown (const juce::MouseEvent& event)
{
    // Both drag states are cleared first and at most one is set below, so a drag edits either a
    // node or the Q, not both.
    dragBand = -1;
    draggingQ = false;

    if (slot == nullptr)
        return;

    // The Q control is tested before the nodes, so it wins where a node lies beneath it. The press
    // alone leaves Q unchanged; mouseDrag writes it.
    if (inQArea (event.position, (float) getWidth(), (float) getHeight()))
    {
        draggingQ = true;
        return;
    }

    // A press that misses every node keeps the earlier selection, so the Q control still has a
    // band to act on.
    if (const auto band = bandNear (nodePositions(), event.position, pressRadius); band >= 0)
        dragBand = selectedBand = band;

    repaint();
}

void InteractiveEQDisplay::mouseDrag (const juce::MouseEvent& event)
{
    if (slot == nullptr)
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();

    if (draggingQ)
        slot->eqQ[(size_t) selectedBand].store (qForX (event.position.x, w));
    else if (dragBand >= 0)
    {
        // The pointer can leave the component during a drag, so both axes are clamped: a point
        // left of the edge would otherwise give a frequency below 20 Hz.
        slot->eqFreq[(size_t) dragBand].store (
            juce::jlimit (20.0f, 20000.0f, frequencyForX (event.position.x, w)));
        slot->eqGain[(size_t) dragBand].store (
            juce::jlimit (-maxGainDb, maxGainDb, gainForY (event.position.y, h)));
    }
    else
        return;

    repaint();
}

void InteractiveEQDisplay::mouseUp (const juce::MouseEvent&)
{
    // Only the drag ends here; selectedBand stays, keeping the node's label and the Q control on
    // that band.
    dragBand = -1;
    draggingQ = false;
    repaint();
}

void InteractiveEQDisplay::mouseWheelMove (const juce::MouseEvent& event,
                                           const juce::MouseWheelDetails& wheel)
{
    if (slot == nullptr)
        return;

    if (const auto band = bandNear (nodePositions(), event.position, wheelRadius); band >= 0)
    {
        auto& q = slot->eqQ[(size_t) band];
        // A positive deltaY lowers Q and so widens the band: from Q 3, a delta of 0.1 gives 2.5.
        // The band under the pointer is changed without becoming the selected one.
        q.store (juce::jlimit (minQ, maxQ, q.load() - wheel.deltaY * 5.0f));
        repaint();
    }
}

void InteractiveEQDisplay::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (slot == nullptr || scaleFactor <= 0.0f)
        return;

    if (const auto band = bandNear (nodePositions(), event.position, pinchRadius); band >= 0)
    {
        auto& q = slot->eqQ[(size_t) band];
        // Dividing makes spreading the fingers widen the band: a scale of 1.25 takes Q 5 to 4.
        // This is why scales of zero or less are turned away above.
        q.store (juce::jlimit (minQ, maxQ, q.load() / scaleFactor));
        repaint();
    }
}

//==============================================================================
bool InteractiveEQDisplay::hasCurves() const noexcept
{
    return slot != nullptr && slot->equalizer != nullptr;
}

// Everything paintFace and drawCurves read besides the size must be mixed in here, or the cached
// picture goes stale. The selected and dragged bands are left out because the nodes are drawn
// outside the cache, so a mere selection does not redraw the curves.
juce::uint64 InteractiveEQDisplay::faceKey() const
{
    auto key = CachedDrawing::emptyKey;

    if (auto* flat = flatLookOfEq())
        key = CachedDrawing::mix (CachedDrawing::mix (key, flat->cChassis1), flat->cDark);
    else
        key = CachedDrawing::mix (key, (juce::uint64) 1);

    if (hasCurves())
    {
        key = CachedDrawing::mix (key, (float) slot->equalizer->getSampleRate());

        for (size_t b = 0; b < numBands; ++b)
            key = CachedDrawing::mix (
                CachedDrawing::mix (CachedDrawing::mix (key, slot->eqFreq[b].load()),
                                    slot->eqGain[b].load()),
                slot->eqQ[b].load());
    }

    return key;
}

void InteractiveEQDisplay::paint (juce::Graphics& g)
{
    // The face (background, grid, band areas and sum curve) is hundreds of
    // path points and a gradient over the whole display, and changes only
    // with the band values: drawn once at the pixels shown, then copied.
    face.draw (g, getLocalBounds(), faceKey(), [this] (juce::Graphics& fg) { paintFace (fg); });

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto area = getLocalBounds().toFloat();
    auto* flat = flatLookOfEq();
    const auto ink = flat != nullptr ? flat->cDark : juce::Colours::white;

    if (hasCurves())
        drawNodesAndQ (g, w, h, ink, flat != nullptr);

    if (flat == nullptr)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 8.0f, 1.5f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (area, 8.0f, 2.0f);
    }
}

void InteractiveEQDisplay::paintFace (juce::Graphics& g) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto area = getLocalBounds().toFloat();
    auto* flat = flatLookOfEq();
    const auto ink = flat != nullptr ? flat->cDark : juce::Colours::white;
    juce::Colour grid;

    if (flat != nullptr)
    {
        g.setColour (flat->cChassis1);
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (flat->cDark.withAlpha (0.2f));
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
        grid = flat->cDark.withAlpha (0.1f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.fillRoundedRectangle (area, 8.0f);
        // A radial gradient, clear at the centre and reaching half black at the distance of the
        // top-left corner, which darkens the edges.
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, area.getCentre(),
                                                 juce::Colours::black.withAlpha (0.5f), {}, true));
        g.fillRoundedRectangle (area, 8.0f);
        grid = juce::Colours::white.withAlpha (0.07f);
    }

    g.setColour (grid);

    // The x is cut to a whole pixel so that each 1 px line fills one column instead of blurring
    // over two.
    for (const auto hz : { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f })
        g.fillRect ((float) (int) xForFrequency (hz, w), 0.0f, 1.0f, h);

    g.fillRect (0.0f, h / 2.0f, w, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.fillRect (0.0f, h / 2.0f, w, 1.0f);

    if (hasCurves())
        drawCurves (g, w, h, ink, flat != nullptr);
}

void InteractiveEQDisplay::drawCurves (juce::Graphics& g, float w, float h, juce::Colour ink,
                                       bool flat) const
{
    // Band copies of the stored values: the live equalizer belongs to the callback.
    const auto rate = slot->equalizer->getSampleRate();
    std::array<EqBand, numBands> bands;

    for (size_t b = 0; b < numBands; ++b)
        bands[b].setParameters (rate, slot->eqFreq[b].load(), slot->eqQ[b].load(),
                                slot->eqGain[b].load(), bandType ((int) b));

    const auto zeroY = h / 2.0f;

    for (size_t b = 0; b < numBands; ++b)
    {
        juce::Path fill;
        // Each area starts and ends on the 0 dB line, so the fill lies between that line and the
        // curve, above it for a boost and below it for a cut.
        fill.startNewSubPath (0.0f, zeroY);

        for (float x = 0.0f; x <= w; x += 3.0f)
            fill.lineTo (x,
                         yForGain (bands[b].getMagnitudeDecibels (frequencyForX (x, w), rate), h));

        fill.lineTo (w, zeroY);
        fill.closeSubPath();
        g.setColour (juce::Colour (bandColours[b]).withAlpha ((juce::uint8) 0x26));
        g.fillPath (fill);
    }

    juce::Path sum;

    for (float x = 0.0f; x <= w; x += 2.0f)
    {
        auto db = 0.0f;

        // The bands work in series, so their gains multiply and their decibels add. Two bands of
        // +12 dB at one frequency sum to 24 dB, which at height 200 gives y = -33, above the top
        // edge.
        for (const auto& band : bands)
            db += band.getMagnitudeDecibels (frequencyForX (x, w), rate);

        const auto y = yForGain (db, h);

        if (x == 0.0f)
            sum.startNewSubPath (x, y);
        else
            sum.lineTo (x, y);
    }

    if (flat)
    {
        g.setColour (ink);
        g.strokePath (sum, juce::PathStrokeType (2.0f));
    }
    else
    {
        g.setColour (juce::Colour (0xffccffff).withAlpha (0.3f));
        g.strokePath (sum, juce::PathStrokeType (4.0f));
        g.setColour (juce::Colours::white);
        g.strokePath (sum, juce::PathStrokeType (1.5f));
    }
}

void InteractiveEQDisplay::drawNodesAndQ (juce::Graphics& g, float w, float h, juce::Colour ink,
                                          bool flat) const
{
    float freq[numBands], gain[numBands], q[numBands];

    for (size_t b = 0; b < numBands; ++b)
    {
        freq[b] = slot->eqFreq[b].load();
        gain[b] = slot->eqGain[b].load();
        q[b] = slot->eqQ[b].load();
    }

    const auto nodes = nodePositions();

    for (int b = 0; b < numBands; ++b)
    {
        const auto node = nodes[(size_t) b];
        const auto colour = juce::Colour (bandColours[b]);
        const auto chosen = b == dragBand || b == selectedBand;
        const auto r = chosen ? 6.0f : 4.5f;
        // The bar shows the band's width: 25 px to each side at Q 1, 2.5 px at Q 10 and 250 px at
        // Q 0.1. It needs a Q above zero, which the limits on edits made here ensure.
        const auto halfBar = 25.0f / q[b];

        g.setColour (colour.withAlpha ((juce::uint8) 0x66));
        g.drawLine (node.x - halfBar, node.y, node.x + halfBar, node.y, 2.0f);
        g.fillEllipse (juce::Rectangle<float> (2 * (r + 4), 2 * (r + 4)).withCentre (node));

        // Moves a channel about a sixth of the way to white: 90 becomes 117, and 255 stays 255.
        const auto lift = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 0.8333f); };
        g.setColour (chosen ? juce::Colours::white
                            : juce::Colour (lift (colour.getRed()), lift (colour.getGreen()),
                                            lift (colour.getBlue())));
        g.fillEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (node));

        if (chosen)
        {
            g.setColour (ink);
            g.setFont (eqFont (flat, TextSizes::leastHeight));
            g.drawText (nodeLabel (freq[b], gain[b]),
                        juce::Rectangle<int> ((int) (node.x - 60), (int) (node.y - 25), 120, 15),
                        juce::Justification::centred, false);
        }
    }

    g.setFont (eqFont (flat, TextSizes::leastHeight));
    g.setColour (flat ? ink.withAlpha ((juce::uint8) 0x99) : ink.withAlpha ((juce::uint8) 0x80));
    g.drawText ("TAP EQ NODE TO ADJUST", juce::Rectangle<int> (10, (int) h - 25, 200, 15),
                juce::Justification::bottomLeft, false);

    // The same 160 px offset and 150 px length are used in qForX and qThumbX; all three must
    // change together.
    const auto trackX = w - 160.0f, trackY = h - 25.0f;
    g.setColour (flat ? ink.withAlpha ((juce::uint8) 0x1a)
                      : juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (trackX, trackY, 150.0f, 15.0f, 7.5f);
    // selectedBand starts at 2 and is only ever set to a band bandNear found, so it is a valid
    // index here.
    g.setColour (juce::Colour (bandColours[selectedBand]));
    g.fillRoundedRectangle ((float) qThumbX (q[selectedBand], w), trackY, 15.0f, 15.0f, 7.5f);
    g.setColour (ink);
    g.drawText ("BAND " + juce::String (selectedBand + 1) + " Q:",
                juce::Rectangle<int> ((int) w - 250, (int) h - 25, 80, 15),
                juce::Justification::centredRight, false);
}
