#include "InstrumentPanelLook.h"

PanelKnobs::PanelLook applyInstrumentPanelLook (juce::Component& panel,
                                                juce::LookAndFeel& vintageLook,
                                                const juce::OwnedArray<juce::Label>& labels,
                                                std::initializer_list<juce::Button*> headerButtons,
                                                bool& busy)
{
    const auto look = PanelKnobs::PanelLook::current();

    if (busy)
        return look;

    const juce::ScopedValueSetter<bool> guard (busy, true);
    auto* wanted = look.flat ? &juce::LookAndFeel::getDefaultLookAndFeel() : &vintageLook;

    if (&panel.getLookAndFeel() != wanted)
        panel.setLookAndFeel (wanted);

    PanelKnobs::applyLook (panel, labels, look);
    const auto headerText = PanelKnobs::headerButtonTextColour (look);

    for (auto* button : headerButtons)
    {
        button->setColour (juce::TextButton::textColourOffId, headerText);
        button->setColour (juce::TextButton::textColourOnId, headerText);
    }

    return look;
}
