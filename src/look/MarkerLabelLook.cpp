#include "MarkerLabelLook.h"

void MarkerLabelLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // No name, no tape.
    if (label.isBeingEdited() || label.getText().isEmpty())
        return;

    const auto area = label.getLocalBounds().toFloat().reduced (2.0f, 4.0f);
    g.setColour (juce::Colour (0xffe8dcb0));
    g.fillRect (area);
    g.setColour (juce::Colour (0xff0a0a18));
    g.setFont (juce::Font (juce::jmin (20.0f, area.getHeight() * 0.7f), juce::Font::bold));
    g.drawFittedText (label.getText(), area.toNearestInt().reduced (3, 0),
                      juce::Justification::centred, 1, 0.7f);
}
