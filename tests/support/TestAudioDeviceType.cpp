/*
 * Provides an audio device without hardware, whose channels, sample rate and buffer size come from
 * a Shape. makeManager() registers the type with a new device manager, which calls createDevice()
 * and then opens and starts the device. The device tells its callback about starting and stopping
 * but never asks it for audio, so no audio thread runs.
 */
#include "TestAudioDeviceType.h"

namespace
{
class TestDevice : public juce::AudioIODevice
{
public:
    explicit TestDevice (const TestAudioDeviceType::Shape& s)
        : juce::AudioIODevice (TestAudioDeviceType::deviceName, TestAudioDeviceType::typeName),
          shape (s)
    {
    }

    // Closing here tells a callback that is still attached that the device has stopped.
    ~TestDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return shape.outputNames; }
    juce::StringArray getInputChannelNames() override { return shape.inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return { shape.sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { shape.bufferSize }; }
    int getDefaultBufferSize() override { return shape.bufferSize; }

    // The requested rate and buffer size are ignored, as the shape offers just one of each.
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double,
                       int) override
    {
        activeInputs = inputs;
        // Clears the 256 bits from the channel count upwards, so that channels the shape lacks do
        // not become active: with two input names, a request for channels 0 to 3 leaves 0 and 1.
        activeInputs.setRange (shape.inputNames.size(), 256, false);
        activeOutputs = outputs;
        activeOutputs.setRange (shape.outputNames.size(), 256, false);
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // A second start without a stop between is ignored, so the first callback stays and is not
        // told twice.
        if (newCallback != nullptr && callback == nullptr)
        {
            callback = newCallback;
            callback->audioDeviceAboutToStart (this);
        }
    }

    void stop() override
    {
        // The callback is detached before it is told, so isPlaying() is already false inside
        // audioDeviceStopped(), and a further stop(), such as the one from close(), does nothing.
        if (auto* old = std::exchange (callback, nullptr))
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return shape.bufferSize; }
    double getCurrentSampleRate() override { return shape.sampleRate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    TestAudioDeviceType::Shape shape;
    juce::BigInteger activeInputs, activeOutputs;
    // Not owned; set from start() to stop(), which makes it the playing flag as well.
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
};
} // namespace

TestAudioDeviceType::TestAudioDeviceType (Shape s)
    : juce::AudioIODeviceType (typeName), shape (std::move (s))
{
}

juce::AudioIODevice* TestAudioDeviceType::createDevice (const juce::String& outputName,
                                                        const juce::String& inputName)
{
    // One matching name is enough, so the device can be opened for output or input alone.
    if (outputName != deviceName && inputName != deviceName)
        return nullptr;

    // The caller takes ownership. The device copies the shape and so does not depend on this
    // type's lifetime.
    return new TestDevice (shape);
}

std::unique_ptr<juce::AudioDeviceManager>
TestAudioDeviceType::makeManager (Shape shape, const juce::BigInteger& activeInputs,
                                  const juce::BigInteger& activeOutputs)
{
    auto manager = std::make_unique<juce::AudioDeviceManager>();
    // Our type first: the manager then adds none of the platform's.
    manager->addAudioDeviceType (std::make_unique<TestAudioDeviceType> (shape));
    // The type must be current before the setup below, whose device names are looked up in it.
    manager->setCurrentAudioDeviceType (typeName, true);

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = deviceName;
    setup.inputDeviceName = deviceName;
    setup.sampleRate = shape.sampleRate;
    setup.bufferSize = shape.bufferSize;
    setup.inputChannels = activeInputs;
    setup.outputChannels = activeOutputs;
    // With the defaults left on, the manager would replace the two channel sets given here with
    // its own choice.
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    const auto error = manager->setAudioDeviceSetup (setup, true);
    jassert (error.isEmpty()); // the test device opens whatever it is asked
    juce::ignoreUnused (error);
    return manager;
}
