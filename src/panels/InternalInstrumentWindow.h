#pragma once

#include "InstrumentScalingWrapper.h"
#include "engine/SlotRack.h"
#include "look/ToolWindow.h"

#include <array>
#include <memory>

class BrevoxaAudioProcessor;

/** The floating window of a built-in instrument: the panel of the slot's
    type at its design size in an InstrumentScalingWrapper, resizable at the
    design's proportions between half and twice its width (within the work
    area). Showing or hiding a panel's on-screen keyboard refits the window:
    the width stays, the height follows.

    It holds the slot's shared pointer, so a slot taken out of the rack is
    never freed under the panel; the window sees at its next tick that the
    slot left the engine's list and closes. Message thread. */
class InternalInstrumentWindow : public ToolWindow, private juce::Timer
{
public:
    InternalInstrumentWindow (BrevoxaAudioProcessor& engine,
                              std::shared_ptr<SlotRack::InstrumentPlugin> slot);
    ~InternalInstrumentWindow() override;

    /** The slot shown; the rack finds a slot's open window by it. */
    const std::shared_ptr<SlotRack::InstrumentPlugin> instrumentSlot;

    /** Refits to a base design size (the keyboard's height added while shown). */
    void refitToPanel (int designWidth, int designHeight);

    void resized() override;

    InstrumentScalingWrapper& getWrapper() noexcept { return *wrapper; }

    /** One tick of the slot check. */
    void runSlotCheck() { timerCallback(); }

    /** Whether the keyboard panels show their on-screen keyboard; one switch
        for all, for the run. */
    static bool instrumentKeyboardShown;
    /** The width (over 200) the next window of a type opens with, by type. */
    static std::array<int, 6> lastInstrumentWindowWidth;

private:
    void timerCallback() override;
    int slotType() const noexcept;
    void applySizes (int minW, int minH, int maxW, int maxH, double aspect);

    BrevoxaAudioProcessor& engine;
    InstrumentScalingWrapper* wrapper = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalInstrumentWindow)
};
