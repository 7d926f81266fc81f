#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The answer to whether MIDI learn is armed for a control, which the looks
    frame. The editor gives it from its engine, so that no look reaches the
    engine; a look that has none frames nothing. Message thread. */
class LearnState
{
public:
    virtual ~LearnState() = default;

    /** True while MIDI learn is armed for `control`: its component ID is the
        learn target and it is one of the answering editor's controls. */
    virtual bool isBeingLearned (const juce::Component& control) const = 0;
};
