#pragma once

#include "EmbeddedInstrumentKeyboard.h"
#include "InstrumentPanel.h"
#include "PanelKnobs.h"
#include "PanelLearnMode.h"
#include "SynthPanelControls.h"
#include "engine/SlotRack.h"
#include "look/CustomLookAndFeel.h"
#include "look/RackButtonLook.h"
#include "look/RhythmLCDLook.h"
#include "look/ScaledPicture.h"
#include "look/TimerRepaints.h"

#include <memory>
#include <vector>

class BrevoxaAudioProcessor;

/** What the mono and poly synthesizer panels share: knobs and choice boxes
    made from a control table that write their settings field the moment
    they move, a 41 ms poll that copies changed fields back without
    notification (never into a control the mouse holds), the preset button,
    MIDI LEARN and KBD in the header, the on-screen keyboard in the bottom
    320 units, and the vintage and flat looks. The panel keeps the keyboard
    focus and hands typed keys to the keyboard.

    A panel for a slot without its synthesizer has no controls and no timer.
    Message thread. */
class SynthPanel : public InstrumentPanel,
                   private juce::Slider::Listener,
                   private juce::ComboBox::Listener,
                   private juce::Timer
{
public:
    ~SynthPanel() override;

    /** Where the panel's parts go at a size: the header buttons, the glass
        pane, the keyboard band, the sections (with their titles and
        dividers) and every control and its caption, by table row. */
    struct Layout
    {
        juce::Rectangle<int> title, rule;
        juce::Rectangle<int> presetButton, learnButton, keyboardButton, glassPane, keyboard;
        std::vector<juce::Rectangle<int>> sections;
        std::vector<juce::Rectangle<int>> controls, captions;
    };

    /** The section titles and dividers of a panel, in drawing order. */
    struct Section
    {
        const char* title;
        PanelKnobs::SectionDivider divider;
    };

    /** A new element "PRESET" with the synthesizer's keys; no attributes
        without a synthesizer. The caller owns it. */
    std::unique_ptr<juce::XmlElement> makePresetElement() const;

    /** Reads every key (a missing one takes its default) into the settings,
        shows the values and marks the reel changed; nothing without a
        synthesizer. */
    void applyPresetElement (const juce::XmlElement& element);

    /** Shows or hides the on-screen keyboard for every keyboard panel, refits
        through onKeyboardToggled and keeps the focus here. */
    void setKeyboardShown (bool shown);

    /** One tick of the poll; returns how many controls it set. */
    int runTimerTick();

    bool hasControls() const noexcept { return ! rows.empty(); }
    bool isPolling() const noexcept { return isTimerRunning(); }
    int getNumControls() const noexcept { return (int) rows.size(); }
    const SynthPanelControls::Spec& getSpec (int row) const { return rows[(size_t) row].spec; }
    /** The knob or choice box of a table row. */
    juce::Component& getControl (int row) const { return *controls[(size_t) row]; }
    juce::Slider* getKnob (int row) const;
    juce::ComboBox* getChoice (int row) const;
    juce::Label& getCaption (int row) const { return *labels[row]; }
    /** The current value of a row's field (knob value or choice id). */
    double readField (int row) const { return rows[(size_t) row].read(); }
    void writeField (int row, double value) const { rows[(size_t) row].write (value); }

    const TimerRepaints& getTimerRepaints() const noexcept { return timerRepaints; }
    int getControlsSetByTimer() const noexcept { return controlsSetByTimer; }
    PanelLearnMode& getLearnMode() noexcept { return learnMode; }
    EmbeddedInstrumentKeyboard* getKeyboard() const noexcept { return keyboard.get(); }
    const ScaledPicture& getPicture() const noexcept { return picture; }

    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

    /** What sets one synthesizer panel apart from the other. */
    struct Design
    {
        int width;
        const char* title;
        const char* presetCategory;
        float captionFontHeight;
        std::vector<Section> sections;
        /** The parts' bounds at a width and height. */
        std::function<Layout (int width, int height)> layout;
        /** The settings as preset attributes, and read back from them. */
        std::function<void (juce::XmlElement&)> writePreset;
        std::function<void (const juce::XmlElement&)> readPreset;
    };

    juce::TextButton presetButton, keyboardButton{ "KBD" };

    /** Whether the mouse holds a control, which the poll then leaves alone;
        tests stand in for the mouse here. */
    PanelKnobs::HeldQuery isHeld = [] (const juce::Component& control)
    { return control.isMouseButtonDown(); };

    /** The design height above the keyboard, and the keyboard's band. */
    static constexpr int panelHeight = 555, keyboardHeight = 320;

protected:
    /** `rows` are bound to the slot's settings; empty when the slot has no
        synthesizer of the panel's kind. */
    SynthPanel (BrevoxaAudioProcessor& engine, std::shared_ptr<SlotRack::InstrumentPlugin> slot,
                Design design, std::vector<SynthPanelControls::BoundRow> rows);

    /** The header of a panel whose title spans (b, 42, a, 40) and whose
        buttons end at r = a + b, at a width and height. */
    static Layout headerLayout (int a, int b, int width, int height);

private:
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback() override;
    void buildControls();
    void showFieldsInControls();
    void controlMoved (juce::Component* control);
    int rowOf (const juce::Component* control) const;
    void chooseLook();

    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    Design design;
    std::vector<SynthPanelControls::BoundRow> rows;

    CustomLookAndFeel vintageLook;
    RackButtonLook rackButtonLook;
    RhythmLCDLook lcdLook;
    ScaledPicture picture{ "instrument_panel.png" };
    PanelLearnMode learnMode;
    std::unique_ptr<EmbeddedInstrumentKeyboard> keyboard;
    juce::OwnedArray<juce::Slider> knobs;
    juce::OwnedArray<juce::ComboBox> choices;
    std::vector<juce::Component*> controls; // by table row
    juce::OwnedArray<juce::Label> labels;   // captions, by table row
    Layout layout;                          // as resized last set it
    TimerRepaints timerRepaints;
    int controlsSetByTimer = 0;
    bool destroying = false;
    bool inLookChange = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPanel)
};
