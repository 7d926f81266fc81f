/*
 * Places the strip's controls and draws what lies behind them: plate, meter, knob captions, arm
 * lamp, fader slot, unity mark and group dot. Whether the default look is a ModernLookAndFeel
 * decides between the flat and the vintage drawing throughout. The layout comes from ConsoleLayout
 * in resized(), and the captions, lamp and fader marks are then positioned from the controls'
 * actual bounds, so layout must run before painting. Painting only reads state, such as the meter
 * level, the clock and the engine's values, so a change to any of them needs a repaint requested
 * elsewhere.
 */
#include "ChannelStripComponent.h"

#include "ConsoleLayout.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/ColourContrast.h"
#include "look/ModernLookAndFeel.h"
#include "look/ScreenContext.h"
#include "look/ValueText.h"

namespace
{
// Judges the background by HSL lightness, the mean of the strongest and weakest channel. For (200,
// 120, 40) that is 120 / 255, about 0.47, which counts as dark.
bool isDarkTheme (const ModernLookAndFeel& look)
{
    const auto c = look.getThemeColour (ModernLookAndFeel::bg);
    const auto high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    const auto low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    return (high + low) / 2.0f / 255.0f < 0.5f;
}
} // namespace

// Null means the vintage look. The pointer is borrowed from JUCE's default look, so it is fetched
// anew on each call and not kept; callers that use it untested must have checked isFlat() first.
ModernLookAndFeel* ChannelStripComponent::flatLook() const
{
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

bool ChannelStripComponent::isFlat() const
{
    return flatLook() != nullptr;
}

// Only a flat theme can be dark; the vintage look gives false.
bool ChannelStripComponent::isDark() const
{
    auto* look = flatLook();
    return look != nullptr && isDarkTheme (*look);
}

juce::Colour ChannelStripComponent::groupColour (int group) noexcept
{
    static constexpr juce::uint32 colours[] = { 0xffff0000, 0xff00ffff, 0xff00ff00, 0xffffff00,
                                                0xff9b59b6, 0xff48ffff, 0xffffa500, 0xffff69b4,
                                                0xff008080, 0xffffffff, 0xff808080, 0xffa52a2a };
    // Groups count from 1 and the table from 0, so group 1 takes the first entry. Numbers outside
    // 1-12, including 0, fall back to white instead of reading past the table.
    return juce::Colour (group >= 1 && group <= 12 ? colours[group - 1] : 0xffffffff);
}

//==============================================================================
void ChannelStripComponent::resized()
{
    // The layout depends on the look and the track as well as the size, so it can change while the
    // width and height stay the same.
    const auto s = ConsoleLayout::strip (getWidth(), getHeight(), isFlat(), trackIndex);

    ioButton.setBounds (s.io);
    // The order must match that of the layout's knob rectangles, and paintCaptions repeats it for
    // the caption texts. A knob moved in one list has to move in all of them.
    RightClickSlider* knobs[] = { &trimKnob, &highKnob, &midFreqKnob, &midGainKnob,
                                  &lowKnob,  &aux1Knob, &aux2Knob,    &panKnob };

    for (size_t i = 0; i < 8; ++i)
        knobs[i]->setBounds (s.knobs[i]);

    preButton.setBounds (s.pre);
    insButton.setBounds (s.ins);
    autoButton.setBounds (s.autoButton);
    phaseButton.setBounds (s.phase);
    muteButton.setBounds (s.mute);
    soloButton.setBounds (s.solo);
    monitorButton.setBounds (s.monitor);
    armButton.setBounds (s.arm);
    volumeFader.setBounds (s.fader);

    // The old tilt is dropped before the new bounds are set, because it turned about the previous
    // centre. A component's transform works in the parent's coordinates, so the new rotation needs
    // the centre of the new bounds as its pivot.
    nameLabel.setTransform ({});
    nameLabel.setBounds (s.name);
    const auto centre = s.name.getCentre().toFloat();
    nameLabel.setTransform (juce::AffineTransform::rotation (
        juce::degreesToRadians (s.nameTiltDegrees), centre.x, centre.y));
}

//==============================================================================
void ChannelStripComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto flat = isFlat();

    // Filled first, so the plate, meter and marks cover the tint wherever they draw.
    if (dragHover)
        g.fillAll (juce::Colour (0xffffa500).withAlpha (0.2f));

    if (flat)
    {
        // The plate's colour comes from the look the context supplies, while isFlat() asks the
        // default look. The two can differ, so the cast may fail and a fixed pale grey steps in.
        auto* look = dynamic_cast<ModernLookAndFeel*> (&context.getCurrentLook());
        g.setColour (look != nullptr ? look->getThemeColour (ModernLookAndFeel::strip)
                                     : juce::Colour (0xffebf0f3));
        // Clamped at zero because a strip narrower than 4 or shorter than 40 pixels would
        // otherwise give a negative size.
        g.fillRoundedRectangle (
            juce::Rectangle<int> (2, 0, juce::jmax (0, w - 4), juce::jmax (0, h - 40)).toFloat(),
            8.0f);
    }

    paintMeter (g);

    // Below the meter only what the controls leave: the timer never repaints it.
    if (! g.clipRegionIntersects (getLocalBounds().withTrimmedTop (52)))
        return;

    paintCaptions (g);

    if (! flat)
        paintArmLamp (g);

    paintFaderMarks (g);
}

void ChannelStripComponent::paintMeter (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto level = meterLevel;

    if (isFlat())
    {
        const auto dark = isDark();
        g.setColour (juce::Colour (dark ? 0xff151515 : 0xffdfe6e9));
        g.fillRoundedRectangle (juce::Rectangle<float> (4.0f, 4.0f, (float) (w - 8), 46.0f), 4.0f);
        // The bar's full 46 pixels stand for a level of 1.2, and louder levels stay there. A level
        // of 0.6 gives 23 pixels, growing upwards from y = 50.
        const auto bar = juce::jmin (level, 1.2f) / 1.2f * 46.0f;

        // Silence draws no bar. The colour turns red only above 1.0, so a level of exactly 1.0
        // keeps the normal colour.
        if (bar > 0.0f)
        {
            g.setColour (juce::Colour (level > 1.0f ? 0xffe74c3c : 0xff1abc9c));
            g.fillRoundedRectangle (
                juce::Rectangle<float> (4.0f, 50.0f - bar, (float) (w - 8), bar), 4.0f);
        }

        g.setColour (dark ? juce::Colours::white.withAlpha (0.85f) : juce::Colour (0xff555555));
        g.setFont (juce::Font ("sans-serif", 14.0f, juce::Font::bold));
        g.drawText (juce::String (trackNumber), juce::Rectangle<int> (8, 6, w - 16, 42),
                    juce::Justification::topRight, true);
        return;
    }

    // Reached only in the vintage look, since the flat branch has returned. This switch replaces
    // the needle with a printed reading.
    if (switchOn ("LIGHT_GUI"))
    {
        g.setColour (juce::Colour (0xffe6e1c5));
        g.fillRect (5, 5, w - 10, 44);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawRect (4, 4, w - 8, 46, 1);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font ("Courier New", 15.0f, juce::Font::bold));
        g.drawText (ValueText::meterText (level), juce::Rectangle<int> (4, 4, w - 8, 46),
                    juce::Justification::centred, false);
        return;
    }

    const auto cx = (float) (w / 2);
    // The needle's pivot lies 24 pixels below the meter's lower edge, so only the upper part of
    // its swing is seen and the scale forms a shallow arc.
    constexpr float pivotY = 74.0f;

    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks span -0.6 to 0.6 radians around the vertical: tick 0 gives -0.6, tick 5
        // stands upright and tick 7, at 0.24, begins the red part.
        const auto a = (float) i / 10.0f * 1.2f - 0.6f;
        g.setColour ((i < 7 ? juce::Colours::black : juce::Colour (0xffff0000)).withAlpha (0.8f));
        g.drawLine (cx + 55.0f * std::sin (a), pivotY - 55.0f * std::cos (a),
                    cx + 60.0f * std::sin (a), pivotY - 60.0f * std::cos (a), i == 7 ? 2.0f : 1.0f);
    }

    {
        // With the pivot below the meter, an unclipped needle would run on across the strip
        // underneath. The enclosing block restores the clip before the lamp is drawn.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (5, 5, w - 10, 44);
        // Maps levels 0 to 1.4 onto the same arc as the ticks: 0 rests at -0.6, 0.7 stands upright
        // and 1.4 or more pins at 0.6. Level 0.98 falls on the first red tick, so changing either
        // range means changing both.
        const auto a = juce::jmin (level, 1.4f) * 1.2f / 1.4f - 0.6f;
        const juce::Point<float> tip (cx + 65.0f * std::sin (a), pivotY - 65.0f * std::cos (a));
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawLine (cx + 2.0f, pivotY + 2.0f, tip.x + 2.0f, tip.y + 2.0f, 2.0f);
        g.setColour (juce::Colour (0xffcc3300));
        g.drawLine (cx, pivotY, tip.x, tip.y, 1.5f);
    }

    // The unlit lamp is always drawn. Above a level of 1.0 a glow, a bright disc and a white
    // highlight are laid over it around the same centre.
    const auto x = (float) (w - 14);
    g.setColour (juce::Colour (0xff220000));
    g.fillEllipse (x, 9.0f, 5.0f, 5.0f);

    if (level > 1.0f)
    {
        g.setColour (juce::Colours::red.withAlpha (0.6f));
        g.fillEllipse (x - 3.0f, 6.0f, 11.0f, 11.0f);
        g.setColour (juce::Colour (0xffff0000));
        g.fillEllipse (x, 9.0f, 5.0f, 5.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (x + 1.0f, 10.0f, 3.0f, 3.0f);
    }

    // Deep enough to read over the face's shading and the scale behind it.
    g.setColour (juce::Colour (0xff2a2a2a));
    g.setFont (juce::Font ("Arial", 14.0f, juce::Font::bold));
    g.drawText (juce::String (trackNumber), juce::Rectangle<int> (8, 6, w - 16, 42),
                juce::Justification::bottomRight, true);
}

void ChannelStripComponent::paintCaptions (juce::Graphics& g)
{
    const auto flat = isFlat();
    const RightClickSlider* knobs[] = { &trimKnob, &highKnob, &midFreqKnob, &midGainKnob,
                                        &lowKnob,  &aux1Knob, &aux2Knob,    &panKnob };
    g.setFont (juce::Font ("sans-serif", flat ? 11.0f : 10.0f, juce::Font::bold));

    auto colour = juce::Colour (0xff555555);
    auto shadow = false;

    if (flat)
    {
        // Safe to dereference without a test, as flat is true only when flatLook() is not null.
        colour = flatLook()->getThemeColour (ModernLookAndFeel::dark);
    }
    else
    {
        colour = findColour (juce::Label::textColourId);

        // The vintage strip's plate is light: a light caption would vanish
        // on it, so it is printed dark with a light edge below, as engraved.
        if (colour.getLightness() > 0.5f)
        {
            colour = juce::Colour (0xff1e1e1e);
            shadow = true;
        }
    }

    for (size_t i = 0; i < 8; ++i)
    {
        // The box reaches 10 pixels past the knob on both sides, so a caption may be wider than
        // its knob, and it starts slightly above the knob's lower edge. A vintage knob at x 20, 30
        // wide, ending at y 100, gets a box at x 10, y 97, 50 wide and 12 high.
        const auto knob = knobs[i]->getBounds();
        const auto y = knob.getBottom() - (flat ? 1 : 3);
        const juce::Rectangle<int> box (knob.getX() - 10, y, knob.getWidth() + 20, flat ? 16 : 12);

        // The light copy sits one pixel lower and goes first, so the dark text covers it and
        // leaves just the edge showing.
        if (shadow)
        {
            g.setColour (juce::Colours::white.withAlpha (0.6f));
            g.drawText (ConsoleLayout::knobCaptions[i], box.translated (0, 1).withHeight (12),
                        juce::Justification::centred, false);
        }

        g.setColour (colour);
        g.drawText (ConsoleLayout::knobCaptions[i], box, juce::Justification::centred, false);
    }
}

void ChannelStripComponent::paintArmLamp (juce::Graphics& g)
{
    // A strip whose index has no tape track shows no lamp at all, not an unlit one.
    auto* track = engine.getTapeTrack (trackIndex);

    if (track == nullptr)
        return;

    const auto arm = armButton.getBounds();
    // Centres the 8 pixel lamp over the arm button: for a button at x 10 and 20 wide, x is 16 and
    // the lamp's middle lies at 20. The black disc before it is one pixel larger all round and
    // forms the rim.
    const auto x = (float) (arm.getX() - 4 + arm.getWidth() / 2);
    const auto y = (float) arm.getY();

    g.setColour (juce::Colours::black);
    g.fillEllipse (x - 1.0f, y - 13.0f, 10.0f, 10.0f);

    auto lamp = juce::Colour (0xff330000);

    if (track->isArmed())
    {
        // Steady red while the transport records; otherwise an armed track blinks, bright for 300
        // ms and dim for 300 ms. The phase is derived from the clock and not from a counter of the
        // strip, so strips with the same clock blink together.
        if (engine.getTransportState() == BrevoxaAudioProcessor::recording)
            lamp = juce::Colour (0xffff0000);
        else
            lamp = juce::Colour ((msClock() / 300) % 2 == 0 ? 0xffff2222 : 0xff550000);
    }

    g.setColour (lamp);
    g.fillEllipse (x, y - 12.0f, 8.0f, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.fillEllipse (x + 2.0f, y - 10.0f, 2.0f, 2.0f);
}

void ChannelStripComponent::paintFaderMarks (juce::Graphics& g)
{
    const auto fader = volumeFader.getBounds();
    const auto fx = (float) fader.getX();
    const auto fy = (float) fader.getY();
    const auto fw = (float) fader.getWidth();
    const auto fh = (float) fader.getHeight();

    if (fh > 0.0f)
    {
        // The slider's own mapping gives the position of value 1.0, so the mark stays right
        // whatever range or skew the fader has.
        const auto p = (float) volumeFader.valueToProportionOfLength (1.0);
        auto* methods =
            dynamic_cast<juce::Slider::LookAndFeelMethods*> (&volumeFader.getLookAndFeel());
        // The cap's centre stops one thumb radius short of either end, so the mark must allow for
        // that. With the fader at y 100, 200 high, a radius of 10 and a proportion of 0.75, the
        // mark falls at 290 - 180 * 0.75 = 155. A look without slider methods counts as radius 0.
        const auto r =
            methods != nullptr ? (float) methods->getSliderThumbRadius (volumeFader) : 0.0f;
        const auto y = (fy + fh - r) - (fh - 2.0f * r) * p;

        // The vintage cap is only a picture: the slot it runs in is drawn
        // here, as the flat look draws its own, over the cap's travel.
        if (! isFlat())
        {
            // The slot begins and ends half a radius inside the fader's bounds. Its height is held
            // at zero or more for a fader shorter than the thumb radius.
            const juce::Rectangle<float> slot (fx + fw / 2.0f - 2.0f, fy + r * 0.5f, 4.0f,
                                               juce::jmax (0.0f, fh - r));
            g.setColour (juce::Colour (0xff080808));
            g.fillRoundedRectangle (slot, 2.0f);
            g.setColour (juce::Colours::white.withAlpha (0.1f));
            g.drawRoundedRectangle (slot, 2.0f, 1.0f);
        }

        // The unity mark is printed on the strip beside the slot: dark on the
        // vintage look's light plate, the flat grey paled on a dark strip;
        // bold, as a thin digit of this size washes out.
        g.setColour (isFlat() ? ColourContrast::nearestReadable (
                         juce::Colour (0xff555555),
                         { flatLook()->getThemeColour (ModernLookAndFeel::strip) },
                         ColourContrast::readableSmallText)
                              : juce::Colour (0xff333333));
        g.drawLine (fx + 4.0f, y, fx + 14.0f, y, 1.5f);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        // The digit is right-aligned to end two pixels left of the tick, in a box whose middle is
        // level with the line.
        g.drawText ("0", juce::Rectangle<int> ((int) fx - 10, (int) (y - 5.0f), 12, 10),
                    juce::Justification::centredRight, true);
    }

    if (! juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes))
        return;

    const auto group = engine.getLanes().laneGroup[(size_t) trackIndex].load();

    // Group 0 means ungrouped and draws no dot. The engine's lane value is read on each paint,
    // which is why choosing a group in the context menu ends with a repaint.
    if (group <= 0)
        return;

    const auto x = fx + fw / 2.0f;
    const auto colour = groupColour (group);
    g.setColour (colour);
    // Dot and halo share a centre 7 pixels above the fader's lower edge. The halo comes second,
    // but being the same colour it leaves the dot as it was.
    g.fillEllipse (x - 3.0f, fy + fh - 10.0f, 6.0f, 6.0f);
    g.setColour (colour.withAlpha (0.3f));
    g.fillEllipse (x - 6.0f, fy + fh - 13.0f, 12.0f, 12.0f);
}
