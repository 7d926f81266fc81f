#pragma once

#include "look/CustomLookAndFeel.h"
#include "lounge/LoungeCache.h"
#include "lounge/LoungeNetworkThread.h"
#include "lounge/LoungePlayer.h"
#include "lounge/LoungeSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** The listening room: a small tape deck over a background picture, the
    shared tapes below it, five transport keys, the user's display name, a key
    to leave and the line of users online. It owns the room's player, network
    thread and cache; the main window does not open it yet.

    Everything here runs on the message thread; the player is attached to the
    engine only through `attachToEngine`, and the destructor detaches it
    (waiting until no audio block is inside it) before anything goes. */
class LoungeRoomComponent : public juce::Component, private juce::Timer, private juce::ListBoxModel
{
public:
    static constexpr int timerIntervalMs = 33;

    /** A room over `engine` talking to the service at `serviceBase` (empty:
        nothing is fetched), keeping its cache and settings in `folder`
        (Lounge in the application-data folder when none is given). Starts the
        read-ahead and network threads, the first library refresh and the
        background picture. Message thread. */
    LoungeRoomComponent (BrevoxaAudioProcessor& engine, const juce::String& serviceBase,
                         const juce::File& folder = {});
    ~LoungeRoomComponent() override;

    /** Lounge in the application-data folder. */
    static juce::File defaultFolder();

    /** The engine's callback starts adding the player. Message thread. */
    void attachToEngine();

    /** Reads the library again; the answer replaces the list whole. */
    void refreshLibrary();
    /** Plays the tape at `tapeAddress` from the cache, or downloads it first;
        a download that ends after another tape was clicked only stays cached. */
    void playTape (const juce::String& tapeAddress);
    /** Loads `file` and starts it; the keys show the outcome. */
    void playFile (const juce::File& file);
    /** Hands a finished mixdown to the network thread for upload. */
    void uploadMixdown (const juce::String& filePath, const juce::String& title);
    /** The upload's end: a notice, and after a success the list again once it closes. */
    void uploadFinished (bool success, const juce::String& message);
    /** Stores the typed name and tells the network thread. */
    void saveUserName();

    /** The transport keys' actions. */
    void returnToStart();
    void skipBack();
    void stop();
    void play();
    void skipForward();

    /** One tick of the animation and presence clock, as the timer runs it;
        true when it repainted the room (at rest it does not). */
    bool runTimerTick();

    bool isBusy() const noexcept { return busy; }
    bool isPlaying() const noexcept { return player.isPlaying(); }
    float getReelAngle() const noexcept { return reelAngle; }
    const std::vector<LoungeTape>& getTapes() const noexcept { return tapes; }
    LoungePlayer& getPlayer() noexcept { return player; }
    LoungeNetworkThread& getNetworkThread() noexcept { return networkThread; }
    juce::ListBox& getTapeList() noexcept { return tapeList; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::TextButton& getKey (int index) noexcept { return *keys[(size_t) index]; }
    juce::TextButton& getExitButton() noexcept { return exitButton; }
    /** The counter's text as painted. */
    juce::String getCounterText() const;
    /** The users-online line as painted. */
    juce::String getOnlineText() const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { runTimerTick(); }
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void showTransportState();
    void paintDeck (juce::Graphics&);
    void paintReel (juce::Graphics&, juce::Point<float> centre, float packRadius, float s);

    BrevoxaAudioProcessor& engine;
    const juce::String serviceBase;
    const juce::File folder;

    juce::TextButton exitButton{ "Exit Room" };
    juce::TextEditor nameEditor;
    juce::TextButton playButton, stopButton, rewButton, ffButton, rtzButton;
    std::array<juce::TextButton*, 5> keys{ &rtzButton, &rewButton, &stopButton, &playButton,
                                           &ffButton };
    std::unique_ptr<CustomLookAndFeel> vintageLook;
    LoungeNetworkThread networkThread;
    juce::ListBox tapeList{ "TapeList" };

    juce::AudioFormatManager formatManager;
    LoungePlayer player;
    LoungeCache cache;
    LoungeSettings settings;
    bool attached = false;

    std::vector<LoungeTape> tapes;
    juce::String wantedTape;  // the address of the tape clicked last
    juce::String unsavedName; // the name last reported as not saved
    bool committingName = false;
    bool busy = false;
    float reelSpeed = 0.0f, armSwing = 0.0f, reelAngle = 0.0f;
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE (LoungeRoomComponent)
};
