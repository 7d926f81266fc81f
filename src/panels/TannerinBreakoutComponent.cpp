/*
 * Lets the user play one slot's slide synthesizer from a pitch strip, an ON button and the space
 * bar. Strip moves are written to the synthesizer's state at once, while a 33 ms timer carries
 * changes the other way, from that state and the panel's touch button into the controls. Drags and
 * keys go to the gate, which is told the mirrored touch setting at both ends of a drag. Without a
 * synthesizer the controls are still built, but pitch is neither read nor written.
 */
#include "TannerinBreakoutComponent.h"
#include "SlideKeyboard.h"

#include "devices/TannerinSynth.h"
#include "engine/BrevoxaAudioProcessor.h"

#include <cmath>

// The gate's initialiser reads the member `slot` and refers to `onButton`, so both must stay
// declared before `gate` in the class.
TannerinBreakoutComponent::TannerinBreakoutComponent (BrevoxaAudioProcessor& e,
                                                      std::shared_ptr<SlotRack::InstrumentPlugin> s,
                                                      juce::Button* touchButton,
                                                      SlideGate::SpaceQuery spaceHeld)
    : engine (e), slot (std::move (s)), panelTouchButton (touchButton),
      gate (slot != nullptr ? slot->tannerinSynth.get() : nullptr, onButton, std::move (spaceHeld))
{
    strip.setSliderStyle (juce::Slider::LinearHorizontal);
    strip.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The range must come before the first setValue: a slider starts with 0 to 10 and would clip a
    // pitch of 60 to 10.
    strip.setRange (36.0, 84.0, 0.0);

    if (auto* state = synth())
    {
        strip.setValue (state->slidePitch.load(), juce::dontSendNotification);
        // Seeding the painted values keeps the first tick from repainting a picture that has not
        // changed.
        paintedPitch = state->slidePitch.load();
        paintedLights = state->lights.load();
    }

    strip.setLookAndFeel (&stripLook);
    strip.addListener (this);
    strip.onDragStart = [this] { gate.stripDragStarted (touchMirror.getToggleState()); };
    strip.onDragEnd = [this] { gate.stripDragEnded (touchMirror.getToggleState()); };
    // The strip and buttons refuse the focus so that clicking them does not take the space bar
    // away from this component.
    strip.setWantsKeyboardFocus (false);
    addAndMakeVisible (strip);

    touchMirror.setLookAndFeel (&buttonLook);
    touchMirror.setClickingTogglesState (true);

    if (panelTouchButton != nullptr)
        touchMirror.setToggleState (panelTouchButton->getToggleState(), juce::dontSendNotification);

    touchMirror.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    touchMirror.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc0392b));
    touchMirror.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    touchMirror.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    touchMirror.setWantsKeyboardFocus (false);
    addChildComponent (touchMirror);

    onButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    onButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
    onButton.setLookAndFeel (&buttonLook);
    onButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (onButton);

    setWantsKeyboardFocus (true);
    startTimer (33);
}

TannerinBreakoutComponent::~TannerinBreakoutComponent()
{
    stopTimer();
    strip.setLookAndFeel (nullptr);
    onButton.setLookAndFeel (nullptr);
    touchMirror.setLookAndFeel (nullptr);
}

TannerinSynth* TannerinBreakoutComponent::synth() const noexcept
{
    return slot != nullptr ? slot->tannerinSynth.get() : nullptr;
}

void TannerinBreakoutComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // At a height of 300 the strip spans 190 to 230 and the button 240 to 280, leaving 20 below.
    strip.setBounds (20, h - 110, w - 40, 40);
    touchMirror.setVisible (false);
    onButton.setBounds (20, h - 60, w - 40, 40);
}

void TannerinBreakoutComponent::paint (juce::Graphics& g)
{
    const auto look = PanelKnobs::PanelLook::current();
    g.fillAll (look.flat ? look.background : juce::Colour (0xff2b2b2b));

    SlideKeyboard::Drawing drawing;
    drawing.area = SlideKeyboard::windowArea (getWidth(), getHeight());
    drawing.variant = SlideKeyboard::Variant::window;
    drawing.look = look;

    if (const auto* state = synth())
    {
        drawing.lightsOn = state->lights.load();
        drawing.pitch = state->slidePitch.load();
    }

    drawSlideKeyboard (g, drawing);
}

void TannerinBreakoutComponent::sliderValueChanged (juce::Slider* slider)
{
    auto* state = synth();

    if (slider != &strip || state == nullptr)
        return;

    // Polled values arrive without notification, so they never get here to mark the reel changed.
    state->slidePitch = (float) strip.getValue();
    engine.markReelChanged();
}

void TannerinBreakoutComponent::timerCallback()
{
    // Copied before the synthesizer check, so the mirror follows even without one. The safe
    // pointer turns null once the panel's button is deleted.
    if (panelTouchButton != nullptr
        && panelTouchButton->getToggleState() != touchMirror.getToggleState())
        touchMirror.setToggleState (panelTouchButton->getToggleState(), juce::dontSendNotification);

    const auto* state = synth();

    if (state == nullptr)
        return;

    const auto pitch = state->slidePitch.load();

    // A pitch moving from 60 to 60.005 leaves the strip alone; 60.02 moves it.
    if (! strip.isMouseButtonDown() && std::abs (strip.getValue() - (double) pitch) > 0.01)
        strip.setValue (pitch, juce::dontSendNotification);

    // The lights follow the pitch; an unchanged picture is not painted again,
    // and a changed one only inside the keyboard, where the lights are (the
    // strip repaints itself, the ticks below never change).
    const auto lights = state->lights.load();

    if (pitch != paintedPitch || lights != paintedLights)
    {
        paintedPitch = pitch;
        paintedLights = lights;
        timerRepaints.request (
            *this, juce::RectangleList<int> (SlideKeyboard::windowArea (getWidth(), getHeight())));
    }
}

bool TannerinBreakoutComponent::keyPressed (const juce::KeyPress& key)
{
    return gate.keyPressed (key);
}

bool TannerinBreakoutComponent::keyStateChanged (bool)
{
    // JUCE does not say which key changed, so the gate has to find out itself; false lets the
    // event travel on to the parents.
    gate.keyStateChanged();
    return false;
}

void TannerinBreakoutComponent::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
}

void TannerinBreakoutComponent::lookAndFeelChanged()
{
    if (inLookChange)
        return;

    // setLookAndFeel calls this method again, and the guard ends that recursion; it resets itself
    // on return.
    const juce::ScopedValueSetter<bool> guard (inLookChange, true);
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();

    if (PanelKnobs::PanelLook::current().flat)
    {
        if (&getLookAndFeel() != &defaultLook)
            setLookAndFeel (&defaultLook);
    }
    else
    {
        // Null drops the component's own look, so it inherits its parent's again.
        setLookAndFeel (nullptr);
    }
}

void TannerinBreakoutComponent::parentHierarchyChanged()
{
    // An inherited look depends on the parent, so a new parent means choosing again.
    lookAndFeelChanged();
}
