/*
 * Draws and runs the mixing console: a row of channel strips, the rack, two aux return columns and
 * a painted master column. The constructor ties the aux controls to their parameters, setTrackPage
 * chooses which tracks the strips show, and resized places the controls by ConsoleLayout. tick
 * drives the strips and then consoleTick, which asks for a repaint of the meters unless things are
 * quiet. The averages and holds live in the component's properties: paint moves them on,
 * consoleTick reads the averages to tell when to stop, and a click on the meters clears the holds.
 */
#include "StudioConsoleComponent.h"

#include "ConsoleLayout.h"
#include "ParameterAttachment.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/ColourContrast.h"
#include "look/ModernLookAndFeel.h"
#include "look/ScreenContext.h"
#include "look/ValueText.h"

namespace
{
constexpr juce::uint32 studioKeyColour = 0xffd0c0b0, studioKeyOnColour = 0xffb0a090;

// Asks the default look at each call, so a changed theme shows at the next paint; black is used
// where the flat look is not the default.
juce::Colour flatDark()
{
    if (auto* look = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return look->getThemeColour (ModernLookAndFeel::dark);

    return juce::Colours::black;
}

/** A grey of the flat console's small captions and scale marks, paled or
    deepened as far as it takes to read on the chassis behind them. */
juce::Colour flatGrey (juce::Colour grey)
{
    if (auto* look = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return ColourContrast::nearestReadable (
            grey,
            { look->getThemeColour (ModernLookAndFeel::chassis1),
              look->getThemeColour (ModernLookAndFeel::chassis2) },
            ColourContrast::readableSmallText);

    return grey;
}

bool flatThemeIsDark()
{
    auto* look = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());

    if (look == nullptr)
        return false;

    // Lightness is the mean of the strongest and the weakest channel: a background of 40, 60, 80
    // gives 60 / 255, about 0.24, and counts as dark.
    const auto c = look->getThemeColour (ModernLookAndFeel::bg);
    const auto high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    const auto low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    return (high + low) / 2.0f / 255.0f < 0.5f;
}

/** The normalised position of 1.0 on a parameter's range; 0.5 without one. */
float unityPosition (BrevoxaAudioProcessor& engine, const juce::String& paramId)
{
    auto* p = engine.parameters.getParameter (paramId);
    return p != nullptr ? p->convertTo0to1 (1.0f) : 0.5f;
}

// The scale ends at 1.2, which is 140 pixels: a level of 1.0 draws 116. The lowest 10 pixels of
// the box stay free for the channel's letter. Level must not be negative, since just the top is
// limited.
void drawBarMeter (juce::Graphics& g, int x, int boxBottom, float level, float hold)
{
    const auto bar = (int) (juce::jmin (level, 1.2f) / 1.2f * 140.0f);
    g.setColour (level > 1.0f   ? juce::Colour (0xffff0000)
                 : level > 0.8f ? juce::Colour (0xffffff00)
                                : juce::Colour (0xff32cd32));
    g.fillRect (x, boxBottom - 10 - bar, 15, bar);

    // The mark reaches 2 pixels past the bar on either side, so it shows even when level and hold
    // agree. It uses the bar's scale and is left out at 0.01 or less.
    if (hold > 0.01f)
    {
        g.setColour (juce::Colour (hold >= 1.0f ? 0xffff0000 : 0xffffa500));
        g.fillRect (x - 2, boxBottom - 10 - (int) (juce::jmin (hold, 1.2f) / 1.2f * 140.0f), 19, 2);
    }
}

/** The master fader's track: the editor lays the fader over it. */
juce::Rectangle<int> masterFaderArea (bool flat) noexcept
{
    return { flat ? 145 : 127, 60, flat ? 54 : 44, 150 };
}

/** Where the master column draws, its fader's track aside: title, meters,
    readout and clip lamp, with a margin for smoothed edges. It stays clear of
    the first strip's meter, which lies beside the fader's track. */
juce::Rectangle<int> masterColumnArea() noexcept
{
    return juce::Rectangle<int>::leftTopRightBottom (13, 8, 187, 207);
}
} // namespace

StudioConsoleComponent::StudioConsoleComponent (ScreenContext& context)
    : engine (context.getEngine()), rack (context.getEngine())
{
    setOpaque (false);
    // Runs when the rack reports a change. Since refreshStrips calls rebuildUnits, that method
    // must not raise this callback at once, or the two would call each other without end.
    rack.onRackChanged = [this]
    {
        refreshStrips();
        repaint();
    };
    addAndMakeVisible (rack);
    buttonLook.learnFrame.setState (&context);

    for (int i = 0; i < numStrips; ++i)
        addAndMakeVisible (strips.add (new ChannelStripComponent (i, context)));

    setUpAuxFader (aux1Return, "AUX1_RETURN", BrevoxaAudioProcessor::firstAuxLane);
    setUpAuxFader (aux2Return, "AUX2_RETURN", BrevoxaAudioProcessor::firstAuxLane + 1);
    attachToParameter (aux1ReturnAttachment, engine.parameters, "AUX1_RETURN", aux1Return);
    attachToParameter (aux2ReturnAttachment, engine.parameters, "AUX2_RETURN", aux2Return);

    setUpAuxPan (aux1Pan, "AUX1_PAN");
    setUpAuxPan (aux2Pan, "AUX2_PAN");
    attachToParameter (aux1PanAttachment, engine.parameters, "AUX1_PAN", aux1Pan);
    attachToParameter (aux2PanAttachment, engine.parameters, "AUX2_PAN", aux2Pan);
    // After the attachments, which install the parameters' own texts.
    for (auto* fader : { &aux1Return, &aux2Return })
    {
        fader->textFromValueFunction = [] (double v)
        { return ValueText::gainText (v, ValueText::Sign::plusAndMinus); };
        fader->valueFromTextFunction = [] (const juce::String& t)
        { return ValueText::gainFromText<double> (t); };
    }

    aux1Pan.textFromValueFunction = [] (double v) { return ValueText::panText (v); };
    aux1Pan.valueFromTextFunction = [] (const juce::String& t)
    { return ValueText::panFromText (t); };
    aux2Pan.textFromValueFunction = aux1Pan.textFromValueFunction;
    aux2Pan.valueFromTextFunction = aux1Pan.valueFromTextFunction;

    for (auto [button, paramId] :
         { std::pair (&aux1Mute, "AUX1_MUTE"), std::pair (&aux2Mute, "AUX2_MUTE") })
    {
        button->setComponentID (paramId);
        // The attachment made below carries the toggle state to the parameter, so a click has to
        // toggle the button itself.
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (studioKeyColour));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (studioKeyOnColour));
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button->setLookAndFeel (&buttonLook);
        addAndMakeVisible (*button);
    }

    attachToParameter (aux1MuteAttachment, engine.parameters, "AUX1_MUTE", aux1Mute);
    attachToParameter (aux2MuteAttachment, engine.parameters, "AUX2_MUTE", aux2Mute);

    for (auto [button, lane] : { std::pair (&aux1Auto, BrevoxaAudioProcessor::firstAuxLane),
                                 std::pair (&aux2Auto, BrevoxaAudioProcessor::firstAuxLane + 1) })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (studioKeyColour));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (studioKeyOnColour));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button->setLookAndFeel (&buttonLook);
        // The structured bindings are copied into named captures, as a lambda cannot portably
        // capture them directly before C++20. The pointer stays good because the button is a
        // member of this component and the handler lives in the button.
        button->onClick = [this, lane = lane, button = button]
        { showAutomationModeMenu (lane, *button); };
        addAndMakeVisible (*button);
    }

    // Comes after the strips are made, as it gives each its track and fades those without one.
    setTrackPage (0);
}

StudioConsoleComponent::~StudioConsoleComponent()
{
    // Done by hand so that nothing depends on the order in which members are destroyed: the look
    // leaves the buttons while both exist, and each attachment stops listening while its control
    // is still there.
    for (auto* button : { &aux1Mute, &aux2Mute, &aux1Auto, &aux2Auto })
        button->setLookAndFeel (nullptr);

    aux1MuteAttachment.reset();
    aux2MuteAttachment.reset();
    aux1PanAttachment.reset();
    aux2PanAttachment.reset();
    aux1ReturnAttachment.reset();
    aux2ReturnAttachment.reset();
}

// Shared setup of the two aux return faders, run before their attachments are made. From drag
// start to drag end the lane's touched flag in the engine is true; the two handlers must stay
// paired, or the lane would remain touched after the mouse is released.
void StudioConsoleComponent::setUpAuxFader (RightClickSlider& fader, const juce::String& paramId,
                                            int lane)
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    fader.setComponentID (paramId);

    // The parameter gives its default normalised, 0 to 1, while the slider wants real units, hence
    // the conversion. A double-click or an Alt-click returns to it. Without the parameter no
    // return value is set here.
    if (auto* p = engine.parameters.getParameter (paramId))
        fader.setDoubleClickReturnValue (
            true, p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())),
            juce::ModifierKeys::altModifier);

    // With the text box off, a bubble shows the value during a drag but not on hover; it is a
    // child of this component.
    fader.setPopupDisplayEnabled (true, false, this, 2000);
    fader.onDragStart = [this, lane]
    {
        // A lane at or past the engine's count is ignored, since the number is used directly as an
        // index.
        if (lane < BrevoxaAudioProcessor::numAutomationLanes)
            engine.getLanes().laneTouched[(size_t) lane].store (true);
    };
    fader.onDragEnd = [this, lane]
    {
        if (lane < BrevoxaAudioProcessor::numAutomationLanes)
            engine.getLanes().laneTouched[(size_t) lane].store (false);
    };
    addAndMakeVisible (fader);
}

void StudioConsoleComponent::setUpAuxPan (RightClickSlider& knob, const juce::String& paramId)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob.setComponentID (paramId);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff3498db));
    knob.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    knob.setPopupDisplayEnabled (true, false, this, 2000);
    addAndMakeVisible (knob);
}

//==============================================================================
void StudioConsoleComponent::setTrackPage (int firstTrack)
{
    // firstTrack is the track of the leftmost strip, not a page number, and negative values become
    // 0. Strips past the last track stay in place, disabled and faded: with 10 tracks and
    // firstTrack 8, strips 0 and 1 are live and the rest dimmed.
    trackPage = juce::jmax (0, firstTrack);
    const auto count = engine.getNumTapeTracks();

    for (int i = 0; i < numStrips; ++i)
    {
        auto* strip = strips[i];
        strip->setTrackIndex (trackPage + i);
        const auto used = trackPage + i < count;
        strip->setEnabled (used);
        strip->setAlpha (used ? 1.0f : 0.3f);
    }
}

void StudioConsoleComponent::refreshStrips()
{
    rack.rebuildUnits();

    for (auto* strip : strips)
    {
        strip->updateNameLabel();
        strip->updateRoutingLabels();
    }
}

// Joins the strips' bounds in this component's coordinates, gaps between them included; the result
// is empty while no strip has been given a size.
juce::Rectangle<int> StudioConsoleComponent::getStripsArea() const
{
    juce::Rectangle<int> area;

    for (auto* strip : strips)
        area = area.isEmpty() ? strip->getBounds() : area.getUnion (strip->getBounds());

    return area;
}

void StudioConsoleComponent::setMaskingTapeVisible (bool visible)
{
    maskingTape = visible;

    for (auto* strip : strips)
        strip->nameLabel.setVisible (visible);
}

// The argument is ignored: resized and paint ask isFlat, so the default look must be switched
// before this call.
void StudioConsoleComponent::setFlatLook (bool)
{
    resized();

    // Called directly because setBounds with an unchanged size does not trigger a strip's resized,
    // though ConsoleLayout::strip gives other boxes for the other look.
    for (auto* strip : strips)
        strip->resized();

    repaint();
}

bool StudioConsoleComponent::isFlat() const
{
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel())
           != nullptr;
}

//==============================================================================
void StudioConsoleComponent::updateAuxAutomationButton (juce::TextButton& button, int mode)
{
    // Indexed by mode, 0 to 4, so the order of the entries must match the engine's modes.
    static constexpr std::pair<const char*, juce::uint32> looks[] = { { "OFF", 0xff808080 },
                                                                      { "READ", 0xff008000 },
                                                                      { "TCH", 0xffff8c00 },
                                                                      { "LTCH", 0xffb8860b },
                                                                      { "WRT", 0xffff0000 } };

    // An unknown mode keeps the last text and colour, yet still lights the button, as any mode but
    // 0 does.
    if (juce::isPositiveAndBelow (mode, 5))
    {
        const auto& [text, colour] = looks[mode];

        if (button.getButtonText() != text)
            button.setButtonText (text);

        button.setColour (juce::TextButton::textColourOffId, juce::Colour (colour));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (colour));
    }

    // Sent without a notification, because this shows the engine's state and must not act as a
    // click.
    button.setToggleState (mode != 0, juce::dontSendNotification);
}

void StudioConsoleComponent::showAutomationModeMenu (int lane, juce::TextButton& button)
{
    const auto mode =
        lane < BrevoxaAudioProcessor::numAutomationLanes ? engine.getAutomationMode (lane) : 0;
    // The menu answers later, when the console may be gone. The button is a member of this
    // component, so a live self also means that the reference to it is good.
    juce::Component::SafePointer<StudioConsoleComponent> self (this);
    ChannelStripComponent::makeAutomationMenu (mode).showMenuAsync (
        juce::PopupMenu::Options().withMousePosition(),
        [self, lane, &button] (int result)
        {
            if (self != nullptr)
                self->applyAutomationModeChoice (lane, button, result);
        });
}

// Menu results 1 to 5 stand for modes 0 to 4, and 0 means the menu was dismissed: 3 sets mode 2,
// and the button reads TCH at once, without waiting for the next consoleTick.
void StudioConsoleComponent::applyAutomationModeChoice (int lane, juce::TextButton& button,
                                                        int result)
{
    if (result < 1 || result > 5)
        return;

    if (juce::isPositiveAndBelow (lane, BrevoxaAudioProcessor::numAutomationLanes))
        engine.setAutomationMode (lane, result - 1);

    updateAuxAutomationButton (button, result - 1);
}

//==============================================================================
void StudioConsoleComponent::resized()
{
    // Uses the same layout function and look test as paint, so the painted slots fall under the
    // faders. The arrays below list the controls in the order of layout.aux.
    const auto layout = ConsoleLayout::console (getWidth(), getHeight(), isFlat());

    RightClickSlider* faders[] = { &aux1Return, &aux2Return };
    RightClickSlider* pans[] = { &aux1Pan, &aux2Pan };
    juce::TextButton* mutes[] = { &aux1Mute, &aux2Mute };
    juce::TextButton* autos[] = { &aux1Auto, &aux2Auto };

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& aux = layout.aux[i];
        autos[i]->setBounds (aux.autoButton);
        mutes[i]->setBounds (aux.mute);
        faders[i]->setBounds (aux.fader);
        pans[i]->setBounds (aux.pan);
    }

    // The layout holds eight strip boxes, so numStrips must not exceed 8.
    for (int i = 0; i < numStrips; ++i)
        strips[i]->setBounds (layout.strips[(size_t) i]);

    rack.setBounds (layout.rack);
}

void StudioConsoleComponent::closeTrackInsertWindows()
{
    for (auto* strip : strips)
        strip->closeInsertWindow();
}

// A value that has not been stored yet reads as 0, so averages and holds start from silence.
double StudioConsoleComponent::meterValue (const char* key) const
{
    return (double) getProperties().getWithDefault (key, 0.0);
}

void StudioConsoleComponent::paintFaderTrack (juce::Graphics& g, juce::Rectangle<int> area, float t,
                                              float topInset, const juce::String& paramId,
                                              bool flat)
{
    const auto x0 = (float) area.getX();
    const auto track = juce::Rectangle<float> (x0 + ((float) area.getWidth() - t) / 2.0f,
                                               (float) area.getY() + topInset, t,
                                               (float) area.getHeight() - 2.0f * topInset);

    if (flat)
    {
        g.setColour (juce::Colour (0xffdddddd));
        g.fillRoundedRectangle (track, 2.0f);
    }
    else
    {
        const auto corner = paramId == "MASTER_VOL" ? t / 2.0f : 4.0f;
        g.setColour (juce::Colour (0xff080808));
        g.fillRoundedRectangle (track, corner);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (track, corner, 1.0f);
    }

    // The thumb's centre travels from r above the bottom to r below the top, so the mark is placed
    // on that shorter path. For the master area, with bottom 210 and height 150, a radius of 10
    // and n = 0.5 give y = 210 - 10 - 65 = 135. The radius is taken from aux1Return for the master
    // as well.
    const auto n = unityPosition (engine, paramId);
    auto* methods = dynamic_cast<juce::Slider::LookAndFeelMethods*> (&aux1Return.getLookAndFeel());
    const auto r = methods != nullptr ? (float) methods->getSliderThumbRadius (aux1Return) : 0.0f;
    const auto h = (float) area.getHeight();
    const auto y = (float) area.getBottom() - r - (h - 2.0f * r) * n;
    // The unity mark is printed on the plate beside the slot: dark on the
    // vintage look's light plate.
    g.setColour (flat ? flatGrey (juce::Colour (0xff555555)) : juce::Colour (0xff333333));
    g.drawLine (x0 + 4.0f, y, x0 + 14.0f, y, 1.5f);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    // Bold and on whole pixels, as the strips' marks: a thin digit of this
    // size washes out to half its colour's contrast.
    g.drawText ("0", juce::Rectangle<int> ((int) x0 - 10, (int) (y - 5.0f), 12, 10),
                juce::Justification::centredRight, false);
}

void StudioConsoleComponent::paint (juce::Graphics& g)
{
    const auto flat = isFlat();
    // The raw value pointer is null if the parameter does not exist; the full display is used
    // then.
    const auto lowCpu = engine.parameters.getRawParameterValue ("LIGHT_GUI") != nullptr
                        && engine.parameters.getRawParameterValue ("LIGHT_GUI")->load() > 0.5f;

    // The master meters' averages and holds move on with every paint,
    // whatever it reaches.
    MasterMeters meters;
    meters.left = engine.getMasterPeakLeft();
    meters.right = engine.getMasterPeakRight();
    meters.clip = engine.isMasterClipping();
    meters.avgL = meterValue ("avgL");
    meters.avgR = meterValue ("avgR");
    // Each paint closes 8 % of the gap to the current peak: from 0 with a steady 1.0 the average
    // goes to 0.08, then 0.1536. The pace therefore follows the paint rate.
    meters.avgL += (meters.left - meters.avgL) * 0.08;
    meters.avgR += (meters.right - meters.avgR) * 0.08;
    getProperties().set ("avgL", meters.avgL);
    getProperties().set ("avgR", meters.avgR);

    if (! lowCpu)
    {
        // Holds can rise here but not fall; mouseDown sets them back to 0. The light display
        // neither updates nor shows them, so older holds come back when it is switched off.
        meters.holdL = juce::jmax ((double) meters.left, meterValue ("holdL"));
        meters.holdR = juce::jmax ((double) meters.right, meterValue ("holdR"));
        getProperties().set ("holdL", meters.holdL);
        getProperties().set ("holdR", meters.holdR);
    }

    // The master column is drawn only when a repaint reaches it: a strip's
    // meter repaints the console beneath it, many times a second.
    const auto masterFader = masterFaderArea (flat);

    // The fader's region reaches 11 pixels further left because paintFaderTrack prints its "0"
    // from 10 pixels left of the area.
    if (g.clipRegionIntersects (masterColumnArea())
        || g.clipRegionIntersects (juce::Rectangle<int>::leftTopRightBottom (
            masterFader.getX() - 11, masterFader.getY() - 1, masterFader.getRight() + 1,
            masterFader.getBottom() + 1)))
        paintMasterColumn (g, flat, lowCpu, meters);

    const auto layout = ConsoleLayout::console (getWidth(), getHeight(), flat);
    const char* const labels[] = { "AUX 1", "AUX 2" };
    const char* const params[] = { "AUX1_RETURN", "AUX2_RETURN" };

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& aux = layout.aux[i];
        // The title ends 5 pixels above the automation button at aux.y - 48, and the PAN caption
        // fills the 12 pixels between 4 below the fader and the pan knob.
        const auto title = juce::Rectangle<int> (aux.x - 10, aux.y - 68, aux.width + 20, 15);
        const auto pan = juce::Rectangle<int> (aux.x, aux.y + aux.faderHeight + 4, aux.width, 12);

        paintFaderTrack (g, aux.fader, flat ? 4.0f : 8.0f, 8.0f, params[i], flat);
        // On the vintage look's light plate the titles take a burnt orange
        // as deep as the plate's lower half needs, and the PAN caption a dark
        // grey: the pale ones hardly showed. The flat look's grey pales on a
        // dark theme's chassis.
        g.setColour (flat ? flatGrey (juce::Colour (0xff555555)) : juce::Colour (0xff552200));
        g.setFont (juce::Font ("Sans-Serif", 11.0f, juce::Font::bold));
        g.drawText (labels[i], title, juce::Justification::centred, false);
        g.setColour (flat ? flatDark() : juce::Colour (0xff333333));
        g.setFont (juce::Font ("Sans-Serif", 9.0f, juce::Font::bold));
        g.drawText ("PAN", pan, juce::Justification::centred, false);
    }
}

// Draws from the values paint has already moved on and stores nothing itself, so a paint that
// skips it loses nothing of the averages or the holds.
void StudioConsoleComponent::paintMasterColumn (juce::Graphics& g, bool flat, bool lowCpu,
                                                const MasterMeters& meters)
{
    const auto dark = flatThemeIsDark();
    // On the vintage look's light plate the title is printed dark, as the
    // strips' captions are.
    g.setColour (flat ? flatDark() : juce::Colour (0xff1e1e1e));
    g.setFont (juce::Font ("Sans-Serif", 14.0f, juce::Font::bold));
    g.drawText ("MASTER OUTPUT", juce::Rectangle<int> (15, 10, 150, 20),
                juce::Justification::centredLeft, false);
    g.setColour (flat ? flatDark().withAlpha (0.2f) : juce::Colours::white.withAlpha (0.9f));
    g.fillRect (15, 30, 170, 2);

    const auto box = ConsoleLayout::meterBox (flat);

    const auto boxColour = juce::Colour (flat && ! dark ? 0xffecf0f1 : 0xff151515);

    if (flat)
    {
        g.setColour (boxColour);
        g.fillRoundedRectangle (box.toFloat(), 6.0f);
        g.setColour (dark ? juce::Colour (0xff444444) : juce::Colour (0xff808080).withAlpha (0.3f));
        g.drawRoundedRectangle (box.toFloat(), 6.0f, 1.0f);
    }
    else
    {
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (box.toFloat(), 5.0f);

        if (! lowCpu)
        {
            g.setColour (juce::Colour (0xff808080).withAlpha (0.3f));

            for (int step = 30; step <= 120; step += 30)
                g.fillRect (box.getX(), box.getBottom() - step, box.getWidth(), 1);
        }
    }

    // The light display writes the slow averages as numbers instead of bars, 30 pixels apart, and
    // puts PEAK below them in place of the clip lamp.
    if (lowCpu)
    {
        g.setFont (juce::Font ("Courier New", 14.0f, juce::Font::bold));
        const std::pair<const char*, double> lines[] = { { "L: ", meters.avgL },
                                                         { "R: ", meters.avgR } };

        for (int i = 0; i < 2; ++i)
        {
            g.setColour (lines[i].second > 1.0 ? juce::Colour (0xffff0000) : juce::Colours::white);
            g.drawText (
                lines[i].first + ValueText::meterText (lines[i].second),
                juce::Rectangle<int> (box.getX(), box.getY() + 40 + 30 * i, box.getWidth(), 20),
                juce::Justification::centred, false);
        }

        if (meters.clip)
        {
            g.setColour (juce::Colour (0xffff0000));
            g.setFont (16.0f);
            g.drawText ("PEAK",
                        juce::Rectangle<int> (box.getX(), box.getY() + 100, box.getWidth(), 20),
                        juce::Justification::centred, false);
        }
    }
    else
    {
        const std::tuple<int, float, float, const char*> bars[] = {
            { box.getX() + 15, meters.left, (float) meters.holdL, "L" },
            { box.getX() + 65, meters.right, (float) meters.holdR, "R" }
        };

        for (const auto& [x, level, hold, label] : bars)
        {
            drawBarMeter (g, x, box.getBottom(), level, hold);
            // The pale grey deepens on the light flat look's pale box.
            g.setColour (ColourContrast::nearestReadable (juce::Colour (0xffd3d3d3), { boxColour },
                                                          ColourContrast::readableSmallText));
            g.setFont (10.0f);
            g.drawText (label, juce::Rectangle<int> (x, box.getBottom() - 10, 15, 10),
                        juce::Justification::centred, false);
        }
    }

    g.setColour (flat ? flatDark() : juce::Colours::white);
    g.setFont (juce::Font ("Courier New", 12.0f, juce::Font::bold));
    g.drawText (ValueText::readoutText (juce::jmax (meters.avgL, meters.avgR)),
                juce::Rectangle<int> (box.getX(), box.getY() + 4, box.getWidth() - 6, 14),
                juce::Justification::topRight, false);

    paintFaderTrack (g, masterFaderArea (flat), flat ? 6.0f : 4.0f, 8.0f, "MASTER_VOL", flat);

    if (! lowCpu)
    {
        // The caption takes the grey of the column's other small captions
        // in the flat look; the vintage plate is light: printed dark on it.
        g.setColour (flat ? flatGrey (juce::Colour (0xff555555)) : juce::Colour (0xff1e1e1e));
        g.setFont (10.0f);
        g.drawText ("CLIP", juce::Rectangle<int> (135, 30, 30, 10), juce::Justification::centred,
                    false);

        if (meters.clip)
        {
            g.setColour (juce::Colours::red.withAlpha (0.5f));
            g.fillEllipse (141.0f, 41.0f, 16.0f, 16.0f);
        }

        g.setColour (meters.clip ? juce::Colour (0xffff0000) : juce::Colour (0xff330000));
        g.fillEllipse (145.0f, 45.0f, 8.0f, 8.0f);
    }
}

//==============================================================================
void StudioConsoleComponent::mouseDown (const juce::MouseEvent& event)
{
    // Clicks outside 15..114 by 45..204, an area of 100 by 160 pixels, are ignored. Inside it the
    // holds and the engine's clip state are cleared, while the averages fall by themselves.
    if (event.x < 15 || event.x > 114 || event.y < 45 || event.y > 204)
        return;

    getProperties().set ("holdL", 0.0);
    getProperties().set ("holdR", 0.0);
    engine.clearMasterClip();
    repaint();
}

void StudioConsoleComponent::tick()
{
    for (auto* strip : strips)
        strip->runTimerTick();

    consoleTick();
}

void StudioConsoleComponent::consoleTick()
{
    const auto left = engine.getMasterPeakLeft();
    const auto right = engine.getMasterPeakRight();
    const auto clip = engine.isMasterClipping();
    // The averages fall when paint runs, by 8 % a time, so in the full display repaints must go on
    // after the sound stops: from 1.0 to below 0.0005 takes 92 silent paints. Stopping at once
    // would freeze the readout on an old value.
    auto quiet = left <= 0.001f && right <= 0.001f && ! clip;

    if (auto* light = engine.parameters.getRawParameterValue ("LIGHT_GUI");
        light != nullptr && light->load() > 0.5f)
    {
        // The light display lets one tick in four through: skip runs 1, 2, 3 with an early return,
        // and the fourth sets it back to 0. The automation buttons below wait for that tick too.
        const auto skip = (int) getProperties().getWithDefault ("skip", 0) + 1;

        if (skip < 4)
        {
            getProperties().set ("skip", skip);
            return;
        }

        getProperties().set ("skip", 0);
    }
    else
    {
        // Idle for hours: once the averages have settled, silence repaints nothing.
        quiet =
            quiet && meterValue ("avgL") <= 0.0005 && meterValue ("avgR") <= 0.0005 && ! clipShown;
    }

    // Stored after quiet is decided, so that in the full display the first tick after a clip has
    // been cleared still repaints and puts the lamp out.
    clipShown = clip;

    if (! quiet)
    {
        timerRepaints.request (
            *this, ConsoleLayout::consoleMeterArea().getIntersection (getLocalBounds()));
    }

    // Kept outside the quiet test, so a mode changed elsewhere shows even in silence.
    updateAuxAutomationButton (aux1Auto,
                               engine.getAutomationMode (BrevoxaAudioProcessor::firstAuxLane));
    updateAuxAutomationButton (aux2Auto,
                               engine.getAutomationMode (BrevoxaAudioProcessor::firstAuxLane + 1));
}
