#include "BrevoxaApp.h"

#include "AlertEngineNotices.h"
#include "AudioDeviceStartup.h"
#include "MainWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/BrevoxaAudioProcessor.h"

BrevoxaApp::BrevoxaApp() = default;

BrevoxaApp::~BrevoxaApp()
{
    mainWindow.reset();
    engine.reset();
}

void BrevoxaApp::initialise (const juce::String&)
{
    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::rotatedClockwise
                                                         | juce::Desktop::rotatedAntiClockwise);

    auto folders = EngineFolders::standard();

    // A folder that cannot be made is not fatal: settings then simply do not persist.
    if (folders.appData.getFullPathName().isNotEmpty() && ! folders.appData.isDirectory())
        folders.appData.createDirectory();

    openStartupAudioDevice (deviceManager, folders.appData);

    engine = std::make_unique<BrevoxaAudioProcessor> (folders);
    engine->setAudioDeviceManager (&deviceManager);
    engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine) -> juce::AudioProcessorEditor*
                              { return new BrevoxaAudioProcessorEditor (machine); });

    // Lives as long as the program, so it outlasts the engine.
    static AlertEngineNotices notices;
    engine->setNotices (&notices);

    player.setProcessor (engine.get());
    deviceManager.addAudioCallback (&player);
    deviceManager.addChangeListener (this);
    setPlayerMidiOutput (deviceManager.getDefaultMidiOutput());

    enableEveryMidiInput();

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *engine);
}

void BrevoxaApp::enableEveryMidiInput()
{
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (! deviceManager.isMidiInputDeviceEnabled (input.identifier))
            deviceManager.setMidiInputDeviceEnabled (input.identifier, true);

    deviceManager.addMidiInputDeviceCallback ({}, &player);
}

void BrevoxaApp::setPlayerMidiOutput (juce::MidiOutput* output)
{
    // The player swaps its output under its own lock.
    player.setMidiOutput (output);
    playerMidiOutput = output;
}

void BrevoxaApp::shutdown()
{
    deviceManager.removeChangeListener (this);

    mainWindow.reset();

    // The player must let go of the engine before the engine is deleted: the
    // device keeps calling the player until it is removed.
    deviceManager.removeAudioCallback (&player);
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    setPlayerMidiOutput (nullptr);
    player.setProcessor (nullptr);

    engine.reset();

    deviceManager.closeAudioDevice();
}

void BrevoxaApp::anotherInstanceStarted (const juce::String&)
{
    if (mainWindow != nullptr)
        mainWindow->toFront (true);
}

void BrevoxaApp::systemRequestedQuit()
{
    // Nothing can be unsaved until reels exist in the engine; the question
    // before quitting lives with the reel commands.
    quit();
}

void BrevoxaApp::resumed()
{
    if (mainWindow == nullptr)
        return;

    mainWindow->setVisible (true);

    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            window->toFront (false);

    mainWindow->grabKeyboardFocus();
}

void BrevoxaApp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &deviceManager)
        return;

    if (auto* output = deviceManager.getDefaultMidiOutput(); output != playerMidiOutput)
        setPlayerMidiOutput (output);
}
