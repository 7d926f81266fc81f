#include "LearnFrame.h"

#include "engine/BrevoxaAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace LearnFrame
{
bool isBeingLearned (const juce::Component& control)
{
    const auto* editor = control.findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (editor == nullptr)
        return false;

    // A hosted plug-in's editor has a processor of its own: never ours.
    const auto* engine = dynamic_cast<const BrevoxaAudioProcessor*> (editor->getAudioProcessor());

    return engine != nullptr && engine->isMidiLearnActive()
           && engine->getMidiLearnTarget() == control.getComponentID()
           && control.getComponentID().isNotEmpty();
}
} // namespace LearnFrame
