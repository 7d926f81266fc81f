#pragma once

#include "RackUnit.h"
#include "look/RackButtonLook.h"

#include <functional>

/** A free place of the studio rack: the rack front with one key ("+ Load
    Instrument", "Load Aux 1" ...) that runs the action it was made with. The
    free places share one RackButtonLook. Message thread. */
class EmptyRackSlot : public RackUnit
{
public:
    EmptyRackSlot (const juce::String& buttonText, std::function<void()> onClick);
    ~EmptyRackSlot() override;

    void resized() override;

    juce::TextButton button;

private:
    juce::SharedResourcePointer<RackButtonLook> look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyRackSlot)
};
