#pragma once

#include <juce_graphics/juce_graphics.h>

/** The X server's own picture of a screen area (XGetImage on the root
    window): what a plug-in draws into its embedded window, which a component
    snapshot never sees. A null image when the display cannot be read.
    Message thread. */
juce::Image captureScreenArea (juce::Rectangle<int> area);
