/*
 * Drives a whole audio engine in tests the way a plug-in host would. An engine is made first, then
 * prepare stores the device shape and passes it on; run takes its channel counts and block length
 * from that stored shape. It cuts the test's signal into blocks and sends each through
 * processBlock, which fails the test if the callback touches the heap. Apart from createEngine and
 * destroyEngine, the methods use the engine without checking that there is one.
 */
#include "EngineFixture.h"

void EngineFixture::createEngine()
{
    destroyEngine();
    // No first-run content and no update check: tests that want them say so.
    engine = std::make_unique<BrevoxaAudioProcessor> (folders, EngineStartup{});
}

void EngineFixture::destroyEngine()
{
    // Without an engine this does nothing, so createEngine can call it the first time too.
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

void EngineFixture::prepareTracks (int count, double seconds, DeviceShape newShape)
{
    engine->createTapeTracks (count);

    // Sized from newShape because the shape member still holds the previous device until prepare
    // runs below.
    for (int t = 0; t < count; ++t)
        engine->getTapeTrack (t)->prepare (newShape.sampleRate, seconds);

    prepare (newShape);
}

void EngineFixture::makeShortReel (int count)
{
    setParameter (*engine, "TAPE_LENGTH", 0.0f);
    engine->createTapeTracks (count);
}

juce::RangedAudioParameter& EngineFixture::parameter (const juce::String& id)
{
    auto* p = engine->parameters.getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

void EngineFixture::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Counts this thread only; heap use on the engine's other threads passes unnoticed.
    AllocationGuard guard;
    engine->processBlock (buffer, midi);
    EXPECT_EQ (guard.count(), 0u) << "the audio callback allocated";
}

juce::AudioBuffer<float> EngineFixture::run (int numSamples,
                                             const std::function<float (int, int)>& input)
{
    // Input and output share one buffer, so it takes the wider side: 2 inputs and 8 outputs give 8
    // channels.
    const auto channels = juce::jmax (shape.inputs, shape.outputs);
    juce::AudioBuffer<float> output (shape.outputs, numSamples);
    juce::AudioBuffer<float> block (channels, shape.blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    for (int start = 0; start < numSamples; start += shape.blockSize)
    {
        // The last block may be short: 1000 samples at 512 run as 512 and 488.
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

juce::AudioBuffer<float> EngineFixture::settle (float input0, float input1)
{
    const auto steady = [=] (int ch, int) { return ch == 0 ? input0 : input1; };
    // This output, still fading, is thrown away.
    run (fadeSamples(), steady);
    return run (shape.blockSize, steady);
}

void EngineFixture::runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void setParameter (BrevoxaAudioProcessor& engine, const juce::String& id, float plainValue)
{
    auto* parameter = engine.parameters.getParameter (id);
    // A failed assertion leaves this function only; the calling test carries on.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
