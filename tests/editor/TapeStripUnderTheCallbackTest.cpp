#include "editor/TapeStripComponent.h"
#include "support/EngineFixture.h"

#include <thread>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace TapeStripRaceTests
{

namespace
{
constexpr double rate = 48000.0;
constexpr int width = 600, height = 80;
} // namespace

class TapeStripUnderTheCallback : public EngineFixture
{
};

// The callback runs on a thread of its own, recording with the loop on, so that
// every pass writes the same stretch of tape again, while this (the message)
// thread draws the strip over that stretch and runs its timer. The thread
// sanitizer's tree, which has no screens, runs the strip's peak cache the same
// way (WaveformUnderTheCallback).
TEST_F (TapeStripUnderTheCallback, DrawsALoopRecordingWhileTheCallbackWritesIt)
{
    engine->createTapeTracks (1);
    engine->getTapeTrack (0)->prepare (rate, 20.0);

    for (auto [id, value] : { std::pair{ "DISABLE_SFX", 1.0f }, std::pair{ "SHOW_WAVE", 1.0f } })
        setParameter (*engine, id, value);

    prepare();
    engine->getTapeTrack (0)->setArmed (true);
    engine->setLoopPoints (1.0, 1.5, true);
    engine->getTapeTrack (0)->setPositionSeconds (1.0);
    engine->setWaveformTrack (0);

    TapeStripComponent strip (*engine);
    strip.setSize (width, height);
    strip.setViewRange (2.0, 1.25);

    engine->recordButtonPressed();
    engine->setTransportState (BrevoxaAudioProcessor::playing);

    // Two seconds of a loud tone: four passes over the loop once the reels run.
    constexpr int blocks = (int) (2.0 * rate) / 256;
    std::atomic<int> blocksDone{ 0 };

    std::thread callback (
        [this, &blocksDone]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < 256; ++i)
                {
                    const auto x = 0.8f * std::sin (0.05f * (float) (b * 256 + i));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }

                midi.clear();
                engine->processBlock (buffer, midi);
                blocksDone.store (b + 1);
            }
        });

    juce::Image image (juce::Image::ARGB, width, height, true);
    int paints = 0;

    while (blocksDone.load() < blocks || paints < 20)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        strip.paintEntireComponent (g, true);
        strip.runTimerTick();
        ++paints;
    }

    callback.join();
    engine->setTransportState (BrevoxaAudioProcessor::stopped);

    // The loop holds the tone now, and the strip draws it there: the middle
    // row is lit under the loop (1.0 to 1.5 s) and dark well beside it.
    const auto& tape = engine->getTapeTrack (0)->getTapeBuffer();
    EXPECT_GT (tape.getMagnitude (0, (int) (1.05 * rate), (int) (0.4 * rate)), 0.1f);

    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        strip.paintEntireComponent (g, true);
    }

    const auto litAt = [&image, &strip] (double seconds)
    {
        const auto x =
            (int) ((seconds - strip.getViewStartSeconds()) / strip.getViewSpanSeconds() * width);
        return image.getPixelAt (x, height / 2).getAlpha() > 0x40;
    };
    EXPECT_TRUE (litAt (1.1));
    EXPECT_TRUE (litAt (1.4));
    EXPECT_FALSE (litAt (0.5));
    EXPECT_FALSE (litAt (2.0));
}
} // namespace TapeStripRaceTests
