#include "BrevoxaAudioProcessor.h"

void BrevoxaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
    processedBlocks.fetch_add (1, std::memory_order_relaxed);
}
