/*
 * Paints the name centred on a dark fill; the constructor sets the size that paint later reads
 * through getLocalBounds.
 */
#include "BlankMachineEditor.h"

#include "engine/BrevoxaAudioProcessor.h"

BlankMachineEditor::BlankMachineEditor (BrevoxaAudioProcessor& engine)
    : juce::AudioProcessorEditor (engine)
{
    setSize (1360, 906);
}

void BlankMachineEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colours::lightgrey);
    g.setFont (28.0f);
    g.drawFittedText ("KVL Tamberlo", getLocalBounds(), juce::Justification::centred, 1);
}
