#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BrevoxaAudioProcessor;

/** The engine's editor until the machine's own face exists: the name on a dark
    panel, at the machine's size. The application installs its factory in the
    engine. Message thread. */
class BlankMachineEditor : public juce::AudioProcessorEditor
{
public:
    explicit BlankMachineEditor (BrevoxaAudioProcessor& engine);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlankMachineEditor)
};
