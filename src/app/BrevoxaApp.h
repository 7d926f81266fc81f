#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class BrevoxaAudioProcessor;
class MainWindow;

/** The application object: owns the device manager, the player, the engine and
    the main window, and brings them up and down in a fixed order.
    Message thread throughout. */
class BrevoxaApp : public juce::JUCEApplication, private juce::ChangeListener
{
public:
    BrevoxaApp();
    ~BrevoxaApp() override;

    const juce::String getApplicationName() override { return "KVL Tamberlo"; }
    const juce::String getApplicationVersion() override { return "3.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void resumed() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void enableEveryMidiInput();
    void setPlayerMidiOutput (juce::MidiOutput* output);

    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<BrevoxaAudioProcessor> engine;
    std::unique_ptr<MainWindow> mainWindow;
    juce::MidiOutput* playerMidiOutput = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxaApp)
};
