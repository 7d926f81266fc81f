/*
 * Runs the listening room on the message thread: it wires the controls, fetches tapes and uploads
 * mixdowns, and drives the deck's animation. A click on a row becomes a tape address, the cache
 * answers with a file at once or later through a callback, and the player then starts it. Late
 * answers reach the room through a SafePointer, since it may be deleted before they come. The busy
 * flag marks a download or upload under way and keeps the reels turning, and the timer advances
 * the animation values that painting reads. attachToEngine has to be called before the engine is
 * given the player.
 */
#include "LoungeRoomComponent.h"

#include "LoungeRoomLayout.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "lounge/LoungeFeed.h"

// Members are built in the order the class declares them, not the order written here. The folder
// has to stay declared before the cache and the settings, and the format manager before the cache,
// because their constructor arguments use them.
LoungeRoomComponent::LoungeRoomComponent (BrevoxaAudioProcessor& processor,
                                          const juce::String& base, const juce::File& roomFolder)
    : engine (processor), serviceBase (base),
      folder (roomFolder == juce::File() ? defaultFolder() : roomFolder),
      vintageLook (std::make_unique<CustomLookAndFeel>()), networkThread (base), player (processor),
      cache (folder.getChildFile (LoungeCache::defaultFolder().getFileName()), formatManager),
      settings (folder.getChildFile (LoungeSettings::defaultFile().getFileName()))
{
    // The flag makes WAV the manager's default format; Ogg Vorbis is added beside it.
    formatManager.registerFormat (new juce::WavAudioFormat(), true);
    formatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);

    addAndMakeVisible (exitButton);
    // Leaving only hides the room: the timer, the network thread and the player carry on until the
    // room is destroyed.
    exitButton.onClick = [this] { setVisible (false); };

    addAndMakeVisible (nameEditor);
    nameEditor.setTextToShowWhenEmpty ("Enter Name...", juce::Colours::grey);
    // The stored name is put in without a change notification, as nothing was typed.
    nameEditor.setText (settings.getUserName(), false);
    nameEditor.onReturnKey = [this] { saveUserName(); };
    nameEditor.onFocusLost = [this] { saveUserName(); };

    const std::pair<juce::TextButton*, const char*> ids[] = {
        { &playButton, "play_button" }, { &stopButton, "stop_button" },
        { &rewButton, "rew_button" },   { &ffButton, "ff_button" },
        { &rtzButton, "rtz_button" },
    };
    for (auto [key, id] : ids)
    {
        key->setComponentID (id);
        key->setLookAndFeel (vintageLook.get());
        addAndMakeVisible (*key);
    }
    stopButton.setToggleState (true, juce::dontSendNotification);
    rtzButton.onClick = [this] { returnToStart(); };
    rewButton.onClick = [this] { skipBack(); };
    stopButton.onClick = [this] { stop(); };
    playButton.onClick = [this] { play(); };
    ffButton.onClick = [this] { skipForward(); };

    tapeList.setModel (this);
    tapeList.setRowHeight (26);
    tapeList.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xcc1a100a));
    addAndMakeVisible (tapeList);

    player.onTapeEnded = [this] { showTransportState(); };
    networkThread.setUserName (nameEditor.getText());
    networkThread.startThread();

    refreshLibrary();
    // The picture may arrive after the room has gone, hence the safe pointer. Until a valid one is
    // there, paint fills a plain colour instead.
    cache.fetchBackground (
        serviceBase,
        [safe = juce::Component::SafePointer<LoungeRoomComponent> (this)] (juce::Image picture)
        {
            if (safe != nullptr)
            {
                safe->backgroundImage = picture;
                safe->repaint();
            }
        });
    startTimer (timerIntervalMs);
}

LoungeRoomComponent::~LoungeRoomComponent()
{
    // No tick may ask the network thread for anything while the room is being taken apart.
    stopTimer();

    // No audio block may be inside the player once it starts to go.
    if (attached)
        engine.getConsole().setListeningRoom (nullptr);

    // The thread is declared before the player, cache and settings, so it would be destroyed after
    // them. Stopping it here ends its work while they still exist.
    networkThread.stop (2000);

    // The look is declared after the buttons and so is destroyed before them; they have to let go
    // of it first.
    for (auto* key : keys)
        key->setLookAndFeel (nullptr);

    // The room is the list's model, and the tapes it reports are destroyed before the list box is.
    tapeList.setModel (nullptr);
}

juce::File LoungeRoomComponent::defaultFolder()
{
    return LoungeSettings::roomFolder();
}

void LoungeRoomComponent::attachToEngine()
{
    // A second call must not prepare the player again, since the audio callback may by then be
    // using it.
    if (attached)
        return;

    // Sized while the callback stays out; a larger block later comes in pieces.
    player.prepare (engine.getBlockSize());
    engine.getConsole().setListeningRoom (&player);
    attached = true;
}

//==============================================================================
void LoungeRoomComponent::refreshLibrary()
{
    cache.fetchLibrary (serviceBase,
                        [safe = juce::Component::SafePointer<LoungeRoomComponent> (this)] (
                            std::vector<LoungeTape> list)
                        {
                            if (safe == nullptr)
                                return;
                            // The new tapes go in before updateContent, which asks getNumRows for
                            // the row count.
                            safe->tapes = std::move (list);
                            safe->tapeList.updateContent();
                            safe->repaint();
                        });
}

void LoungeRoomComponent::playTape (const juce::String& tapeAddress)
{
    player.stop();
    busy = true;
    // Set before the fetch, because the callback compares against it. If A is clicked and then B,
    // A's answer finds B wanted and returns, leaving busy set for B's own answer.
    wantedTape = tapeAddress;
    showTransportState();

    const auto cached =
        cache.fetchTape (tapeAddress,
                         [safe = juce::Component::SafePointer<LoungeRoomComponent> (this),
                          tapeAddress] (juce::File file)
                         {
                             // A tape clicked since is the one the user wants now.
                             if (safe == nullptr || safe->wantedTape != tapeAddress)
                                 return;
                             safe->busy = false;
                             // An empty file ends the wait without starting anything.
                             if (file != juce::File())
                                 safe->playFile (file);
                             safe->repaint();
                         });

    // A file returned directly is already in the cache, so the wait shown above ends at once and
    // the tape starts within this call.
    if (cached != juce::File())
    {
        busy = false;
        playFile (cached);
    }
}

void LoungeRoomComponent::playFile (const juce::File& file)
{
    player.playFile (file, formatManager);
    showTransportState();
}

void LoungeRoomComponent::uploadMixdown (const juce::String& filePath, const juce::String& title)
{
    busy = true;
    repaint();
    // These arguments are worked out here on the message thread, before the upload starts. The
    // artist comes from the editor's present text, even if that name has not been saved yet, and
    // the file is opened here to find its duration.
    networkThread.startUpload (
        filePath, settings.userIdFor (engine.userAccountId),
        LoungeSettings::artistFor (nameEditor.getText()), title,
        LoungeNetworkThread::durationSecondsOf (juce::File (filePath), formatManager),
        [safe = juce::Component::SafePointer<LoungeRoomComponent> (this)] (
            bool success, const juce::String& message)
        {
            if (safe != nullptr)
                safe->uploadFinished (success, message);
        });
}

void LoungeRoomComponent::uploadFinished (bool success, const juce::String& message)
{
    busy = false;
    repaint();

    auto* notice = Question::tell (success ? "Upload Complete" : "Upload Failed", message,
                                   success ? juce::MessageBoxIconType::InfoIcon
                                           : juce::MessageBoxIconType::WarningIcon);
    // The notice can be closed after the room has gone, so its callback checks a safe pointer
    // before it refreshes the list.
    if (success)
        juce::ModalComponentManager::getInstance()->attachCallback (
            notice, juce::ModalCallbackFunction::create (
                        [safe = juce::Component::SafePointer<LoungeRoomComponent> (this)] (int)
                        {
                            if (safe != nullptr)
                                safe->refreshLibrary();
                        }));
}

void LoungeRoomComponent::saveUserName()
{
    // Taking the focus away below commits the name again through onFocusLost.
    if (committingName)
        return;
    // The setter puts the flag back on leaving the method, after the focus has been given away at
    // its end, so the nested call still finds it true.
    const juce::ScopedValueSetter<bool> committing (committingName, true);

    const auto name = nameEditor.getText();
    networkThread.setUserName (name); // an unwritable file keeps the name for this run only

    // If "Ann" cannot be saved, Return reports it and a later loss of focus stays quiet. A
    // different name that fails is reported, and a successful save clears the memory, so "Ann"
    // failing again would be reported again.
    if (const auto saved = settings.setUserName (name); saved.failed() && name != unsavedName)
    {
        // Said once per name: Return and the lost focus both commit it.
        unsavedName = name;
        Question::tell ("Name Not Saved",
                        saved.getErrorMessage() + "\nThe name is used until the room closes.");
    }
    else if (saved.wasOk())
    {
        unsavedName.clear();
    }

    nameEditor.giveAwayKeyboardFocus();
}

//==============================================================================
void LoungeRoomComponent::returnToStart()
{
    player.returnToStart();
    repaint();
}

void LoungeRoomComponent::skipBack()
{
    player.skipBack();
    repaint();
}

void LoungeRoomComponent::stop()
{
    player.stop();
    showTransportState();
}

void LoungeRoomComponent::play()
{
    player.play();
    showTransportState();
}

void LoungeRoomComponent::skipForward()
{
    player.skipForward();
    repaint();
}

void LoungeRoomComponent::showTransportState()
{
    // Sending a notification would count as a click and run play or stop again, which call this
    // method themselves.
    playButton.setToggleState (player.isPlaying(), juce::dontSendNotification);
    stopButton.setToggleState (! player.isPlaying(), juce::dontSendNotification);
    repaint();
}

juce::String LoungeRoomComponent::getCounterText() const
{
    return LoungeRoomLayout::counterText (player.getPositionSeconds(),
                                          player.getTapeLengthSeconds());
}

juce::String LoungeRoomComponent::getOnlineText() const
{
    // The getter is not const, while this method is so that painting can use it; the cast bridges
    // the two.
    return LoungeRoomLayout::onlineText (
        const_cast<LoungeNetworkThread&> (networkThread).getOnlineUsers());
}

//==============================================================================
bool LoungeRoomComponent::runTimerTick()
{
    const auto playing = player.isPlaying();
    // Eases towards 1 while playing (0.1, 0.19, 0.271 on the first ticks) and loses a tenth per
    // tick afterwards. From full speed it drops below 0.001 after 66 ticks, a little over two
    // seconds at 33 ms each.
    reelSpeed = 0.9f * reelSpeed + (playing ? 0.1f : 0.0f);
    // Playing draws the arms towards 0.2, where 0.9 * 0.2 + 0.02 gives 0.2 again. Stopped, they
    // fall back faster than the reels slow down.
    armSwing = playing ? 0.9f * armSwing + 0.02f : 0.8f * armSwing;

    bool moved = true;

    // A full-speed tick turns the reels by 0.15 radians, and so does a busy one whatever their
    // speed. The last branch is reached only with the reels still and nothing busy; there arms
    // within 0.01 of rest count as settled, and repainting ends.
    if (std::abs (reelSpeed) > 0.001f)
        reelAngle -= busy ? 0.15f : 0.15f * reelSpeed;
    else if (busy)
        reelAngle -= 0.15f;
    else if (std::abs (armSwing) <= 0.01f)
        moved = false;

    if (moved)
        repaint();

    // Counted on every tick, outside the test above, so presence is still reported while the deck
    // is at rest and nothing is repainted.
    if (LoungeNetworkThread::countPresenceTick())
        networkThread.requestPresence (settings.userIdFor (engine.userAccountId),
                                       LoungeSettings::displayNameFor (nameEditor.getText()),
                                       LoungeNetworkThread::platformName());

    return moved;
}

int LoungeRoomComponent::getNumRows()
{
    return (int) tapes.size();
}

void LoungeRoomComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                            bool selected)
{
    // The list box also asks for the empty rows below the last tape when it has room for them.
    if (row < 0 || row >= (int) tapes.size())
        return;

    // The cast selects the overload that takes alpha as a byte, where 0x33 is 51 of 255, or a
    // fifth.
    if (selected)
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x33));

    const auto& tape = tapes[(size_t) row];
    g.setFont (MachineFonts::caption (14.0f, false));
    g.setColour (juce::Colours::white);
    g.drawText (tape.track_name, 10, 0, width - 80, height, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff90ee90));
    g.drawText (tape.username, width - 100, 0, 90, height, juce::Justification::centredRight, true);
}

void LoungeRoomComponent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) tapes.size())
        playTape (LoungeFeed::tapeAddress (serviceBase, tapes[(size_t) row]));
}

void LoungeRoomComponent::resized()
{
    tapeList.setBounds (LoungeRoomLayout::tapeListBounds (getWidth(), getHeight()));
    exitButton.setBounds (LoungeRoomLayout::exitBounds());
    nameEditor.setBounds (LoungeRoomLayout::nameBounds (getWidth()));
    const auto bounds = LoungeRoomLayout::keyBounds (getWidth(), getHeight());

    // Rectangle i belongs to keys[i], so the layout has to follow the order of that array: return
    // to start, back, stop, play, forward.
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i]->setBounds (bounds[i]);
}
