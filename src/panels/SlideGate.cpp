/*
 * Turns presses of a button, the space bar, strip drags and the latch switch into gateOn and
 * gateOff calls on one synth. The synth's own latch flag is asked before a press, drag or key
 * changes the gate; open() and close() then make the call and keep `holding` in step. The space
 * bar works through the button's state, so `pressedSinceNormal` is set or cleared before that
 * state changes, or the callback would open or close a second time.
 */
#include "SlideGate.h"

#include "devices/TannerinSynth.h"

SlideGate::SlideGate (TannerinSynth* s, juce::Button& b, SpaceQuery query)
    : synth (s), button (b), spaceHeld (std::move (query)), lastState (b.getState())
{
    button.onStateChange = [this] { buttonStateChanged(); };
}

SlideGate::~SlideGate()
{
    // The callback captures this and the button is only borrowed, so it is unhooked before the
    // object goes.
    button.onStateChange = nullptr;
    release();
}

bool SlideGate::defaultSpaceQuery()
{
    return juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey);
}

bool SlideGate::isButtonDown() const noexcept
{
    return button.getState() == juce::Button::buttonDown;
}

bool SlideGate::isLatched() const noexcept
{
    return synth != nullptr && synth->gateLatch.load();
}

void SlideGate::open()
{
    if (synth == nullptr)
        return;

    synth->gateOn();
    holding = true;
}

void SlideGate::close()
{
    if (synth == nullptr)
        return;

    synth->gateOff();
    holding = false;
}

void SlideGate::buttonStateChanged()
{
    const auto state = button.getState();

    if (state == lastState)
        return;

    lastState = state;

    if (state == juce::Button::buttonDown)
    {
        // Down, up with the pointer still over, down again: the second press finds the flag set
        // and sends no second gateOn.
        const auto alreadyHeld = pressedSinceNormal;
        // Set while latched too, so that unlatching in the middle of a press leaves the release to
        // close the gate.
        pressedSinceNormal = true;

        if (! isLatched() && ! alreadyHeld)
            open();
    }
    else if (state == juce::Button::buttonNormal)
    {
        // Only the end of a press closes: the pointer merely passing over the
        // button must not cut off a gate the space bar or the strip holds.
        const auto wasPressed = pressedSinceNormal;
        pressedSinceNormal = false;

        if (wasPressed && ! isLatched())
            close();
    }
}

void SlideGate::setLatched (bool latched)
{
    if (synth == nullptr)
        return;

    synth->gateLatch = latched;

    if (latched)
        open();
    else if (! isButtonDown())
        close();
}

void SlideGate::stripDragStarted (bool touch)
{
    if (touch && ! isLatched())
        open();
}

void SlideGate::stripDragEnded (bool touch)
{
    if (touch && ! isLatched() && ! isButtonDown())
        close();
}

bool SlideGate::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::spaceKey)
        return false;

    if (synth != nullptr)
    {
        if (! isLatched() && ! isButtonDown())
            open();

        // Shown as the button held; its state change sees the press already made.
        pressedSinceNormal = true;
        button.setState (juce::Button::buttonDown);
    }

    return true;
}

void SlideGate::keyStateChanged()
{
    if (spaceHeld != nullptr && spaceHeld())
        return;

    if (synth == nullptr)
        return;

    if (! isLatched())
        close();

    pressedSinceNormal = false;
    button.setState (juce::Button::buttonNormal);
}

void SlideGate::release()
{
    // Without `holding` this would also end a gate that another surface opened.
    if (holding && ! isLatched())
        close();
}
