#pragma once

#include "engine/TypedNotes.h"
#include "look/FocusLockButton.h"
#include "look/KestromButtonLook.h"
#include "look/KeyboardStrip.h"
#include "look/ToolWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>

class BrevoxaAudioProcessor;

/** "Musical Keyboard": plays the instruments from the computer keyboard and
    from an on-screen piano, through the engine's keyboard state on MIDI
    channel 1. The user picks the instrument that hears it (all of them or one
    slot), the octave and velocity of typed notes, the piano's key size,
    whether the editor plays typed notes too ("Global QWERTY") and whether the
    window holds on to the keyboard focus.

    Keys with Ctrl or Alt and keys that play no note go to the opener's
    forwarder, so the shortcuts keep working while the window has the focus.
    Typed notes play through TypedNotes: one ends when none of its keys is
    down any more or when the window stops being the active one. Message
    thread. */
class MusicalTypingWindow : public ToolWindow, private juce::Timer
{
public:
    static constexpr int defaultWidth = 600, defaultHeight = 235;
    static constexpr int minWidth = 300, minHeight = 235, maxWidth = 2000, maxHeight = 800;

    /** Opens the window on the desktop with the engine's octave and velocity. */
    explicit MusicalTypingWindow (BrevoxaAudioProcessor& engine);
    ~MusicalTypingWindow() override;

    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    void activeWindowStatusChanged() override;

    /** Shows the octave and velocity x 127, stores both in the engine and
        scrolls the piano to the octave (one lower with small keys). */
    void updateOctaveAndVelocity();
    /** The next key size: S, M, L, XL, then S again. */
    void cycleKeySize();
    /** Lists "All Instruments (Omni)" and the instrument slots, keeping the
        choice (or picking the first instrument when it went) without telling
        the engine. */
    void refreshOutputChoices();

    /** Whether a key is physically down; the framework's query unless a test
        sets another. */
    void setKeyStateQuery (TypedNotes::KeyStateQuery query)
    {
        typedNotes.setKeyStateQuery (std::move (query));
    }

    /** One tick of the 100 ms timer. */
    void runTimerTick() { timerCallback(); }

    int getOctave() const noexcept { return octave; }
    float getVelocity() const noexcept { return velocity; }
    const TypedNotes& getTypedNotes() const noexcept { return typedNotes; }
    const juce::Array<int>& getHeldNotes() const noexcept { return typedNotes.getHeldNotes(); }
    juce::Component& getContent() noexcept { return content; }

    juce::MidiKeyboardComponent keyboard;
    juce::ComboBox outputChoice;
    juce::Label outputLabel;
    juce::TextButton keySizeButton, qwertyButton{ "Global QWERTY" }, octaveDownButton{ "-" },
        octaveUpButton{ "+" }, velocityDownButton{ "-" }, velocityUpButton{ "+" };

    FocusLockButton focusLockButton;

    juce::Label octaveCaption, octaveValue, velocityCaption, velocityValue;

private:
    void timerCallback() override;
    void setUpButton (juce::TextButton& button);
    void setUpLabel (juce::Label& label, const juce::String& text);
    void setFocusLock (bool on);

    BrevoxaAudioProcessor& engine;
    KestromButtonLook buttonLook;
    juce::Component content;
    TypedNotes typedNotes;
    int octave = 4;
    float velocity = 0.8f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MusicalTypingWindow)
};
