#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** What a reel load asks of the audio device: its rate, and to run at the
    reel's. The application's device manager answers through
    DeviceManagerSwitch; tests hand the engine a device of their own that may
    refuse a rate. */
class ReelDeviceSwitch
{
public:
    virtual ~ReelDeviceSwitch() = default;

    /** The rate the device runs at now, 0 when none is open. Message thread. */
    virtual double getCurrentSampleRate() = 0;

    /** Asks the device to run at `sampleRate`, as a setup the user chose. A
        device that cannot keeps its own rate; the load goes on either way, so
        nothing comes back. Message thread. */
    virtual void requestSampleRate (double sampleRate) = 0;
};

/** The device manager's device as a ReelDeviceSwitch. */
class DeviceManagerSwitch : public ReelDeviceSwitch
{
public:
    explicit DeviceManagerSwitch (juce::AudioDeviceManager& managerToUse) : manager (managerToUse)
    {
    }

    double getCurrentSampleRate() override
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr ? device->getCurrentSampleRate() : 0.0;
    }

    void requestSampleRate (double sampleRate) override
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = sampleRate;
        // A refusal leaves the device as it was; its message adds nothing for a load.
        manager.setAudioDeviceSetup (setup, true);
    }

private:
    juce::AudioDeviceManager& manager;
};
