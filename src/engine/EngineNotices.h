#pragma once

#include <juce_core/juce_core.h>

/** Where the engine's notices go. The engine is GUI-free: the application shows
    them as warning boxes, tests record them. */
class EngineNotices
{
public:
    virtual ~EngineNotices() = default;

    /** Shows a warning with one button, without waiting for the user.
        Message thread. */
    virtual void showNotice (const juce::String& title, const juce::String& text) = 0;
};
