#pragma once

#include "RackButtonLook.h"

/** The rhythm machine's pattern, step and command keys: the rack key with
    captions of the least text height, on two lines where one is too narrow.
    Message thread. */
class RhythmButtonLook : public RackButtonLook
{
public:
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};
