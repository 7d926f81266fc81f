/*
 * Paints the fixed artwork behind an effect panel's controls. The layer's paint fills the flat
 * look's background, writes the title and rules a line under it, then hands the same inner area to
 * paintMeter for the two types that carry a needle meter. The meter is built strictly from back to
 * front, so each later shape hides part of an earlier one. Arcs, marks, captions and needle share
 * one pivot and one way of measuring angles, which keeps them aligned.
 */
#include "BuiltInEffectEditor.h"
#include "EffectPanelText.h"

#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"
#include "look/TextSizes.h"

#include <cmath>

using Layer = BuiltInEffectEditor::ContentLayer;

namespace
{
// Angles are in radians, clockwise from straight up, as addCentredArc counts them. The cosine is
// subtracted because y grows downwards: pivot (100, 200), radius 120 and angle 0 give (100, 80).
juce::Point<float> onArc (juce::Point<float> pivot, float radius, float angle)
{
    return { pivot.x + radius * std::sin (angle), pivot.y - radius * std::cos (angle) };
}

// The hub's cover starts this far below the face's top; the "V U" legend's
// baseline stands legendGap above it.
constexpr float hubTop = 95.0f, legendGap = 4.0f;

// Strokes in whatever colour the caller has set. The radius of 120 is also where the scale marks
// begin, so the two must change together.
void strokeArc (juce::Graphics& g, juce::Point<float> pivot, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, 120.0f, 120.0f, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (1.5f));
}

// The black disc leaves a rim one unit wide round the silver one. The colour stays changed on
// return, so callers must set their own before drawing on.
void screw (juce::Graphics& g, juce::Point<float> centre)
{
    g.setColour (juce::Colours::black);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (centre));
    g.setColour (juce::Colour (0xffa0a0a0)); // silver 0xc0 darkened to 0.8333
    g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (centre));
}
} // namespace

void Layer::paint (juce::Graphics& g)
{
    // A null result stands for the hardware look; each colour choice below turns on this one test.
    auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());

    // Under the hardware look the editor has drawn the chassis behind this layer.
    if (flat != nullptr)
        g.fillAll (flat->cBg);

    const auto inner = EffectPanelGeometry::innerArea (getWidth(), getHeight());
    const auto t = inner.titleHeight();

    g.setFont (MachineFonts::caption (18.0f));
    g.setColour (flat != nullptr ? flat->cDark : juce::Colour (0xffd0c0b0));
    g.drawText (EffectPanelText::panelTitle (type), inner.x0, inner.y0, inner.width, t,
                juce::Justification::centred, true);

    // The cast selects the byte overload of withAlpha: 0x33 is 51 of 255, or 20 percent. A plain
    // int would be ambiguous between the byte and float versions.
    g.setColour (
        (flat != nullptr ? flat->cDark : juce::Colours::black).withAlpha ((juce::uint8) 0x33));
    g.fillRect (inner.x0 + 20, inner.y0 + t, inner.width - 40, 2);

    if (type == 3 || type == 7)
        paintMeter (g, inner, flat != nullptr);
}

void Layer::paintMeter (juce::Graphics& g, const EffectPanelGeometry::Inner& inner, bool flatLook)
{
    using namespace EffectPanelGeometry;
    const auto face = meterFace (inner).toFloat();
    const auto pivot = meterPivot (inner);
    const auto bezel = face.expanded (8.0f);
    auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());

    // The pointer is tested as well as the flag because it is dereferenced here.
    if (flatLook && flat != nullptr)
    {
        g.setColour (flat->cChassis1);
        g.fillRoundedRectangle (bezel, 4.0f);
        g.setColour (flat->cDark.withAlpha (0.2f));
        g.drawRoundedRectangle (bezel, 4.0f, 1.0f);
    }
    else
    {
        // The shadow is the bezel's own shape moved down 5, so once the bezel is painted over it
        // only a strip along the lower edge shows.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        g.fillRoundedRectangle (bezel.translated (0.0f, 5.0f), 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2a2a), bezel.getTopLeft(),
                                                 juce::Colour (0xff111111), bezel.getBottomRight(),
                                                 false));
        g.fillRoundedRectangle (bezel, 6.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.drawRoundedRectangle (bezel, 6.0f, 1.0f);

        // Each screw moves 6 units from its corner towards the centre on both axes: a corner at
        // (0, 0) gives (6, 6), and one at (200, 100) gives (194, 94).
        for (const auto corner : { bezel.getTopLeft(), bezel.getTopRight(), bezel.getBottomLeft(),
                                   bezel.getBottomRight() })
            screw (g, { corner.x + (corner.x < bezel.getCentreX() ? 6.0f : -6.0f),
                        corner.y + (corner.y < bezel.getCentreY() ? 6.0f : -6.0f) });
    }

    g.setColour (juce::Colour (0xfff7f3e8));
    g.fillRoundedRectangle (face, 2.0f);
    // A radial gradient centred on the top left corner: 40 percent black there, fading to nothing
    // at the distance of the face's centre.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x66),
                                             face.getTopLeft(), juce::Colours::transparentBlack,
                                             face.getCentre(), true));
    g.fillRoundedRectangle (face, 2.0f);

    const juce::Colour red (0xffc0392b);
    g.setColour (juce::Colours::black);
    // Both arcs use 0.4 as their common end, so black passes into red without a gap.
    strokeArc (g, pivot, -0.65f, 0.4f);
    g.setColour (red);
    strokeArc (g, pivot, 0.4f, 0.65f);

    struct Mark
    {
        float value, length;
        const char* caption;
    };

    // At the least text height every other number would touch its
    // neighbour: -7, -3 and 2 keep their marks only.
    static constexpr Mark marks[] = {
        { -20, 5, "-20" },  { -10, 5, "-10" },    { -7, 5, nullptr }, { -5, 5, "-5" },
        { -3, 5, nullptr }, { -2, 3, nullptr },   { -1, 4, nullptr }, { -0.5f, 2, nullptr },
        { 0, 7, "0" },      { 0.5f, 2, nullptr }, { 1, 4, nullptr },  { 1.5f, 2, nullptr },
        { 2, 5, nullptr },  { 2.5f, 2, nullptr }, { 3, 5, "3" }
    };

    // Bold: a regular face's one-pixel strokes never reach the red's colour at this size.
    g.setFont (MachineFonts::caption (TextSizes::leastHeight));

    // The colour chosen for a mark also serves its caption. Marks run inwards from the arc: -20
    // has length 5 and spans radius 120 to 115.
    for (const auto& mark : marks)
    {
        const auto a = scaleAngle (mark.value);
        g.setColour (mark.value >= 0.0f ? red : juce::Colours::black);
        g.drawLine ({ onArc (pivot, 120.0f, a), onArc (pivot, 120.0f - mark.length, a) },
                    mark.value == 0.0f ? 2.0f : 1.2f);

        if (mark.caption != nullptr)
        {
            // Radius 106 keeps captions inside the longest mark, which ends at 113. Taking off
            // half of the 34 by 16 box centres the text on the point.
            const auto at = onArc (pivot, 106.0f, a);
            g.drawText (mark.caption, (int) at.x - 17, (int) at.y - 8, 34, 16,
                        juce::Justification::centred, false);
        }
    }

    // The legend stands on a baseline clear above the hub's cover, whatever
    // the face's descent, so the cover never hides its feet.
    const auto legend = MachineFonts::caption (16.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
    g.setFont (legend);
    // The text sits on the rectangle's bottom edge, so adding the descent leaves the baseline 95 -
    // 4 = 91 below the face's top for every font.
    g.drawText ("V U", face.withHeight (hubTop - legendGap + legend.getDescent()),
                juce::Justification::centredBottom, false);

    {
        // The needle is longer than the arc's radius, 124 against 120, and the clip trims whatever
        // leaves the face. It ends with this block, so the hub is drawn unclipped.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (face.toNearestInt());
        const auto tip = onArc (pivot, 124.0f, needleAngle (meterLevel));
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        g.drawLine ({ pivot.translated (2.0f, 2.0f), tip.translated (2.0f, 2.0f) }, 2.0f);
        g.setColour (juce::Colours::black);
        g.drawLine ({ pivot, tip }, 1.5f);
    }

    // Painted last so that the cover hides the part of the needle crossing it.
    g.setColour (juce::Colour (0xff222222));
    g.fillRoundedRectangle (pivot.x - 25.0f, face.getY() + hubTop, 50.0f, 30.0f, 4.0f);
    g.setColour (juce::Colour (0xffc0c0c0));
    g.fillEllipse (
        juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ pivot.x, face.getY() + 108.0f }));
}
