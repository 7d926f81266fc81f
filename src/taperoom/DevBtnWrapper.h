#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The new-reel dialog's device line: one button (300 by 30) showing the
    audio device and its rate; a click leads to the audio settings. Message
    thread. */
class DevBtnWrapper : public juce::Component
{
public:
    DevBtnWrapper (const juce::String& deviceText, std::function<void()> onClick)
    {
        button.setButtonText (deviceText);
        button.setTooltip ("Click to change audio device or sample rate.");
        // Not an accent colour: the tape room's look draws a dark flat button.
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3e3e3e));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.onClick = std::move (onClick);
        addAndMakeVisible (button);
        setSize (300, 30);
    }

    void resized() override { button.setBounds (getLocalBounds()); }

    juce::TextButton& getButton() noexcept { return button; }

private:
    juce::TextButton button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevBtnWrapper)
};
