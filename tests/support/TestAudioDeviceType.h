#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** A device type of our own for screens that read the current device: one
    device with named channels at a chosen rate and buffer size. It never
    calls its callback; tests drive the engine themselves. Message thread. */
class TestAudioDeviceType : public juce::AudioIODeviceType
{
public:
    struct Shape
    {
        juce::StringArray inputNames, outputNames; // an empty name: the device gives none
        double sampleRate = 48000.0;
        int bufferSize = 256;
    };

    static constexpr const char* typeName = "Tamberlo Test";
    static constexpr const char* deviceName = "Test Device";

    explicit TestAudioDeviceType (Shape shape);

    /** A manager whose only type is this one, its device opened with the
        given channels active. */
    static std::unique_ptr<juce::AudioDeviceManager>
    makeManager (Shape shape, const juce::BigInteger& activeInputs,
                 const juce::BigInteger& activeOutputs);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { deviceName }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName,
                                       const juce::String& inputName) override;

private:
    Shape shape;
};
