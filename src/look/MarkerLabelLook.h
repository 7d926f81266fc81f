#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The console's scribble strip: the label's text written in marker ink on
    the strip's masking tape, with a bleed round the strokes; a plain boxed
    caption under the flat default look. Message thread. */
class MarkerLabelLook : public juce::LookAndFeel_V4
{
public:
    MarkerLabelLook();

    juce::Font getLabelFont (juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    // Made once: the ink's grain for the look's lifetime.
    juce::Image inkTexture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerLabelLook)
};
