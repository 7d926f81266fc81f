#pragma once

#include "InstrumentPanel.h"
#include "PanelLearnMode.h"
#include "SlideGate.h"
#include "SlidePanelGeometry.h"
#include "TannerinBreakoutWindow.h"
#include "TannerinSliderLook.h"
#include "engine/SlotRack.h"
#include "look/CustomLookAndFeel.h"
#include "look/RackButtonLook.h"
#include "look/RhythmLCDLook.h"
#include "look/ScaledPicture.h"
#include "look/TimerRepaints.h"

#include <array>
#include <memory>

class BrevoxaAudioProcessor;
class TannerinSynth;

/** The slide instrument's panel (type 4, 1350 x 500): "KVL VELOURA" with its
    GLOBAL, SLIDE CONTROL, OSCILLATORS, FILTER and two envelope sections. It
    edits the slot's TannerinSynth directly and polls it every 33 ms, so that
    learned controllers, presets and the performance window show.

    The pitch strip runs under a drawn four-octave keyboard whose keys light
    around the pitch. The gate opens by GATE, the space bar and, with TOUCH
    on, strip touches (SlideGate); LATCH holds it open. KBD opens the
    performance window, one per panel, deleted with the panel. A gate that
    this panel holds when it goes is closed unless LATCH holds it.

    Without a slot or its instrument the panel has no controls, no timer and
    no size; it still paints its front. Message thread. */
class BuiltInTannerinEditor : public InstrumentPanel,
                              private juce::Slider::Listener,
                              private juce::ComboBox::Listener,
                              private juce::Timer
{
public:
    BuiltInTannerinEditor (BrevoxaAudioProcessor& engine,
                           std::shared_ptr<SlotRack::InstrumentPlugin> slot,
                           SlideGate::SpaceQuery spaceHeld = SlideGate::defaultSpaceQuery);
    ~BuiltInTannerinEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    /** The preset functions of the preset menu; an empty element and nothing
        applied without the instrument. */
    std::unique_ptr<juce::XmlElement> makePresetElement() const;
    void applyPresetElement (const juce::XmlElement& element);

    /** Opens the performance window, or brings the open one forward. */
    void openPerformanceWindow();
    TannerinBreakoutWindow* getPerformanceWindow() const noexcept
    {
        return breakoutWindow.getComponent();
    }

    /** One tick of the 33 ms timer. */
    void runTimerTick() { timerCallback(); }
    const TimerRepaints& getTimerRepaints() const noexcept { return timerRepaints; }

    /** The control of a table row (SlidePanelControls::table); null without state. */
    juce::Component* controlOfRow (size_t row) noexcept;
    /** The SLIDE CONTROL section's rectangle, as laid out. */
    juce::Rectangle<int> slideControlArea() const noexcept;

private:
    CustomLookAndFeel vintageLook;
    RackButtonLook rackButtonLook;
    TannerinSliderLook stripLook;
    RhythmLCDLook lcdLook;

public:
    juce::TextButton presetButton;
    juce::Slider slideStrip;
    std::array<juce::Slider, 21> knobs;
    std::array<juce::ComboBox, 3> boxes;
    juce::TextButton gateButton{ "GATE (HOLD SPACE)" }, latchButton{ "LATCH" },
        keyboardButton{ "KBD" }, lightsButton{ "LIGHTS" }, touchButton{ "TOUCH" };
    juce::OwnedArray<juce::Label> labels;
    PanelLearnMode learn;

private:
    void build();
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback() override;
    void pollControls();
    void showStateInControls();
    TannerinSynth* synth() const noexcept;

    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> instrumentSlot;
    ScaledPicture backgroundImage{ "instrument_panel.png" };
    SlidePanelGeometry::Layout layout;
    juce::Component::SafePointer<TannerinBreakoutWindow> breakoutWindow;
    std::unique_ptr<SlideGate> gate;
    TimerRepaints timerRepaints;
    float paintedPitch = 60.0f;
    bool paintedLights = true;
    bool destroying = false;
    bool inLookChange = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInTannerinEditor)
};
