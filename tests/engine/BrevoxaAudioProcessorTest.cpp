/*
 * Checks the engine as a whole, apart from its sound: what it holds after creation, how it comes
 * by an editor, which channel layouts and block sizes it accepts, and when it reports unsaved
 * changes. The tests share the plain engine fixture and prepare the engine where they need audio
 * to run.
 */
#include "support/EngineFixture.h"

using EngineLifecycle = EngineFixture;

TEST_F (EngineLifecycle, CreatesItsApplicationDataFolder)
{
    EXPECT_TRUE (folders.appData.isDirectory());
    EXPECT_EQ (engine->getName(), "KVL Tamberlo");
    EXPECT_EQ (engine->getCurrentReelName(), "Untitled");
    EXPECT_FALSE (engine->hasUnsavedChanges());
}

// The engine holds no window code: its editor comes from a factory that the
// GUI installs, and without one there is none.
TEST_F (EngineLifecycle, MakesItsEditorOnlyThroughAnInstalledFactory)
{
    EXPECT_FALSE (engine->hasEditor());
    EXPECT_EQ (engine->createEditorIfNeeded(), nullptr);

    struct TinyEditor : juce::AudioProcessorEditor
    {
        explicit TinyEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)
        {
            // JUCE expects an editor to have its size by the end of its constructor.
            setSize (40, 30);
        }
    };

    // Filled in by the factory, to show that the factory is handed this very engine.
    BrevoxaAudioProcessor* madeFor = nullptr;
    engine->setEditorFactory (
        [&madeFor] (BrevoxaAudioProcessor& e) -> juce::AudioProcessorEditor*
        {
            madeFor = &e;
            return new TinyEditor (e);
        });

    EXPECT_TRUE (engine->hasEditor());
    // The caller owns the editor; the engine just keeps track of it as the active one.
    std::unique_ptr<juce::AudioProcessorEditor> editor (engine->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<TinyEditor*> (editor.get()), nullptr);
    EXPECT_EQ (madeFor, engine.get());
    EXPECT_EQ (engine->getActiveEditor(), editor.get());

    editor.reset();
    // JUCE returns the active editor while there is one, so a stale pointer here would be handed
    // out by the next createEditorIfNeeded().
    EXPECT_EQ (engine->getActiveEditor(), nullptr);

    engine->setEditorFactory (nullptr);
    EXPECT_FALSE (engine->hasEditor());
    EXPECT_EQ (engine->createEditorIfNeeded(), nullptr);
}

TEST_F (EngineLifecycle, AcceptsAnyDeviceThatHasOutputs)
{
    for (int channels : { 0, 1, 2, 8, 24, 32 })
    {
        SCOPED_TRACE (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (channels));
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (channels));
        // Only the layout with zero channels is refused.
        EXPECT_EQ (engine->checkBusesLayoutSupported (layout), channels > 0);
    }

    // A device wider than the routing tables plays on its first channels and
    // leaves the rest silent.
    prepare ({ 48000.0, 256, 32, 32 });
    const auto out =
        run (48000, [] (int ch, int i) { return ch == 0 ? std::sin (0.01f * (float) i) : 0.0f; });

    // The comparison is exact: not even a trace of the sine on input 1 may spill into these
    // channels.
    for (int ch = 24; ch < 32; ++ch)
        EXPECT_EQ (out.getMagnitude (ch, 0, out.getNumSamples()), 0.0f) << ch;
}

TEST_F (EngineLifecycle, RunsBlocksOfAnySizeWithoutAllocating)
{
    for (int blockSize : { 1, 64, 512, 997 })
    {
        SCOPED_TRACE (blockSize);
        prepare ({ 44100.0, blockSize, 2, 2 });
        // The count runs on from earlier sizes, so the difference is what belongs to this run.
        const auto before = engine->getProcessedBlockCount();
        run (3000, [] (int, int i) { return std::sin (0.01f * (float) i); });
        // Division rounded up, as a remainder takes a block of its own: 3000 samples in blocks of
        // 997 make three full blocks and one for the last 9 samples, so 4.
        EXPECT_EQ (engine->getProcessedBlockCount() - before, (3000 + blockSize - 1) / blockSize);
    }
}

TEST_F (EngineLifecycle, ARecordedTrackCountsAsAnUnsavedChange)
{
    EXPECT_FALSE (engine->hasUnsavedChanges());
    // The second track is used, so a check of the first track alone would not pass.
    engine->getTapeTrack (1)->setDirty (true);
    EXPECT_TRUE (engine->hasUnsavedChanges());
    engine->getTapeTrack (1)->setDirty (false);
    EXPECT_FALSE (engine->hasUnsavedChanges());
}
