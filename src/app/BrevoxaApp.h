#pragma once

#include "JackMidiStart.h"
#include "engine/AliveGuard.h"

#include <juce_audio_utils/juce_audio_utils.h>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;
class DeviceChannelWatch;
class HandedReelQueue;
class MainWindow;
class MainAppMenuBar;
class QuitFlow;
class QuitSignals;
class SingleInstance;
class X11EventPump;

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
    // On Linux the framework's own lock is machine-wide and its hand-over does
    // nothing, so SingleInstance keeps one instance per user instead.
#if JUCE_LINUX
    bool moreThanOneInstanceAllowed() override
    {
        return true;
    }
#else
    bool moreThanOneInstanceAllowed() override
    {
        return false;
    }
#endif

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void resumed() override;

    /** Opens the reel, reel folder or backup a command line hands over: the
        reel is loaded 500 ms later, once no render, print, import, load or
        modal window holds the machine; a backup is imported first; a pointer
        without its reel gives the "Missing Audio Files" notice naming it, and
        a path that names no reel or backup a notice that says why (the words
        of the tape room's OPEN..., ChosenReel's). */
    void openFile (const juce::String& commandLine);

    /** The deferred half of openFile: asks first when a named reel has unsaved
        changes, then loads the reel on the machine, whichever screen shows. */
    void loadReelInWindow (const juce::String& reelName);

private:
    BrevoxaAudioProcessorEditor* getEditor() const;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Opens the audio device and starts the engine on it, then opens what the
        command line hands over; after the first frame of the window. */
    void startAudio (const juce::File& appDataFolder, const juce::String& commandLine);
    void enableEveryMidiInput();
    void setPlayerMidiOutput (juce::MidiOutput* output);

    juce::AudioDeviceManager deviceManager;
    /** Has a device that shows its channels idle read them again. */
    std::unique_ptr<DeviceChannelWatch> channelWatch;
    juce::AudioProcessorPlayer player;
    /** MIDI from a JACK server, which the framework's Linux inputs do not reach. */
    std::unique_ptr<JackMidiStart> jackMidi;
    std::unique_ptr<BrevoxaAudioProcessor> engine;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<MainAppMenuBar> menuBar;
    std::unique_ptr<QuitFlow> quitFlow;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<HandedReelQueue> handedReels;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<X11EventPump> eventPump;
    AliveGuard alive;
    juce::MidiOutput* playerMidiOutput = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevoxaApp)
};
