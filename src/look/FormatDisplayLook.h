#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The tape-format display of the machine: a dark window with its caption in
    the button's text colour as on a lit display. Message thread. */
class FormatDisplayLook : public juce::LookAndFeel_V4
{
public:
    FormatDisplayLook() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatDisplayLook)
};
