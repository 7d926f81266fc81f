#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The hardware push buttons of the machine's text buttons: a raised plastic
    cap in the button's own colour, pressed in while down or lit. The lamp and
    texture details come later. Message thread. */
class KestromButtonLook : public juce::LookAndFeel_V4
{
public:
    KestromButtonLook() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestromButtonLook)
};
