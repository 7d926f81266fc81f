#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scribble-strip look: a track name written in marker on a strip of
    masking tape. A stand-in until the hardware looks land: plain tape and ink.
    Message thread. */
class MarkerLabelLook : public juce::LookAndFeel_V4
{
public:
    MarkerLabelLook() = default;

    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerLabelLook)
};
