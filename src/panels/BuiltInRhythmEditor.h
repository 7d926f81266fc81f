#pragma once

#include "InstrumentPanel.h"
#include "PanelLearnMode.h"
#include "RhythmPanelGeometry.h"
#include "RhythmStepGrid.h"
#include "engine/SlotRack.h"
#include "look/CachedDrawing.h"
#include "look/CustomLookAndFeel.h"
#include "look/RhythmButtonLook.h"
#include "look/RhythmLCDLook.h"
#include "look/ScaledPicture.h"
#include "look/TimerRepaints.h"

#include <array>
#include <memory>
#include <optional>

class BrevoxaAudioProcessor;
class DrumPadsWindow;
class RhythmBreakoutWindow;

/** The rhythm machine's panel (1350 x 480): the 16 pattern buttons, the
    step grid, a mixer channel per pad (volume, tune, length and a sample
    button), the master row, and the title line with the preset button,
    MIDI LEARN and the buttons that open the sequencer and drum pads windows.

    It edits the slot's RhythmMachine directly: every control writes its
    atomic and marks the reel changed, and a 33 ms poll shows what changed
    elsewhere (learned controllers, presets, the sequencer window), setting
    only what differs. Pad samples are read by the machine on the message
    thread and handed to the render without a lock, so loading one neither
    suspends processing nor waits for the slot lock; a sample that cannot be
    loaded is named in a notice. Without a rhythm machine slot the panel has
    no controls. Message thread. */
class BuiltInRhythmEditor : public InstrumentPanel,
                            private juce::Slider::Listener,
                            private juce::Timer,
                            public juce::FileDragAndDropTarget
{
public:
    BuiltInRhythmEditor (BrevoxaAudioProcessor& engine,
                         std::shared_ptr<SlotRack::InstrumentPlugin> slot);
    ~BuiltInRhythmEditor() override;

    static constexpr const char* title = "KVL Kadrilo Rhythm Machine";
    static constexpr const char* sampleNoticeTitle = "Drum Sample Not Loaded";
    static constexpr std::array<const char*, RhythmMachine::numPatterns> patternNames{
        "ROCK 1", "ROCK 2", "DISCO",   "HOUSE", "BOSSA",  "MAMBO",   "RUMBA",   "CHA-CHA",
        "WALTZ",  "SWING",  "SHUFFLE", "MARCH", "8-BEAT", "16-BEAT", "ELECTRO", "CUSTOM"
    };

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** One tick of the 33 ms poll. */
    void runTimerTick() { timerCallback(); }

    /** The preset functions of the preset menu. */
    std::unique_ptr<juce::XmlElement> makePresetElement() const;
    void applyPresetElement (const juce::XmlElement& element);

    /** The pad sample menu's items, and what they do. */
    enum SampleMenuItem
    {
        loadSampleItem = 1,
        clearSampleItem = 2
    };
    juce::PopupMenu buildSampleMenu() const;
    void handleSampleMenu (int pad, int result);
    /** Loads a file onto a pad; on success its LGTH goes to 1.0, else a
        notice names the file and the reason. Returns whether it loaded. */
    bool loadPadSample (int pad, const juce::File& file);

    /** The machine shown, or null without one. */
    RhythmMachine* getMachine() const noexcept;
    int getShownStep() const noexcept { return shownStep; }
    int getHoverPad() const noexcept { return hoverPad; }
    const TimerRepaints& getTimerRepaints() const noexcept { return timerRepaints; }
    const RhythmPanelGeometry::PanelAreas& getAreas() const noexcept { return areas; }
    PanelLearnMode* getLearnMode() noexcept { return learn.get(); }
    RhythmStepGrid* getStepGrid() noexcept { return grid.get(); }
    /** The picture, section boxes and captions, kept at the size shown until
        the look or the size changes; tests see that paints reuse it. */
    const CachedDrawing& getFace() const noexcept { return face; }
    juce::Component* getSequencerWindow() const;
    juce::Component* getDrumPadsWindow() const;

    juce::TextButton presetButton, padsButton{ "PADS" }, matrixButton{ "MATRIX" },
        dawSyncButton{ "DAW SYNC" }, playButton{ "OFF" }, clearButton{ "CLEAR" };
    juce::Slider mainVolumeKnob, tempoKnob, stepsKnob, swingKnob;
    std::array<juce::Slider, RhythmMachine::numPads> volumeKnobs, tuneKnobs, lengthKnobs;
    juce::OwnedArray<juce::TextButton> patternButtons, sampleButtons;
    juce::OwnedArray<juce::Label> knobCaptions;

private:
    void timerCallback() override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    void buildPatternButtons();
    void buildMixer();
    void buildMaster();
    void buildTitleButtons();
    void setUpKnob (juce::Slider& knob, double minimum, double maximum, float value,
                    const juce::String& caption, const juce::String& id, bool textBox);
    void setUpCommandButton (juce::TextButton& button, juce::Colour on);
    /** Knobs by caption index: pad p's VOL, TUNE, LGTH at 3p to 3p + 2, then
        MAIN VOL, TEMPO, STEPS and SWING. */
    static constexpr int firstMasterKnob = 3 * RhythmMachine::numPads,
                         numKnobs = firstMasterKnob + 4;
    juce::Slider* knobOfIndex (int index) noexcept;
    std::atomic<float>* fieldOfKnob (int index) const noexcept;

    void selectPattern (int index);
    void showCustomSelected();
    void edited();
    void knobsFollowMachine (bool evenWhenHeld);
    void showSampleMenu (int pad);
    void chooseSampleFile (int pad);
    void tellUnloaded (const juce::StringArray& reasons);
    /** The pad a file is dragged over (-1 none), its sample button lit. */
    void showHoverPad (int pad);
    void openSequencer();
    void openDrumPads();
    void applyLookColours();
    /** What the face depends on besides its size. */
    juce::uint64 faceKey() const;
    void paintFace (juce::Graphics&);
    void setPlayButton (bool on);

    CustomLookAndFeel vintageLook;
    RhythmButtonLook buttonLook;
    RhythmLCDLook lcdLook;
    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> instrumentSlot;
    ScaledPicture backgroundImage{ "instrument_panel.png" };
    CachedDrawing face;
    std::unique_ptr<PanelLearnMode> learn;
    std::unique_ptr<RhythmStepGrid> grid;
    juce::Component::SafePointer<juce::Component> drumPadsWindow, sequencerWindow;
    std::unique_ptr<juce::FileChooser> chooser;
    RhythmPanelGeometry::PanelAreas areas;
    TimerRepaints timerRepaints;
    juce::Slider* heldKnob = nullptr;
    int shownStep = -1;
    int hoverPad = -1;
    bool destroying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInRhythmEditor)
};
