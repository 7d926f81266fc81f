#pragma once

#include "engine/EngineNotices.h"

/** Shows the engine's notices as the framework's warning boxes, without waiting
    for the user. */
class AlertEngineNotices : public EngineNotices
{
public:
    /** Message thread. */
    void showNotice (const juce::String& title, const juce::String& text) override;
};
