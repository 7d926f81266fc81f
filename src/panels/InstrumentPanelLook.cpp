/*
 * Dresses a panel in the flat or the vintage look and then recolours its captions and header
 * buttons to match. The look is set before the colours, and a flag owned by the caller spans the
 * whole run.
 */
#include "InstrumentPanelLook.h"

#include "look/ColourContrast.h"

PanelKnobs::PanelLook applyInstrumentPanelLook (juce::Component& panel,
                                                juce::LookAndFeel& vintageLook,
                                                const juce::OwnedArray<juce::Label>& labels,
                                                std::initializer_list<juce::Button*> headerButtons,
                                                bool& busy)
{
    const auto look = PanelKnobs::PanelLook::current();

    // Reached when setLookAndFeel below calls back into the panel: the inner call only reports the
    // look, and the outer one finishes the colouring.
    if (busy)
        return look;

    const juce::ScopedValueSetter<bool> guard (busy, true);
    auto* wanted = look.flat ? &juce::LookAndFeel::getDefaultLookAndFeel() : &vintageLook;

    // Setting the look again would send another round of change calls through the children for
    // nothing.
    if (&panel.getLookAndFeel() != wanted)
        panel.setLookAndFeel (wanted);

    PanelKnobs::applyLook (panel, labels, look);
    const auto headerText = PanelKnobs::headerButtonTextColour (look);

    for (auto* button : headerButtons)
    {
        // The vintage keys' black, white on a key with a dark face of its
        // own (the slide panel's KBD), where black vanished.
        const auto text =
            look.flat
                ? headerText
                : ColourContrast::readableOn (button->findColour (juce::TextButton::buttonColourId),
                                              headerText, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOffId, text);
        button->setColour (juce::TextButton::textColourOnId, text);
    }

    return look;
}
