/*
 * Runs the engine against a fake audio device to check channel mapping, reported and measured
 * latency, re-preparation at another sample rate, and live bouncing to disk. openDevice registers
 * the fake type, opens it with chosen active channels, hands the manager to the engine and only
 * then prepares the engine with matching channel counts. No audio callback ever fires, so run
 * pushes the blocks and the tests inspect the output, the console's maps or the parameters.
 * Results of a latency measurement also need the message loop to turn before they can be read.
 */
#include "support/EngineFixture.h"

namespace
{
// The tape path carries a DC offset of about 1e-15 that keeps its filters out
// of denormals: far below anything audible, but not exactly zero.
constexpr float inaudible = 1.0e-9f;

/** A device that opens whatever channels it is asked for and never calls back:
    the tests drive the engine themselves. */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (int latencyIn, int latencyOut)
        : juce::AudioIODevice ("Fake", "Fake"), inLatency (latencyIn), outLatency (latencyOut)
    {
    }

    // Eight outputs and four inputs leave room for gaps between the active channels, which the
    // mapping tests depend on.
    juce::StringArray getOutputChannelNames() override { return names (8); }
    juce::StringArray getInputChannelNames() override { return names (4); }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    // Keeps the requested channel sets so that the getters report them back unchanged. The empty
    // string returned is JUCE's sign of success.
    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate,
                       int) override
    {
        inputs = ins;
        outputs = outs;
        sampleRate = rate;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped on purpose: audio reaches the engine only when a test calls run.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return outLatency; }
    int getInputLatencyInSamples() override { return inLatency; }

private:
    static juce::StringArray names (int count)
    {
        juce::StringArray result;

        for (int i = 1; i <= count; ++i)
            result.add ("Channel " + juce::String (i));

        return result;
    }

    int inLatency, outLatency;
    juce::BigInteger inputs, outputs;
    double sampleRate = 48000.0;
    bool opened = false, playing = false;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (int latencyIn, int latencyOut)
        : juce::AudioIODeviceType ("Fake"), inLatency (latencyIn), outLatency (latencyOut)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Fake" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    // With one combined device for both directions, the setup gives the same name for input and
    // output.
    bool hasSeparateInputsAndOutputs() const override { return false; }

    // The caller takes ownership of the returned device, as JUCE's device manager expects.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        return new FakeDevice (inLatency, outLatency);
    }

private:
    int inLatency, outLatency;
};

// Bit n stands for device channel n, counted from 0: { 0, 2 } sets bits 0 and 2, value 5.
juce::BigInteger channelBits (std::initializer_list<int> channels)
{
    juce::BigInteger bits;

    for (auto c : channels)
        bits.setBit (c);

    return bits;
}
} // namespace

class BrevoxaAudioProcessorDevice : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Value 0 selects the 300-second reel; the reel test below expects rate x 300 samples from
        // it.
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        engine->createTapeTracks (2);
    }

    /** Opens the fake device with these active channels and prepares the engine for it. */
    void openDevice (std::initializer_list<int> ins, std::initializer_list<int> outs,
                     int latencyIn = 0, int latencyOut = 0, double rate = 48000.0)
    {
        deviceManager.addAudioDeviceType (std::make_unique<FakeDeviceType> (latencyIn, latencyOut));
        deviceManager.setCurrentAudioDeviceType ("Fake", true);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = setup.outputDeviceName = "Fake";
        setup.sampleRate = rate;
        setup.bufferSize = 256;
        setup.inputChannels = channelBits (ins);
        setup.outputChannels = channelBits (outs);
        // With the defaults left on, JUCE would choose the channels itself and ignore the sets
        // given above.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        ASSERT_EQ (deviceManager.setAudioDeviceSetup (setup, false), "");
        engine->setAudioDeviceManager (&deviceManager);
        // The buffers hold active channels only, packed together: inputs { 0, 2 } make two
        // channels, not three.
        prepare ({ rate, 256, (int) ins.size(), (int) outs.size() });
    }

    // The engine was given the address of deviceManager, a member that is destroyed before those
    // of the base fixture. The base tears down first, while the manager still exists, and the
    // device is closed after that.
    void TearDown() override
    {
        EngineFixture::TearDown();
        deviceManager.closeAudioDevice();
    }

    juce::AudioDeviceManager deviceManager;
};

TEST_F (BrevoxaAudioProcessorDevice, MapsDeviceChannelsToTheActiveOnesInOrder)
{
    // Inputs 1 and 3, outputs 1, 2 and 6 active; 64 + 64 samples of latency.
    openDevice ({ 0, 2 }, { 0, 1, 5 }, 64, 64);

    // An active device channel maps to the number of active channels below it, an inactive one to
    // -1. Input 2 has only input 0 below it and gets 1; output 5 has 0 and 1 below it and gets 2.
    EXPECT_EQ (engine->getConsole().getInputChannelMapping (0), 0);
    EXPECT_EQ (engine->getConsole().getInputChannelMapping (1), -1);
    EXPECT_EQ (engine->getConsole().getInputChannelMapping (2), 1);
    EXPECT_EQ (engine->getConsole().getInputChannelMapping (3), -1);
    EXPECT_EQ (engine->getConsole().getOutputChannelMapping (5), 2);
    EXPECT_EQ (engine->getConsole().getOutputChannelMapping (2), -1);
    EXPECT_EQ (engine->getDeviceLatencySamples(), 128);
}

TEST_F (BrevoxaAudioProcessorDevice, SparseInputsAndOutputsRouteThroughTheMaps)
{
    // Sources are device channel numbers. Source 2 reaches buffer channel 1, where the level is;
    // source 1 is inactive and maps to -1; source 0 reaches buffer channel 0, which is fed
    // silence.
    struct Case
    {
        const char* name;
        int source;
        bool heard;
    };

    // A level on device input 3 (buffer channel 1); track 1 goes to output 6 only.
    for (const auto& c : { Case{ "input 3", 2, true }, Case{ "inactive input 2", 1, false },
                           Case{ "input 1", 0, false } })
    {
        SCOPED_TRACE (c.name);
        engine->getConsole().inputSource[0] = c.source;
        engine->getConsole().inputSource[1] = -1;
        // A bit mask of device outputs: bit 5 is output 6, which comes out on buffer channel 2.
        engine->getConsole().outputMap[0] = 1 << 5;
        openDevice ({ 0, 2 }, { 0, 1, 5 });

        run ((int) (shape.sampleRate * 0.3));
        const auto out = run (256, [] (int ch, int) { return ch == 1 ? 0.25f : 0.0f; });
        // The expected 0.5 is the input of 0.25 at a gain of 2.
        EXPECT_NEAR (out.getSample (2, 100), c.heard ? 0.5f : 0.0f, 1.0e-5f);
        EXPECT_LT (out.getMagnitude (0, 0, 256), inaudible);
        EXPECT_LT (out.getMagnitude (1, 0, 256), inaudible);
    }
}

TEST_F (BrevoxaAudioProcessorDevice, WithoutAnOpenDeviceNothingIsMapped)
{
    engine->setAudioDeviceManager (&deviceManager);
    prepare();
    EXPECT_EQ (engine->getConsole().getInputChannelMapping (0), -1);
    EXPECT_EQ (engine->getConsole().getOutputChannelMapping (0), -1);

    // Every input is driven, yet the output must be exactly 0, not merely inaudible: with no
    // output mapped, not even the tape path's offset gets through.
    const auto out = run (24000, [] (int, int) { return 0.5f; });
    EXPECT_EQ (out.getMagnitude (0, 24000), 0.0f);
}

TEST_F (BrevoxaAudioProcessorDevice, ARateChangeEjectsANamedReelButARestartKeepsIt)
{
    struct Case
    {
        const char* name;
        double newRate;
        bool ejected;
    };

    for (const auto& c :
         { Case{ "same rate", 44100.0, false }, Case{ "44.1 to 48 kHz", 48000.0, true } })
    {
        SCOPED_TRACE (c.name);
        // A fresh engine for each case, so that an ejected or renamed reel does not carry over to
        // the next.
        createEngine();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        engine->createTapeTracks (2);
        prepare ({ 44100.0, 256, 2, 2 });

        engine->setCurrentReelName ("Song");
        engine->setZeroOffset (2.0);
        auto* track = engine->getTapeTrack (0);
        track->getTapeBuffer().setSample (0, 1000, 0.5f);
        track->setDirty (true);
        track->setArmed (true);
        setParameter (*engine, "DISABLE_SFX", 1.0f);
        engine->setTransportState (BrevoxaAudioProcessor::playing);
        run (22050);
        // Armed again after the run, so that the later check concerns the second prepare, whatever
        // playing did to the flag.
        track->setArmed (true);

        // The block size changes from 256 to 128 in both cases, which shows that only the rate
        // ejects the reel.
        prepare ({ c.newRate, 128, 2, 2 });

        // The motor stopped with the device: the tape does not coast on.
        const auto position = track->getPositionSamples();
        run (1024);
        // Tape still running at normal speed would move about 1024 samples here, far beyond the
        // tolerance of 1.
        EXPECT_NEAR (track->getPositionSamples(), position, 1.0);

        EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
        EXPECT_FALSE (track->isArmed());
        // Both cases end with a 300-second buffer at the new rate: 13230000 samples at 44.1 kHz,
        // 14400000 at 48 kHz.
        EXPECT_EQ (track->getTapeBuffer().getNumSamples(), (int) (c.newRate * 300.0));
        EXPECT_EQ (engine->getCurrentReelName(), c.ejected ? "Untitled" : "Song");
        EXPECT_EQ (engine->getZeroOffset(), c.ejected ? 0.0 : 2.0);
        EXPECT_EQ (track->isDirty(), ! c.ejected);
        // The first 2000 samples include the 0.5 written at index 1000, so this tells kept audio
        // from a blank reel.
        EXPECT_EQ (track->getTapeBuffer().getMagnitude (0, 0, 2000), c.ejected ? 0.0f : 0.5f);
    }
}

TEST_F (BrevoxaAudioProcessorDevice, ANewReelTakesTheDefaultTapeLength)
{
    setParameter (*engine, "TAPE_LENGTH", 1.0f); // "10 Minutes"
    engine->createTapeTracks (1);
    // The low rate keeps ten minutes of tape down to 4.8 million samples.
    prepare ({ 8000.0, 64, 2, 2 });
    EXPECT_EQ (engine->getTapeTrack (0)->getTapeBuffer().getNumSamples(), 8000 * 600);
}

TEST_F (BrevoxaAudioProcessorDevice, MeasuredLatencyBelowMinusTwoThousandIsPostedAsZero)
{
    struct Case
    {
        const char* name;
        int heardAt; // latency counter when the pulse arrives
        float posted;
    };

    // The device claims 7000 samples of latency.
    for (const auto& c : { Case{ "far below", 4100, 0.0f }, Case{ "at the limit", 5000, -2000.0f },
                           Case{ "above the limit", 5100, -1900.0f } })
    {
        SCOPED_TRACE (c.name);
        openDevice ({ 0, 1 }, { 0, 1 }, 3000, 4000);
        ASSERT_EQ (engine->getDeviceLatencySamples(), 7000);
        // A start value that no case expects, so a posted 0 cannot be mistaken for a parameter
        // nobody touched.
        setParameter (*engine, "REC_OFFSET", 77.0f);
        engine->startLoopbackMeasurement();

        // The counter is one ahead of the sample index, so the level begins at index heardAt - 1.
        // It then stays on, and 8192 samples reach past every arrival.
        run (8192, [&] (int ch, int i) { return ch == 0 && i >= c.heardAt - 1 ? 0.5f : 0.0f; });
        // The result arrives through posted work; a busy machine may deliver it late.
        for (int wait = 0; wait < 40 && engine->getConsole().latencyMeasureActive.load(); ++wait)
            runMessageLoop (50);

        EXPECT_EQ (engine->parameters.getRawParameterValue ("REC_OFFSET")->load(), c.posted);
        // The wait gives up after about two seconds; a flag still set here means the measurement
        // never finished.
        EXPECT_FALSE (engine->getConsole().latencyMeasureActive.load());
    }
}

TEST_F (BrevoxaAudioProcessorDevice, MeasuredLatencyIsTheCountLessTheReportedLatency)
{
    // 512 samples each way; the burst comes back at the count of 5000.
    openDevice ({ 0, 1 }, { 0, 1 }, 512, 512);
    ASSERT_EQ (engine->getDeviceLatencySamples(), 1024);
    engine->startLoopbackMeasurement();

    run (8192, [] (int ch, int i) { return ch == 0 && i >= 5000 - 1 ? 0.5f : 0.0f; });
    for (int wait = 0; wait < 40 && engine->getConsole().latencyMeasureActive.load(); ++wait)
        runMessageLoop (50);

    // 5000 - 1024 = 3976; unlike the cases above, the result is positive.
    EXPECT_EQ (engine->parameters.getRawParameterValue ("REC_OFFSET")->load(), 3976.0f);
}

TEST_F (BrevoxaAudioProcessorDevice, LiveBounceWritesTheMasterPairToAWavFile)
{
    prepare();
    const auto file = root / "bounce.wav";
    ASSERT_TRUE (engine->startLiveBounce (file));
    // Paced like a device, so that the writer thread keeps up with its queue.
    for (int chunk = 0; chunk < 10; ++chunk)
    {
        run (4800, [] (int ch, int) { return ch == 0 ? 0.5f : 0.0f; });
        juce::Thread::sleep (20);
    }

    // Stopping comes before the file is opened for reading, because the length check needs every
    // queued sample written.
    engine->stopLiveBounce();
    EXPECT_FALSE (engine->isLiveBouncing());

    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream, and the flag has the stream deleted even when no
    // reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // Ten chunks of 4800 samples; a shorter file would mean that queued audio was lost.
    EXPECT_EQ (reader->lengthInSamples, 48000);

    juce::AudioBuffer<float> written (2, 48000);
    reader->read (&written, 0, 48000, 0, true, true);
    // The input of 0.5 at gain 2, then the equal-power centre factor cos (pi / 4), then 0.35,
    // gives about 0.2475. The sample is taken near the end, well clear of the start.
    EXPECT_NEAR (written.getSample (0, 47000), 0.5f * 2.0f * std::cos (0.7854f) * 0.35f, 1.0e-4f);

    // The parent folder does not exist, so starting must report failure and leave no bounce marked
    // as running.
    EXPECT_FALSE (engine->startLiveBounce ((root / "missing").getChildFile ("folder/x.wav")));
    EXPECT_FALSE (engine->isLiveBouncing());
}
