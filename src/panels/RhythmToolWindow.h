#pragma once

#include "look/ToolWindow.h"

/** The rhythm machine's sequencer and drum pads windows: a tool window
    with minimise and maximise buttons around one owned content, resizable
    at fixed proportions, opening at the size it last had in this run (each
    side capped at the work area's less 40). Message thread. */
class RhythmToolWindow : public ToolWindow
{
public:
    /** Shows `content` at `rememberedSize`, which the window keeps up to date. */
    RhythmToolWindow (const juce::String& title, juce::Component* content,
                      juce::Point<int>& rememberedSize, double aspect);

    void resized() override;

private:
    juce::Point<int>& rememberedSize;
};
