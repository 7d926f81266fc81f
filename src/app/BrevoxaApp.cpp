#include "BrevoxaApp.h"

#include "AlertEngineNotices.h"
#include "AudioDeviceStartup.h"
#include "DeviceChannelWatch.h"
#include "HandedFile.h"
#include "HandedReelQueue.h"
#include "MainAppMenuBar.h"
#include "MainWindow.h"
#include "QuitFlow.h"
#include "QuitSignals.h"
#include "ReelInWindow.h"
#include "SingleInstance.h"
#include "UpdateCheck.h"
#include "X11EventPump.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "editor/ReelOpenQuestion.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/ProjectAddresses.h"
#include "engine/tape/TapePages.h"
#include "look/CustomLookAndFeel.h"
#include "look/DesktopScale.h"
#include "look/OwnedWindows.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "reels/DemoReelInstall.h"
#include "reels/ReelBackup.h"

#include <DemoReelArchive.h>

#include <iostream>

BrevoxaApp::BrevoxaApp() = default;

BrevoxaApp::~BrevoxaApp()
{
    alive.revoke();
    quitSignals.reset();
    handedReels.reset();
    quitFlow.reset();

    if (mainWindow != nullptr)
        mainWindow->setMenuBar (nullptr);

    menuBar.reset();
    mainWindow.reset();
    engine.reset();
}

void BrevoxaApp::initialise (const juce::String& startLine)
{
    // A relative path means this start's folder, not the running app's.
    const auto commandLine =
        HandedFile::madeAbsolute (startLine, juce::File::getCurrentWorkingDirectory());

    // Before any window opens: every window but the main one tells the window
    // manager that it belongs to the main window.
    OwnedWindows::install();
    // A busy start may have cut the framework's read of the desktop's scale short.
    DesktopScale::makeSure();

    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::rotatedClockwise
                                                         | juce::Desktop::rotatedAntiClockwise);

    // The engine's first-run job unpacks it into an empty library.
    DemoReelInstall::setArchive (DemoReelArchive::getData(), DemoReelArchive::getSize());

    auto folders = EngineFolders::standard();

    // A folder that cannot be made is not fatal: settings then simply do not persist.
    if (folders.appData.getFullPathName().isNotEmpty() && ! folders.appData.isDirectory())
        folders.appData.createDirectory();

#if JUCE_LINUX
    singleInstance = std::make_unique<SingleInstance> (
        SingleInstance::privateFolder (folders.appData),
        [this] (const juce::String& handed) { anotherInstanceStarted (handed); });

    switch (singleInstance->start (commandLine))
    {
    case SingleInstance::Role::first:
        // Said once: this run works, but a later start will not reach it.
        if (singleInstance->getProblem().isNotEmpty())
            std::cerr << singleInstance->getProblem() << std::endl;
        break;
    case SingleInstance::Role::handedOver:
        singleInstance.reset();
        setApplicationReturnValue (0);
        quit();
        return;
    case SingleInstance::Role::noAnswer:
        std::cerr << singleInstance->getProblem() << std::endl;
        singleInstance.reset();
        setApplicationReturnValue (1);
        quit();
        return;
    }
#endif

    // Input that comes while the start keeps the message thread busy is
    // heard once it is free.
    eventPump = std::make_unique<X11EventPump>();

    // The pictures the first screen shows are decoded while the display, the
    // engine and the window come up (not for a start that only hands its
    // command line over).
    CustomLookAndFeel::startDecodingEmbeddedPictures (CustomLookAndFeel::PictureSet::early);

    // The tape room is drawn before the work it does not show: the device,
    // the engine's preparation of its tapes and the pass that maps them in
    // take seconds together, and the pass contends with every allocation the
    // screens make for the process's memory map.
    auto holdPagePass = std::make_shared<TapePages::PassHold>();

    // One update check per run, on the engine's job, against the configured
    // service; none configured, none made.
    if (const auto service = ProjectAddresses::current().serviceUrl; service.isNotEmpty())
        BrevoxaAudioProcessor::setDefaultUpdateCheck (
            [service] { return UpdateCheck::checkForUpdate (service); });

    engine = std::make_unique<BrevoxaAudioProcessor> (folders);
    engine->setAudioDeviceManager (&deviceManager);
    engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine) -> juce::AudioProcessorEditor*
                              { return new BrevoxaAudioProcessorEditor (machine); });

    // Lives as long as the program, so it outlasts the engine.
    static AlertEngineNotices notices;
    engine->setNotices (&notices);

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *engine);
    menuBar = std::make_unique<MainAppMenuBar> (*engine, *mainWindow);
    mainWindow->setMenuBar (menuBar.get());
    quitFlow = std::make_unique<QuitFlow> (
        *engine, [this] { return getEditor(); }, [] { quit(); });
    quitSignals = std::make_unique<QuitSignals> (
        [this]
        {
            if (quitFlow != nullptr)
                quitFlow->quitOnSignal();
        });
    handedReels = std::make_unique<HandedReelQueue> (
        [this]
        {
            return mainWindow != nullptr && engine != nullptr
                   && ReelInWindow::isBusy (*mainWindow, *engine);
        },
        [this] (const juce::String& reelName) { loadReelInWindow (reelName); });

    if (auto* peer = mainWindow->getPeer())
    {
        peer->performAnyPendingRepaintsNow();
        // A question to the display sends it the frame, which would otherwise
        // wait in the connection's buffer behind the work below.
        juce::ignoreUnused (peer->isMinimised());
    }

    // The rest once the frame is on the display.
    alive.post ([this, commandLine, appData = folders.appData, holdPagePass]
                { startAudio (appData, commandLine); });
}

void BrevoxaApp::startAudio (const juce::File& appData, const juce::String& commandLine)
{
    const auto deviceError = openStartupAudioDevice (deviceManager, appData);

    // Opened beside a server that a client holds up, the device can show its
    // channels idle for good, and the machine would run without a sound.
    channelWatch = std::make_unique<DeviceChannelWatch> (
        deviceManager, [] (const juce::String& title, const juce::String& text)
        { Question::tell (title, text, juce::MessageBoxIconType::WarningIcon); });

    player.setProcessor (engine.get());
    deviceManager.addAudioCallback (&player);
    deviceManager.addChangeListener (this);
    setPlayerMidiOutput (deviceManager.getDefaultMidiOutput());

    enableEveryMidiInput();

    // A JACK client takes a tenth of a second to open, and the screen waits
    // for nothing it does: it opens beside the message thread.
    jackMidi =
        std::make_unique<JackMidiStart> (player, JackMidiStart::jackClient (getApplicationName()));

    // Without a device nothing moves: said at once, with the way to the settings.
    if (const auto notice = noDeviceNotice (deviceManager, deviceError))
        Question::tell (notice->first, notice->second, juce::MessageBoxIconType::WarningIcon);

    if (commandLine.isNotEmpty())
        openFile (commandLine);

    // The machine's large pictures are most of the start's decoding and the
    // tape room shows none of them: decoded once the room answers, they do not
    // hold it up on a busy machine. A reel opened sooner waits for them.
    CustomLookAndFeel::startDecodingEmbeddedPictures (CustomLookAndFeel::PictureSet::late);
}

BrevoxaAudioProcessorEditor* BrevoxaApp::getEditor() const
{
    if (mainWindow == nullptr)
        return nullptr;

    return dynamic_cast<BrevoxaAudioProcessorEditor*> (mainWindow->getContentComponent());
}

void BrevoxaApp::openFile (const juce::String& commandLine)
{
    if (engine == nullptr || commandLine.isEmpty())
        return;

    const auto handed = HandedFile::resolve (commandLine, engine->getLibraryFolder());
    auto imported = false;
    juce::String reelName = handed.reelName;

    if (handed.kind == HandedFile::Kind::none)
    {
        juce::MessageManager::callAsync (
            [problem = handed.problem] { Question::tell (ChosenReel::cannotOpenTitle, problem); });
        return;
    }

    if (handed.kind == HandedFile::Kind::archive)
    {
        juce::String problem;
        reelName =
            ReelBackup::importReelBackupZip (engine->getLibraryFolder(), handed.file, &problem);
        imported = reelName.isNotEmpty();

        if (! imported)
            juce::MessageManager::callAsync ([problem]
                                             { Question::tell ("Import Failed", problem); });
    }

    if (handed.needsMissingAudioNotice())
        juce::MessageManager::callAsync (
            [message = handed.missingAudioMessage()]
            { Question::tell (ChosenReel::missingAudioTitle, message); });

    if (HandedFile::mayDelete (
            handed.file, juce::File::getSpecialLocation (juce::File::tempDirectory), imported))
        handed.file.deleteFile();

    if (reelName.isNotEmpty() && handedReels != nullptr)
        handedReels->add (reelName, 500);
}

void BrevoxaApp::loadReelInWindow (const juce::String& reelName)
{
    if (mainWindow == nullptr || engine == nullptr)
        return;

    auto* editor = getEditor();

    // The reel on the machine may hold unsaved work: another must not drop it.
    ReelOpenQuestion::askThenOpen (*engine, editor != nullptr ? &editor->getCurrentLook() : nullptr,
                                   alive.token(),
                                   [this, reelName]
                                   {
                                       if (mainWindow != nullptr && engine != nullptr)
                                           ReelInWindow::load (*mainWindow, *engine, reelName);
                                   });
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
    alive.revoke();
    quitSignals.reset();
    handedReels.reset();
    quitFlow.reset();
    deviceManager.removeChangeListener (this);

    // The bar goes before the window that shows it.
    if (mainWindow != nullptr)
        mainWindow->setMenuBar (nullptr);

    menuBar.reset();
    mainWindow.reset();

    // The player must let go of the engine before the engine is deleted: the
    // device keeps calling the player until it is removed.
    deviceManager.removeAudioCallback (&player);
    deviceManager.removeMidiInputDeviceCallback ({}, &player);

    // A server that never answers the client's open must not hold the quit:
    // the wait is bounded, and the open, left alone, no longer reaches the player.
    if (jackMidi != nullptr)
        jackMidi->stop (JackMidiStart::stopTimeoutMs);

    jackMidi.reset();
    setPlayerMidiOutput (nullptr);
    player.setProcessor (nullptr);

    engine.reset();

    deviceManager.closeAudioDevice();
    eventPump.reset();
    singleInstance.reset();
}

void BrevoxaApp::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow != nullptr)
        mainWindow->toFront (true);

    if (commandLine.isNotEmpty())
        openFile (commandLine);
}

void BrevoxaApp::systemRequestedQuit()
{
    if (quitFlow == nullptr)
    {
        quit();
        return;
    }

    quitFlow->requestQuit();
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
