#include "EngineFixture.h"

void EngineFixture::createEngine()
{
    destroyEngine();
    // No first-run content and no update check: tests that want them say so.
    engine = std::make_unique<BrevoxaAudioProcessor> (folders, EngineStartup{});
}

void EngineFixture::destroyEngine()
{
    if (engine != nullptr)
        engine->releaseResources();

    engine.reset();
}

juce::File EngineFixture::makeUnsavedReel (const juce::String& name)
{
    engine->setCurrentReelName (name);
    engine->getTapeTrack (0)->setDirty (true);
    const auto recovery = folders.library.getChildFile (name).getChildFile ("Recovery");
    recovery.createDirectory();
    recovery.getChildFile ("settings.xml").replaceWithText ("<REEL/>");
    return recovery;
}

void EngineFixture::prepare (DeviceShape newShape)
{
    shape = newShape;
    engine->setPlayConfigDetails (shape.inputs, shape.outputs, shape.sampleRate, shape.blockSize);
    engine->prepareToPlay (shape.sampleRate, shape.blockSize);
}

void EngineFixture::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    AllocationGuard guard;
    engine->processBlock (buffer, midi);
    EXPECT_EQ (guard.count(), 0u) << "the audio callback allocated";
}

juce::AudioBuffer<float> EngineFixture::run (int numSamples,
                                             const std::function<float (int, int)>& input)
{
    const auto channels = juce::jmax (shape.inputs, shape.outputs);
    juce::AudioBuffer<float> output (shape.outputs, numSamples);
    juce::AudioBuffer<float> block (channels, shape.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    for (int start = 0; start < numSamples; start += shape.blockSize)
    {
        const auto length = juce::jmin (shape.blockSize, numSamples - start);
        block.setSize (channels, length, false, false, true);
        block.clear();

        if (input)
            for (int ch = 0; ch < shape.inputs; ++ch)
                for (int i = 0; i < length; ++i)
                    block.setSample (ch, i, input (ch, start + i));

        midi.clear();
        processBlock (block, midi);

        for (int ch = 0; ch < shape.outputs; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }

    return output;
}

void EngineFixture::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void setParameter (BrevoxaAudioProcessor& engine, const juce::String& id, float plainValue)
{
    auto* parameter = engine.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
