#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether the engine's MIDI learn is armed for a control, as the looks frame
    it. The engine is the processor of the nearest enclosing audio processor
    editor; a control outside one is never being learned. Message thread. */
namespace LearnFrame
{
bool isBeingLearned (const juce::Component& control);
} // namespace LearnFrame
