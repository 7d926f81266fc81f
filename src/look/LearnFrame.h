#pragma once

#include "LearnState.h"

/** A look's hold on the learn state: whether to frame a control it draws.
    Without a state (a tool window's look, a look on its own) it frames
    nothing. Message thread. */
class LearnFrame
{
public:
    /** Where the answers come from; nullptr for none. The state must outlive
        the look or be replaced first. */
    void setState (const LearnState* newState) noexcept { state = newState; }

    bool isBeingLearned (const juce::Component& control) const;

private:
    const LearnState* state = nullptr;
};
