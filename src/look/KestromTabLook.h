#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings panel's tabs as cut card tabs: the front tab light with black
    text, the others dark with grey text, whatever the mouse does. Message
    thread. */
class KestromTabLook : public juce::LookAndFeel_V4
{
public:
    KestromTabLook() = default;

    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver,
                        bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool,
                             bool) override
    {
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestromTabLook)
};
