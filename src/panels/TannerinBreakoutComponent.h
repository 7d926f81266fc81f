#pragma once

#include "SlideGate.h"
#include "TannerinSliderLook.h"
#include "engine/SlotRack.h"
#include "look/RackButtonLook.h"
#include "look/TimerRepaints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BrevoxaAudioProcessor;

/** The performance window's content: a long pitch strip under the four-octave
    keyboard with its key lights, and the big momentary gate "ON". It plays
    the slot's slide instrument as the panel does; touch gating follows the
    panel's TOUCH through a hidden mirror, copied at each tick. The space bar
    gates while the content has the focus.

    The timer copies the state's pitch into the strip (beyond 0.01, never
    while the strip is held) and repaints only when the pitch or the lights
    changed. Message thread. */
class TannerinBreakoutComponent : public juce::Component,
                                  private juce::Slider::Listener,
                                  private juce::Timer
{
public:
    /** `panelTouchButton` may be null or go away first. */
    TannerinBreakoutComponent (BrevoxaAudioProcessor& engine,
                               std::shared_ptr<SlotRack::InstrumentPlugin> slot,
                               juce::Button* panelTouchButton,
                               SlideGate::SpaceQuery spaceHeld = SlideGate::defaultSpaceQuery);
    /** Closes the gate this window holds, unless latched. */
    ~TannerinBreakoutComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    /** One tick of the 33 ms timer. */
    void runTimerTick() { timerCallback(); }
    const TimerRepaints& getTimerRepaints() const noexcept { return timerRepaints; }
    SlideGate& getGate() noexcept { return gate; }

private:
    TannerinSliderLook stripLook;
    RackButtonLook buttonLook;

public:
    juce::Slider strip;
    juce::TextButton onButton{ "ON" };
    /** Never shown: whether touching the strip gates. */
    juce::TextButton touchMirror{ "TOUCH" };

private:
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;
    TannerinSynth* synth() const noexcept;

    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    juce::Component::SafePointer<juce::Button> panelTouchButton;
    SlideGate gate;
    TimerRepaints timerRepaints;
    float paintedPitch = 60.0f;
    bool paintedLights = true;
    bool inLookChange = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TannerinBreakoutComponent)
};
