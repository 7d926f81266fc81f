#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The LCD-style display buttons of the instrument panels (the preset
    button, the rhythm machine's sample buttons): a dark face, a faint wash
    while held down, and glowing monospaced text in the button's text
    colour that does not move. The same under both looks. Message thread. */
class RhythmLCDLook : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};
