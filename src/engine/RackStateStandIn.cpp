#include "BrevoxaAudioProcessor.h"

// Stands in for the rack's own writer and reader until they land: the reel
// format keeps its "RACK_STATE" element, empty, and a read changes nothing.

std::unique_ptr<juce::XmlElement> BrevoxaAudioProcessor::writeRackState()
{
    return std::make_unique<juce::XmlElement> ("RACK_STATE");
}

void BrevoxaAudioProcessor::readRackState (const juce::XmlElement&) {}
