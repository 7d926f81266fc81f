#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What an instrument window needs of the panel it holds: a component laid
    out for its fixed design size, and for the panels with an on-screen
    keyboard the call after the keyboard came or went, on which the window
    refits itself. Message thread. */
class InstrumentPanel : public juce::Component
{
public:
    /** Called after the panel made or deleted its on-screen keyboard. */
    std::function<void()> onKeyboardToggled;
};
