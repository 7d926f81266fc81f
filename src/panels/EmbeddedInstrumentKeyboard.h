#pragma once

#include "engine/MusicalTyping.h"
#include "engine/SlotRack.h"
#include "engine/TypedNotes.h"
#include "look/FocusLockButton.h"
#include "look/KeyboardStrip.h"
#include "look/RackButtonLook.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

class BrevoxaAudioProcessor;

/** The piano strip along the bottom of the mono, poly and stage keyboard
    panels: octave, velocity, focus lock and key size over a row of piano
    keys. It plays into the engine's typing keyboard state and makes its own
    instrument slot the keyboard's target whenever it is played or clicked,
    so the notes reach that slot only. Octave and velocity are the engine's
    typing values, the key size the run's (KeyboardStrip), so they carry over
    to the musical typing window and back.

    Typed notes play through TypedNotes: a note ends when none of its keys is
    down any more, when the focus goes elsewhere (not by a click inside the
    application), when the application loses the focus (X11 reports keys of
    our own windows only) and when the keyboard is destroyed. Message thread. */
class EmbeddedInstrumentKeyboard : public juce::Component, private juce::Timer
{
public:
    EmbeddedInstrumentKeyboard (
        BrevoxaAudioProcessor& engine, std::shared_ptr<SlotRack::InstrumentPlugin> slot,
        TypedNotes::KeyStateQuery isKeyDown = juce::KeyPress::isKeyCurrentlyDown);
    /** Ends a focus lock and every held note. */
    ~EmbeddedInstrumentKeyboard() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType cause) override;
    /** Takes the captions' grey for the bar of the current look. */
    void lookAndFeelChanged() override;

    /** One tick of the 100 ms timer. */
    void runTimerTick() { timerCallback(); }

    int getOctave() const noexcept { return octave; }
    float getVelocity() const noexcept { return velocity; }
    const TypedNotes& getTypedNotes() const noexcept { return typedNotes; }

    /** The height of the control bar above the keys. */
    static constexpr int barHeight = 30;

    /** The bar's ground in the current look. Message thread. */
    static juce::Colour barColour();

    juce::MidiKeyboardComponent piano;
    juce::TextButton keySizeButton, octaveDownButton{ "-" }, octaveUpButton{ "+" },
        velocityDownButton{ "-" }, velocityUpButton{ "+" };
    FocusLockButton focusLockButton;
    juce::Label octaveCaption, octaveValue, velocityCaption, velocityValue;

private:
    void timerCallback() override;
    void updateDisplay();
    void stepOctave (int delta);
    void stepVelocity (float delta);
    void targetThisSlot();
    void setFocusLock (bool on);

    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    RackButtonLook buttonLook;
    TypedNotes typedNotes;
    int octave = MusicalTyping::defaultOctave;
    float velocity = MusicalTyping::defaultVelocity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedInstrumentKeyboard)
};
