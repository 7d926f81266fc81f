#pragma once

#include "look/DetentedSlider.h"
#include "look/KestromButtonLook.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class BrevoxaAudioProcessor;

/** The settings panel's "SYSTEM" page: the recording latency offset, the
    auto-save interval, the engine's on/off options, tape calibration, MIDI
    clock, the reel library folder and the loopback latency measurement. The
    controls are bound to the engine's parameters; three options are also
    kept in global_settings.xml. Message thread. */
class SystemTab : public juce::Component
{
public:
    explicit SystemTab (BrevoxaAudioProcessor& engine);
    ~SystemTab() override;

    /** The option toggles: parameter ID and caption, in the page's order. */
    struct Option
    {
        const char* parameterId;
        const char* caption;
    };
    static const std::array<Option, 12> options;

    /** Writes momentaryTransport, disableAutoDisarm and midiClockOut from the
        toggles, keeping every other attribute of global_settings.xml. */
    juce::Result saveGlobalSettings();

    /** Opens the folder chooser for a new reel library. */
    void chooseLibraryFolder();
    /** The chooser's result: an existing folder becomes the library. */
    void showLibraryFolderChanged (const juce::FileChooser& chooser);
    /** Makes `folder` the library and says so; nothing for anything but an
        existing folder. */
    void applyLibraryFolder (const juce::File& folder);

    /** Asks to connect output 1 to input 1 and starts the measurement on START. */
    void showLoopbackCalibration();

    /** A row of the page: its component's top and height in the Part's
        design, squeezed evenly when the page is shorter than the design. */
    static std::vector<juce::Rectangle<int>> layoutRows (int width, int height);

    void resized() override;

    /** Where the toggles, which carry their parameters' IDs, learn whether
        MIDI learn is armed for them: the editor's context. None until set. */
    void setLearnState (const LearnState* state) noexcept
    {
        buttonLook.learnFrame.setState (state);
    }

    juce::TextButton* findToggle (const juce::String& parameterId) noexcept;
    juce::Slider& getLatencySlider() noexcept { return latencySlider; }
    DetentedSlider& getClockOffsetSlider() noexcept { return clockOffsetSlider; }
    juce::ComboBox& getAutoSaveChoice() noexcept { return autoSaveChoice; }
    juce::TextButton& getLibraryButton() noexcept { return libraryButton; }
    juce::TextButton& getCalibrationButton() noexcept { return calibrationButton; }

    /** The components in layout order, one per row of layoutRows. */
    std::vector<juce::Component*> rowComponents();

private:
    BrevoxaAudioProcessor& engine;
    KestromButtonLook buttonLook;
    juce::Label latencyCaption;
    juce::Slider latencySlider;
    juce::Label autoSaveCaption;
    juce::ComboBox autoSaveChoice;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> autoSaveAttachment;
    std::array<juce::TextButton, 12> toggles; // in the order of `options`
    juce::TextButton calibrationButton{ "RUN AUTO-CALIBRATION" },
        libraryButton{ "CHANGE LIBRARY FOLDER..." };
    std::unique_ptr<juce::FileChooser> folderChooser;
    std::unique_ptr<juce::SliderParameterAttachment> latencyAttachment;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>>
        toggleAttachments;
    juce::Label calibrationCaption;
    juce::ComboBox calibrationChoice;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> calibrationAttachment;
    juce::Label clockResolutionCaption, clockOffsetCaption;
    juce::ComboBox clockResolutionChoice;
    DetentedSlider clockOffsetSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>
        clockResolutionAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> clockOffsetAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemTab)
};
