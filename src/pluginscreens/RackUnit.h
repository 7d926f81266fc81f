#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The front of one unit of the studio rack: under the flat look a rounded
    panel in the theme's colours, otherwise a dark brushed plate with rack
    ears and four screws. Loaded slots and free places draw the same front.
    Message thread. */
class RackUnit : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    /** Whether the flat look is the application's default and its theme is dark. */
    static bool isFlatLook();
    static bool isDarkTheme();

    /** The vintage plate of a unit of this size, drawn once and kept in the image cache. */
    static juce::Image vintageFront (int width, int height);
};
