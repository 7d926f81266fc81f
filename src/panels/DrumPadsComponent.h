#pragma once

#include "engine/SlotRack.h"
#include "engine/TypedNotes.h"
#include "look/RackButtonLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class BrevoxaAudioProcessor;

/** Ten drum pads that play the rhythm machine of one slot: a pad pressed
    with the mouse, or its key (W E T Y U above, A S D F G below), starts its
    General MIDI percussion note on the engine's typing keyboard state after
    making this slot the keyboard's target, so the note reaches the machine
    with the next block. C and V step the typing velocity, which the pads
    share with the on-screen keyboards.

    Key notes play through TypedNotes with the pads' key map and end when
    their key is up, or on a focus loss not caused by a click; every note
    still held ends when the component goes. Message thread. */
class DrumPadsComponent : public juce::Component
{
public:
    struct PadDefinition
    {
        const char* name;
        const char* keyLabel;
        int note;
        int keyCode;
    };

    static constexpr std::array<PadDefinition, 10> padDefinitions{ {
        { "RIM", "W", 37, 'W' },
        { "CLV", "E", 75, 'E' },
        { "CH", "T", 42, 'T' },
        { "OH", "Y", 46, 'Y' },
        { "CB", "U", 56, 'U' },
        { "KIK", "A", 36, 'A' },
        { "SN1", "S", 38, 'S' },
        { "SN2", "D", 40, 'D' },
        { "TH", "F", 50, 'F' },
        { "TL", "G", 41, 'G' },
    } };

    /** The note of a key (either case), or -1. */
    static int noteForKey (int keyCode) noexcept;

    /** One pad: down while the mouse or its key holds it. */
    class Pad : public juce::Component
    {
    public:
        Pad (const PadDefinition& definition);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

        /** The mouse holds the pad or lets it go; tells onPadChange when that changes. */
        void press (bool down);
        /** Its key holds the pad or let it go (the note is the key's). */
        void showKeyHeld (bool held);

        const juce::String name, keyLabel;
        const int note;
        /** Lit: held by the mouse or by its key. */
        bool isDown = false;
        std::function<void (int note, bool down)> onPadChange;

    private:
        void updateLit();

        bool mouseHeld = false, keyHeld = false;
    };

    DrumPadsComponent (BrevoxaAudioProcessor& engine,
                       std::shared_ptr<SlotRack::InstrumentPlugin> slot,
                       TypedNotes::KeyStateQuery isKeyDown = juce::KeyPress::isKeyCurrentlyDown);
    /** Ends every note a pad or a key still holds. */
    ~DrumPadsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The velocity captions take the shade that reads on the look's ground. */
    void lookAndFeelChanged() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType cause) override;

    /** A pad's note starts (down) or ends on the typing keyboard state. */
    void hit (int note, bool down);
    /** The typing velocity 0.1 down or up, shown x 127. */
    void stepVelocity (float delta);

    Pad& pad (int index) noexcept { return *pads[(size_t) index]; }
    const juce::Array<int>& getHeldNotes() const noexcept { return typedNotes.getHeldNotes(); }

    juce::TextButton velocityDownButton{ "-" }, velocityUpButton{ "+" };
    juce::Label velocityCaption{ {}, "VELOCITY:" }, velocityValue{ {}, "102" };

private:
    /** The ground the pads sit on in the look in use. */
    static juce::Colour ground();
    void updateVelocityDisplay();
    void showKeyNotes();

    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> instrumentSlot;
    RackButtonLook padLook;
    TypedNotes typedNotes;
    std::array<std::unique_ptr<Pad>, 10> pads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPadsComponent)
};
