#pragma once

#include "EmbeddedInstrumentKeyboard.h"
#include "InstrumentPanel.h"
#include "PanelLearnMode.h"
#include "StagePanelGeometry.h"
#include "engine/SlotRack.h"
#include "look/CustomLookAndFeel.h"
#include "look/RackButtonLook.h"
#include "look/RhythmLCDLook.h"
#include "look/ScaledPicture.h"
#include "look/TimerRepaints.h"

#include <array>
#include <memory>

class BrevoxaAudioProcessor;
class StageKeyboard;

/** The stage keyboard's panel (type 5, 1350 x 480, 1350 x 800 with its
    on-screen keyboard): "KVL STAGE KEYBOARD" with six model buttons and six
    tone knobs over the slot's StageKeyboard, polled every 41 ms so that
    learned controllers and presets show. The model buttons are not polled.

    KBD shows or hides the on-screen keyboard for every keyboard panel and
    has the window refit; the panel keeps the keyboard focus and hands keys to
    the keyboard, whose held notes end when it goes. Message thread. */
class BuiltInKeyboardEditor : public InstrumentPanel,
                              private juce::Slider::Listener,
                              private juce::Timer
{
public:
    BuiltInKeyboardEditor (BrevoxaAudioProcessor& engine,
                           std::shared_ptr<SlotRack::InstrumentPlugin> slot);
    ~BuiltInKeyboardEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    std::unique_ptr<juce::XmlElement> makePresetElement() const;
    void applyPresetElement (const juce::XmlElement& element);

    /** Shows or hides the on-screen keyboard (KBD), then has the window refit. */
    void setKeyboardShown (bool shown);

    /** One tick of the 41 ms timer. */
    void runTimerTick() { timerCallback(); }
    const TimerRepaints& getTimerRepaints() const noexcept { return timerRepaints; }

    /** The six models' button texts, by model code. */
    static const std::array<const char*, StagePanelGeometry::numModels> modelNames;

    /** A knob: caption, component ID (its learn key), range, unit and the
        state field it shows and writes. */
    struct Knob
    {
        const char* caption;
        const char* id;
        double minimum, maximum;
        const char* unit;
        std::atomic<float> StageKeyboard::*field;
    };
    static const std::array<Knob, StagePanelGeometry::numKnobs> knobTable;

private:
    CustomLookAndFeel vintageLook;
    RackButtonLook rackButtonLook;
    RhythmLCDLook lcdLook;

public:
    juce::TextButton presetButton;
    juce::TextButton keyboardButton{ "KBD" };
    std::array<juce::TextButton, StagePanelGeometry::numModels> modelButtons;
    std::array<juce::Slider, StagePanelGeometry::numKnobs> knobs;
    juce::OwnedArray<juce::Label> labels;
    PanelLearnMode learn;
    std::unique_ptr<EmbeddedInstrumentKeyboard> keyboard;

private:
    void build();
    void selectModel (int model);
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;
    StageKeyboard* state() const noexcept;

    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> instrumentSlot;
    ScaledPicture backgroundImage{ "instrument_panel.png" };
    StagePanelGeometry::Layout layout;
    TimerRepaints timerRepaints;
    bool destroying = false;
    bool inLookChange = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInKeyboardEditor)
};
