#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Review pictures of the GUI tests: PNG files in the build's screenshots/
    folder. Message thread. */
namespace Screenshots
{
juce::File folder();

/** Writes `image` as <name>.png; false when it cannot be written. */
bool save (const juce::Image& image, const juce::String& name);
} // namespace Screenshots
