/*
 * Draws the caption itself under either look, on up to two lines, and leaves the key's background
 * to RackButtonLook.
 */
#include "RhythmButtonLook.h"

#include "MachineFonts.h"
#include "TextSizes.h"

void RhythmButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const auto on = button.getToggleState();
    g.setFont (MachineFonts::caption (TextSizes::leastHeight));
    // Held and toggled on count alike for contrast and position, but only the toggle selects the
    // "on" colour.
    g.setColour (readableText (button,
                               button.findColour (on ? juce::TextButton::textColourOnId
                                                     : juce::TextButton::textColourOffId),
                               down || on));
    g.drawFittedText (button.getButtonText(), textArea (button.getLocalBounds(), down || on),
                      juce::Justification::centred, 2);
}
