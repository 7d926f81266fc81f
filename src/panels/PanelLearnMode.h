#pragma once

#include "engine/SlotRack.h"
#include "look/MidiGlassPane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BrevoxaAudioProcessor;

/** MIDI learn on an instrument panel, the same on every one: while its
    "MIDI LEARN" button is on, a glass pane over the panel takes the clicks,
    and a click picks the control under it (one with a component ID) as the
    engine's learn target "INST_<type>_<ID>", highlighted until a MIDI
    message binds it. Learning armed elsewhere switches the button on
    without the pane; switching it off here cancels the learning.

    The panel makes one, and calls layOut from resized, paintOverChildren
    from its own and poll from its timer. Message thread. */
class PanelLearnMode
{
public:
    /** Adds the pane (hidden) and the button to `panel`, both kept on top. */
    PanelLearnMode (juce::Component& panel, BrevoxaAudioProcessor& engine,
                    std::shared_ptr<SlotRack::InstrumentPlugin> slot);
    ~PanelLearnMode();

    /** The pane over the whole panel. */
    void layOut();
    /** The target's highlight while learning is armed. */
    void paintOverChildren (juce::Graphics& g);
    /** Follows the engine's learn state: the button on while armed, the
        highlight gone once a message bound the target. */
    void poll();
    /** The pane's click: picks the control under the mouse. */
    void learnControlAt (const juce::MouseEvent& event);

    /** The engine's learn target for a control of an instrument type. */
    static juce::String targetId (int instrumentType, const juce::String& controlId);

    juce::Component* getLearnTarget() const noexcept { return learnTarget.getComponent(); }
    bool isLearnShown() const noexcept { return learnShown; }

    MidiGlassPane glassPane;
    juce::TextButton midiLearnButton{ "MIDI LEARN" };

private:
    void buttonClicked();
    void clearTarget();

    juce::Component& panel;
    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    juce::Component::SafePointer<juce::Component> learnTarget;
    bool learnShown = false;
};
