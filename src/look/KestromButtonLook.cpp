#include "KestromButtonLook.h"

#include "MachineFonts.h"

void KestromButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool highlighted,
                                              bool down)
{
    const auto area = button.getLocalBounds().toFloat().reduced (1.0f);
    const auto pressed = down || button.getToggleState();
    auto cap = button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId)
                                       : background;

    if (highlighted && ! down)
        cap = cap.brighter (0.06f);

    g.setColour (juce::Colour (0xff1a1a1a));
    g.fillRoundedRectangle (area, 3.0f);

    const auto face = area.reduced (1.5f).translated (0.0f, pressed ? 1.0f : 0.0f);
    juce::ColourGradient fill (cap.brighter (pressed ? 0.0f : 0.15f), face.getX(), face.getY(),
                               cap.darker (pressed ? 0.1f : 0.2f), face.getX(), face.getBottom(),
                               false);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (face, 2.5f);
}

void KestromButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    g.setFont (MachineFonts::caption (juce::jmin (13.0f, (float) button.getHeight() * 0.5f)));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (3, 1),
                      juce::Justification::centred, 2, 0.8f);
}
