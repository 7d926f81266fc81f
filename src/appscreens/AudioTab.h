#pragma once

#include "look/KestromButtonLook.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class BrevoxaAudioProcessor;
class ScreenContext;

/** The settings panel's "AUDIO / MIDI" page: what the audio device is doing
    (refreshed every 500 ms), the hardware output pair of the master mix and
    the button that opens the audio device window. Message thread. */
class AudioTab : public juce::Component, private juce::Timer
{
public:
    /** The page of the editor behind `context`, which outlives it; the
        editor's look and modern-UI flag are taken as they are now. */
    explicit AudioTab (ScreenContext& context);
    ~AudioTab() override;

    /** The button that opens the audio device window, as notices name it. */
    static constexpr const char* configureCaption = "CONFIGURE AUDIO DEVICE";

    /** The item id of the choice shown when no stereo pair is active. */
    static constexpr int noPairId = 999;

    /** One stereo pair of outputs on offer. */
    struct OutputPair
    {
        juce::String text;
        int id = 0; // left output + 1
    };

    /** The pairs 2k, 2k+1 of the first 24 outputs whose two channels are both
        active, captioned "<left name> / <right name>". Any thread. */
    static std::vector<OutputPair> activeOutputPairs (const juce::StringArray& outputNames,
                                                      const juce::BigInteger& activeOutputs);

    /** The four status lines of an open device. Any thread. */
    static juce::String describeDevice (const juce::String& inputName, int inputChannels,
                                        const juce::String& outputName, int outputChannels,
                                        double sampleRate, int bufferSize);

    /** A track's output map after the master pair moves from oldL/oldR to
        newL/newR: the old pair's bits go; a track that had both gets the new
        pair. Any thread. */
    static int remapOutputMask (int mask, int oldL, int oldR, int newL, int newR) noexcept;

    /** Refreshes the status text and the output choice. */
    void updateDeviceStatus();
    /** The output choice's change: moves the master pair and every track's
        map, then has the editor rebuild its console. */
    void masterOutputChanged();

    void resized() override;

    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::Label& getWarningLabel() noexcept { return warningLabel; }
    juce::ComboBox& getOutputChoice() noexcept { return outputChoice; }
    juce::TextButton& getConfigureButton() noexcept { return configureButton; }

private:
    void timerCallback() override { updateDeviceStatus(); }

    ScreenContext& context;
    BrevoxaAudioProcessor& engine;
    juce::LookAndFeel& look;
    const bool minimalUI;
    juce::TextButton configureButton{ configureCaption };
    juce::Label titleLabel, statusLabel, warningLabel, outputCaption;
    juce::ComboBox outputChoice;
    KestromButtonLook buttonLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTab)
};
