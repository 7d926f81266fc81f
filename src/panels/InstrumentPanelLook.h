#pragma once

#include "PanelKnobs.h"

#include <initializer_list>

/** What the synthesizer, slide and stage keyboard panels do when the look
    changes: take the application's default look while it is the flat one,
    else their own vintage look, then colour their captions, knob boxes,
    choice boxes and the header's rack buttons (MIDI LEARN, KBD) for it. A panel calls it from
    lookAndFeelChanged, which setLookAndFeel calls again: `busy` guards
    that. Returns the look now worn. Message thread. */
PanelKnobs::PanelLook applyInstrumentPanelLook (juce::Component& panel,
                                                juce::LookAndFeel& vintageLook,
                                                const juce::OwnedArray<juce::Label>& labels,
                                                std::initializer_list<juce::Button*> headerButtons,
                                                bool& busy);
