#pragma once

#include "LearnFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The tape-format button as a small backlit display: a bevelled window in
    the button's colour with an amber readout behind glass; a white frame while
    MIDI learn is armed for it (as its learn frame's state says). Under the
    flat default look the flat look draws it. Message thread. */
class FormatDisplayLook : public juce::LookAndFeel_V4
{
public:
    FormatDisplayLook() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    /** Whether the display is framed as being learned: never until the
        editor gives its state. */
    LearnFrame learnFrame;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatDisplayLook)
};
