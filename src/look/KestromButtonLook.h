#pragma once

#include "LearnFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Moulded push keys for the panels' and the machine's text buttons, in the
    button's own colour, pressed in while down or on; a white frame while MIDI
    learn is armed for the key (as its learn frame's state says). Under the
    flat default look the flat look draws them. Message thread. */
class KestromButtonLook : public juce::LookAndFeel_V4
{
public:
    KestromButtonLook() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    /** The plain beige key with black captions, drawn by `look`: the tool
        windows' and panels' buttons. */
    static void dressAsKey (juce::TextButton& button, KestromButtonLook& look);

    static constexpr juce::uint32 keyColour = 0xffd0c0b0, keyOnColour = 0xffb0a090;

    /** Whether the application's default look is the flat one. */
    static bool defaultLookIsFlat();

    /** The white MIDI-learn frame of the hardware keys, when `frame` says
        `control` is being learned. */
    static void drawWhiteLearnFrame (juce::Graphics&, const juce::Component& control,
                                     const LearnFrame& frame);

    /** Which keys are framed as being learned: none until the editor gives
        its state. */
    LearnFrame learnFrame;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestromButtonLook)
};
