#include "DeviceChannelWatch.h"

#include "AudioDeviceStartup.h"
#include "JackGraphNudge.h"

DeviceChannelWatch::DeviceChannelWatch (juce::AudioDeviceManager& m, Tell t)
    : DeviceChannelWatch (m, std::move (t), Timing{})
{
}

DeviceChannelWatch::DeviceChannelWatch (juce::AudioDeviceManager& m, Tell t, Timing times)
    : manager (m), tell (std::move (t)), timing (times)
{
    manager.addChangeListener (this);
    watchWhatIsOpen();
}

DeviceChannelWatch::~DeviceChannelWatch()
{
    stopTimer();
    manager.removeChangeListener (this);

    // The change holds nothing of the watch: left to finish alone past the bound.
    if (nudging != nullptr)
        nudging->stopAndWait (EngineJob::defaultTimeoutMs);
}

bool DeviceChannelWatch::isShortOfOutputs (juce::AudioIODevice& device)
{
    // What the device was asked is not kept: the manager's setup takes the
    // channels the device shows once it has opened. The master mix wants a
    // pair, which every start asks of a device that has one.
    const auto wanted = juce::jmin (2, device.getOutputChannelNames().size());
    return device.isOpen() && device.getActiveOutputChannels().countNumberOfSetBits() < wanted;
}

std::pair<juce::String, juce::String>
DeviceChannelWatch::noOutputsNotice (juce::AudioIODevice& device)
{
    return { "No Audio Outputs",
             "The audio device \"" + device.getName() + "\" (" + device.getTypeName()
                 + ") is open, but none of its outputs is connected, so the machine plays "
                   "nothing.\n\nConnect Tamberlo's outputs in the audio server, or choose the "
                   "device again under "
                 + audioSettingsWay() + "." };
}

void DeviceChannelWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    watchWhatIsOpen();
}

void DeviceChannelWatch::watchWhatIsOpen()
{
    auto* device = manager.getCurrentAudioDevice();
    const auto setup = manager.getAudioDeviceSetup();

    // The watch's own change, and any other, makes the device tell the
    // manager of its channels: the same device with the same setup is the
    // same open, watched on (or told of) once.
    if (device == watched && setup == watchedSetup)
        return;

    watched = device;
    watchedSetup = setup;
    nudged = false;

    // Only the JACK device reads its channels from the server's graph.
    if (device == nullptr || device->getTypeName() != "JACK")
    {
        stopTimer();
        return;
    }

    openedMs = juce::Time::getMillisecondCounter();
    startTimer (timing.checkMs);
}

void DeviceChannelWatch::timerCallback()
{
    auto* device = manager.getCurrentAudioDevice();

    if (device == nullptr || device != watched || ! isShortOfOutputs (*device))
    {
        stopTimer();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();

    if (now - openedMs < (juce::uint32) timing.settleMs)
    {
        if (! nudged || now - nudgedMs >= (juce::uint32) timing.nudgeMs)
            nudge();

        return;
    }

    stopTimer();

    if (device->getActiveOutputChannels().isZero() && tell != nullptr)
    {
        const auto [title, text] = noOutputsNotice (*device);
        tell (title, text);
    }
}

void DeviceChannelWatch::nudge()
{
    // One at a time: a server that is held up answers the one before late.
    if (nudging != nullptr && ! nudging->hasEnded())
        return;

    nudged = true;
    nudgedMs = juce::Time::getMillisecondCounter();
    nudging = std::make_unique<EngineJob> ([] (const EngineJob::ShouldStop&)
                                           { JackGraphNudge::run (nudgeClientName); });
}
