/*
 * Passes the question to the learn state, if one is set.
 */
#include "LearnFrame.h"

bool LearnFrame::isBeingLearned (const juce::Component& control) const
{
    return state != nullptr && state->isBeingLearned (control);
}
