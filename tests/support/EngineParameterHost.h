#pragma once

#include "engine/BrevoxaAudioProcessor.h"
#include "support/QuietProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A processor that carries only the engine's parameter tree (the engine's own
    layout and state type), for code that reads or writes a reel's settings
    without the cost of a whole engine: no buses, no tape, no rack.
    Message thread (the tree is a timer). */
class EngineParameterHost final : public QuietProcessor<juce::AudioProcessor>
{
public:
    EngineParameterHost()
        : parameters (*this, nullptr, "PARAMETERS", BrevoxaAudioProcessor::createParameterLayout())
    {
    }

    const juce::String getName() const override { return "Engine parameters"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    bool acceptsMidi() const override { return false; }

    juce::AudioProcessorValueTreeState parameters;
};
