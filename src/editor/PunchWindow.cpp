/*
 * Builds the auto-punch window and keeps its controls in step with the engine. Switches and
 * amounts run through parameter attachments, while the two punch times have no parameter: they
 * read and write the engine's loop points directly, and a timer brings in changes made elsewhere.
 * The constructor's order matters: attachments are made first, ranges and text functions replace
 * what those installed, and only then are texts refreshed, colours applied and the window shown.
 * Look changes pass through lookAndFeelChanged(), which redresses the controls listed by toggles()
 * and amounts().
 */
#include "PunchWindow.h"

#include "MachineValues.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/ColourContrast.h"
#include "look/ModernLookAndFeel.h"
#include "look/ValueText.h"

namespace
{
constexpr juce::uint32 vintageBackground = 0xff2b2b2b;
constexpr juce::uint32 tipAmberOnLight = 0xff9a4a00;

// Gives a transparent colour when the look is not the flat one, so callers test the look first and
// bring their own vintage colour.
juce::Colour themeColour (juce::LookAndFeel& look, ModernLookAndFeel::ThemeColour colour)
{
    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&look))
        return flat->getThemeColour (colour);

    return {};
}
} // namespace

PunchWindow::PunchWindow (BrevoxaAudioProcessor& e, juce::LookAndFeel& look)
    : ToolWindow ("Auto-Punch Settings",
                  [] (juce::LookAndFeel& inLook)
                  {
                      // The look is tested on each call, not remembered, so the answer follows
                      // whichever look is passed in.
                      return dynamic_cast<ModernLookAndFeel*> (&inLook) != nullptr
                                 ? themeColour (inLook, ModernLookAndFeel::chassis1)
                                 : juce::Colour (vintageBackground);
                  }),
      engine (e), zeroOffset (e.getZeroOffset())
{
    setLookAndFeel (&look);
    content.setSize (contentWidth, contentHeight);
    setContentNonOwned (&content, true);

    setUpToggle (autoPunchButton,
                 "Uses the Loop In/Out flags to automatically start and stop recording.");
    setUpToggle (manualButton, "Forces the tape head distance to 0ms for flawless, delay-free "
                               "overdubbing when punching manually.");
    setUpToggle (preRollButton, "Jumps back automatically before punch-in to give you a run-up.");
    setUpToggle (postRollButton, "Keeps playing automatically after punch-out.");
    setUpToggle (loopPunchButton,
                 "Continuously loops the take (with pre/post roll) so you can keep trying.");
    setUpToggle (crossfadeButton,
                 "Applies an equal-power crossfade at punch points to avoid clicks.");
    setUpToggle (muteMonitorButton, "Disables live monitoring entirely while punch-in is active.");

    // Pairs each switch with its parameter. A new switch belongs here and in toggles(), which the
    // look change walks through.
    const std::pair<juce::TextButton*, const char*> switches[] = {
        { &autoPunchButton, "AUTO_PUNCH" },       { &manualButton, "PUNCH_IN" },
        { &muteMonitorButton, "PUNCH_MUTE_MON" }, { &preRollButton, "PRE_ROLL" },
        { &postRollButton, "POST_ROLL" },         { &loopPunchButton, "PUNCH_LOOP" },
        { &crossfadeButton, "PUNCH_XFADE" }
    };

    // An id the engine does not know leaves its button without an attachment: it still toggles on
    // a click but moves no parameter.
    for (const auto& [button, id] : switches)
        if (engine.parameters.getParameter (id) != nullptr)
            buttonAttachments.push_back (
                std::make_unique<ButtonAttachment> (engine.parameters, id, *button));

    // Automatic and manual punching exclude each other; the attachments then
    // switch the other button off.
    autoPunchButton.onClick = [this]
    {
        // Only a switch that is now on clears the other. With manual on, a click on auto sets
        // PUNCH_IN to 0; the manual button goes off, and its own handler finds it off and does
        // nothing. Switching one off leaves the other alone, so both may be off.
        if (autoPunchButton.getToggleState())
            setParameter ("PUNCH_IN", 0.0f);
    };
    manualButton.onClick = [this]
    {
        if (manualButton.getToggleState())
            setParameter ("AUTO_PUNCH", 0.0f);
    };

    setUpSlider (punchInSlider, punchInLabel, "PUNCH IN TIME (LOOP IN)");
    setUpSlider (punchOutSlider, punchOutLabel, "PUNCH OUT TIME (LOOP OUT)");
    setUpTimeSlider (punchInSlider, true);
    setUpTimeSlider (punchOutSlider, false);

    setUpSlider (rollTimeSlider, rollTimeLabel, "ROLL TIME");
    setUpSlider (crossfadeSlider, crossfadeLabel, "X-FADE MS");
    setUpSlider (monitorVolumeSlider, monitorVolumeLabel, "MONITOR VOLUME");

    // Only the amounts backed by a parameter. The method of the same name also lists the two punch
    // times, which must not be attached here.
    const std::pair<RightClickSlider*, const char*> amounts[] = {
        { &rollTimeSlider, "ROLL_TIME" },
        { &crossfadeSlider, "PUNCH_XFADE_MS" },
        { &monitorVolumeSlider, "PUNCH_MON_VOL" }
    };

    for (const auto& [slider, id] : amounts)
        if (engine.parameters.getParameter (id) != nullptr)
            sliderAttachments.push_back (
                std::make_unique<SliderAttachment> (engine.parameters, id, *slider));

    // After the attachments, which install the parameters' own texts.
    rollTimeSlider.setRange (1.0, 10.0, 0.5);
    rollTimeSlider.textFromValueFunction = ValueText::secondsText;
    rollTimeSlider.valueFromTextFunction = ValueText::secondsFromText;
    crossfadeSlider.setRange (1.0, 100.0, 1.0);
    crossfadeSlider.textFromValueFunction = ValueText::millisecondsText;
    crossfadeSlider.valueFromTextFunction = ValueText::millisecondsFromText;
    // The value is a gain from 0 to 2; only its text is a percentage, so both text functions have
    // to be replaced together or typed values would not match shown ones.
    monitorVolumeSlider.setRange (0.0, 2.0, 0.01);
    monitorVolumeSlider.textFromValueFunction = [] (double gain)
    { return ValueText::percentText (gain, ValueText::UnitSpacing::tight); };
    monitorVolumeSlider.valueFromTextFunction = ValueText::percentFromText;

    // A slider keeps the text it made last, so a new text function shows only after this call. The
    // punch times need it too, as their values were set before their text functions.
    for (auto* slider : { &rollTimeSlider, &crossfadeSlider, &monitorVolumeSlider, &punchInSlider,
                          &punchOutSlider })
        slider->updateText();

    tipLabel.setText ("* Tip: Save to a Snapshot Slot before punching. There is no undo.",
                      juce::dontSendNotification);
    tipLabel.setFont (juce::Font (11.0f));
    tipLabel.setJustificationType (juce::Justification::centred);
    content.addAndMakeVisible (tipLabel);

    // A control that took the focus on a click would keep key presses from the window. This
    // reaches only the content's direct children, so it has to come after the last one is added.
    for (auto* child : content.getChildren())
        child->setWantsKeyboardFocus (false);

    lookAndFeelChanged();

    resized();
    showOnTop();
    startTimer (100);
}

PunchWindow::~PunchWindow()
{
    // The attachments connect parameters with controls, so they are dropped while both ends still
    // exist.
    stopTimer();
    buttonAttachments.clear();
    sliderAttachments.clear();

    for (auto* child : content.getChildren())
        child->setLookAndFeel (nullptr);

    // The content is a member that the window does not own: this only detaches it, before it is
    // destroyed ahead of the base class.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

// The switches that lookAndFeelChanged() dresses; one left out would keep the colours and look it
// had before.
std::array<juce::TextButton*, 7> PunchWindow::toggles() noexcept
{
    return { &autoPunchButton, &manualButton,    &muteMonitorButton, &preRollButton,
             &postRollButton,  &loopPunchButton, &crossfadeButton };
}

// Every slider with its caption for recolouring, the two punch times included although they have
// no parameter.
std::array<std::pair<RightClickSlider*, juce::Label*>, 5> PunchWindow::amounts() noexcept
{
    return { { { &punchInSlider, &punchInLabel },
               { &punchOutSlider, &punchOutLabel },
               { &rollTimeSlider, &rollTimeLabel },
               { &crossfadeSlider, &crossfadeLabel },
               { &monitorVolumeSlider, &monitorVolumeLabel } } };
}

// Has to work in both directions, since the look can change while the window is open: whatever one
// branch sets on a control, the other must overwrite or remove.
void PunchWindow::lookAndFeelChanged()
{
    ToolWindow::lookAndFeelChanged();

    auto& look = getLookAndFeel();
    const auto flat = dynamic_cast<ModernLookAndFeel*> (&look) != nullptr;

    // The vintage look's keys; the flat look draws its own.
    for (auto* button : toggles())
    {
        if (! flat)
        {
            KestromButtonLook::dressAsKey (*button, buttonLook);
            continue;
        }

        // A colour set on a component wins over the one from its look, so any of these four left
        // on a button would show through in the flat look.
        button->setLookAndFeel (nullptr);

        for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                         juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
            button->removeColour (id);
    }

    const auto text = flat ? themeColour (look, ModernLookAndFeel::dark) : juce::Colours::white;

    for (auto [slider, label] : amounts())
    {
        label->setColour (juce::Label::textColourId, text);
        slider->setColour (juce::Slider::textBoxTextColourId, text);
        slider->setColour (juce::Slider::backgroundColourId,
                           flat ? themeColour (look, ModernLookAndFeel::chassis2)
                                : juce::Colour (0xff222222));
        slider->setColour (juce::Slider::trackColourId,
                           flat ? themeColour (look, ModernLookAndFeel::accent).withAlpha (0.3f)
                                : juce::Colour (0xff444444));

        // Removing the colour hands the outline back to the flat look; setting one here would
        // override it.
        if (flat)
            slider->removeColour (juce::Slider::textBoxOutlineColourId);
        else
            slider->setColour (juce::Slider::textBoxOutlineColourId,
                               juce::Colours::grey.withAlpha (0.5f));
    }

    // Orange reads on the dark windows; a light chassis needs a deeper amber.
    tipLabel.setColour (
        juce::Label::textColourId,
        ColourContrast::readableOn (findColour (juce::ResizableWindow::backgroundColourId),
                                    juce::Colours::orange.withAlpha (0.8f),
                                    juce::Colour (tipAmberOnLight)));
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 that the host call
// expects. Attached buttons follow through the notification; an unknown id does nothing.
void PunchWindow::setParameter (const juce::String& id, float value)
{
    if (auto* p = engine.parameters.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void PunchWindow::setUpToggle (juce::TextButton& button, const juce::String& tooltip)
{
    button.setClickingTogglesState (true);
    button.setTooltip (tooltip);
    content.addAndMakeVisible (button);
}

void PunchWindow::setUpSlider (RightClickSlider& slider, juce::Label& label,
                               const juce::String& caption)
{
    label.setText (caption, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f));
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setTextBoxIsEditable (true);
    content.addAndMakeVisible (label);
    content.addAndMakeVisible (slider);
}

// The slider's value stays in the engine's seconds, in whole steps up to an hour. The zero point
// enters only in the two text functions, so it never shifts what is written to the loop points.
void PunchWindow::setUpTimeSlider (RightClickSlider& slider, bool isPunchIn)
{
    slider.setRange (0.0, 3600.0, 1.0);
    // Set silently, so opening the window writes nothing back. The step rounds what is shown: a
    // loop start of 12.4 appears as 12, and the engine keeps 12.4 until the user moves the slider.
    slider.setValue (isPunchIn ? engine.getLoopStart() : engine.getLoopEnd(),
                     juce::dontSendNotification);

    // Copied so that the text functions hold the number itself and do not reach back into the
    // window.
    const auto zero = zeroOffset;
    slider.textFromValueFunction = [zero] (double value)
    { return MachineValues::punchTimeText (value, zero); };
    slider.valueFromTextFunction = [zero] (const juce::String& text)
    { return MachineValues::punchTextToTime (text, zero); };

    slider.onValueChange = [this, &slider, isPunchIn]
    {
        const auto point = juce::jmax (slider.getValue(), 0.0);

        // The engine takes both ends at once, so the other end and the loop switch are read afresh
        // and passed back unchanged.
        if (isPunchIn)
            engine.setLoopPoints (point, engine.getLoopEnd(), engine.isLoopActive());
        else
            engine.setLoopPoints (engine.getLoopStart(), point, engine.isLoopActive());

        engine.markReelChanged();
    };
}

void PunchWindow::resized()
{
    ToolWindow::resized();

    // With the content at 420 by 360 this leaves 390 by 330. Halves are 390 / 2 - 5 = 190 with a
    // gap of 10; thirds are 380 / 3 = 126, and the last column takes the remaining 128.
    auto area = content.getLocalBounds().reduced (15);
    const auto half = area.getWidth() / 2 - 5;
    const auto third = (area.getWidth() - 10) / 3;

    const auto labelOver =
        [] (juce::Rectangle<int> column, juce::Label& label, juce::Slider& slider)
    {
        label.setBounds (column.removeFromTop (20));
        slider.setBounds (column);
    };

    auto row = area.removeFromTop (30);
    autoPunchButton.setBounds (row.removeFromLeft (half));
    manualButton.setBounds (row.removeFromRight (half));
    area.removeFromTop (10);

    row = area.removeFromTop (45);
    labelOver (row.removeFromLeft (half), punchInLabel, punchInSlider);
    labelOver (row.removeFromRight (half), punchOutLabel, punchOutSlider);
    area.removeFromTop (15);

    row = area.removeFromTop (25);
    preRollButton.setBounds (row.removeFromLeft (third));
    row.removeFromLeft (5);
    postRollButton.setBounds (row.removeFromLeft (third));
    row.removeFromLeft (5);
    loopPunchButton.setBounds (row);
    area.removeFromTop (10);

    row = area.removeFromTop (45);
    // Puts a switch level with the slider beside it: 10 + (45 - 25) / 2 = 20 skips the caption's
    // height, and the remaining 25 equals the slider's.
    const auto centredSwitch = [] (juce::Rectangle<int> column)
    { return column.withTrimmedTop (10 + (45 - 25) / 2).withHeight (25); };
    labelOver (row.removeFromLeft (third), rollTimeLabel, rollTimeSlider);
    row.removeFromLeft (5);
    crossfadeButton.setBounds (centredSwitch (row.removeFromLeft (third)));
    row.removeFromLeft (5);
    labelOver (row, crossfadeLabel, crossfadeSlider);
    area.removeFromTop (15);

    row = area.removeFromTop (45);
    muteMonitorButton.setBounds (centredSwitch (row.removeFromLeft (half)));
    labelOver (row.removeFromRight (half), monitorVolumeLabel, monitorVolumeSlider);

    // The rows above use 240 of the 330 pixels; the tip is taken from the bottom of what is left,
    // so it stays at the lower edge.
    tipLabel.setBounds (area.removeFromBottom (20));
}

void PunchWindow::timerCallback()
{
    const std::pair<RightClickSlider*, double> followers[] = {
        { &punchInSlider, engine.getLoopStart() }, { &punchOutSlider, engine.getLoopEnd() }
    };

    // Loop points set elsewhere show up here, except under the user's hand.
    for (const auto& [slider, point] : followers)
    {
        // Hovering is enough to pause the follow, over the slider or its text box. The first tick
        // after the mouse has left catches up.
        if (slider->isMouseOverOrDragging (true) || slider->isMouseButtonDown (true))
            continue;

        if (std::abs (slider->getValue() - point) > 0.01)
        {
            // Must stay silent: with a loop start of 12.4 the slider rounds to 12, and a
            // notification would write that 12 over the engine's value and mark the reel as
            // changed.
            slider->setValue (point, juce::dontSendNotification);
            slider->updateText();
        }
    }
}
