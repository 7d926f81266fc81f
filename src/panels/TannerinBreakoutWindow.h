#pragma once

#include "TannerinBreakoutComponent.h"
#include "look/ToolWindow.h"

#include <optional>

/** "Veloura Performance Keyboard": the slide instrument's performance window,
    opened from its panel's KBD, at most one per panel. It opens centred,
    300 high and as wide as the work area allows up to 1400, resizable. The
    panel keeps a SafePointer to it and deletes it when the panel goes.
    Message thread. */
class TannerinBreakoutWindow : public ToolWindow
{
public:
    TannerinBreakoutWindow (BrevoxaAudioProcessor& engine,
                            std::shared_ptr<SlotRack::InstrumentPlugin> slot,
                            juce::Button* panelTouchButton);

    static constexpr int openingHeight = 300;
    static constexpr int widestOpening = 1400;

    /** min(1400, work area width - 40); 1400 without a display. */
    static int openingWidth (std::optional<juce::Rectangle<int>> userArea) noexcept;

    TannerinBreakoutComponent& getContent() noexcept { return *content; }

private:
    TannerinBreakoutComponent* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TannerinBreakoutWindow)
};
