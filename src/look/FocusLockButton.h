#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The focus lock of the keyboards: a padlock drawn as shapes, shut while the
    button is on. Message thread. */
class FocusLockButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
