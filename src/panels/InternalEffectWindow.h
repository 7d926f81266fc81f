#pragma once

#include "BuiltInEffectEditor.h"
#include "look/ToolWindow.h"

/** The floating window of a built-in effect: its panel, scaled to any size
    between 500 x 252 and 1920 x 971 at the chassis picture's proportions.

    It holds its insert slot's shared pointer, so a slot taken out of the
    rack (a reel load, a rack restore) is never freed under the panel; the
    window sees at its next tick that the slot left the engine's lists and
    closes. An aux return's window has no slot. Message thread. */
class InternalEffectWindow : public ToolWindow, private juce::Timer
{
public:
    /** Opens the window for `insertSlot` (its own built-in type), or for an
        aux return's built-in effect of `type` when the slot is null. */
    InternalEffectWindow (BrevoxaAudioProcessor& engine, int type,
                          std::shared_ptr<SlotRack::InsertPlugin> insertSlot);
    ~InternalEffectWindow() override;

    /** The insert shown; null for an aux return. */
    const std::shared_ptr<SlotRack::InsertPlugin> insertSlot;
    /** 0 for an insert; the rack sets 1 or 2 for an aux return's window. */
    int auxReturn = 0;

    BuiltInEffectEditor& getEditor() noexcept { return *editor; }

    /** One tick of the slot check. */
    void runSlotCheck() { timerCallback(); }

    /** Whether one of the engine's insert lists holds `slot`. */
    static bool isInsertListed (BrevoxaAudioProcessor& engine, const SlotRack::InsertPlugin* slot);

private:
    void timerCallback() override;

    BrevoxaAudioProcessor& engine;
    BuiltInEffectEditor* editor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalEffectWindow)
};
