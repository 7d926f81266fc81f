#pragma once

#include "engine/EngineJob.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <utility>

/** Watches the audio device that a device manager opens for outputs it
    shows idle though they are connected. The framework's JACK device reads
    its ports' connections when it opens and again only at a connection
    change; opened beside a client that holds the server up, it reads them
    before the server's graph shows them and stays without a channel, and
    without a callback, for good. So for a while after each open the watch
    looks now and then, and while such a device shows fewer active outputs
    than the stereo pair (isShortOfOutputs), it makes a connection change of
    its own (JackGraphNudge, on a thread of its own) every so often, which
    has the device read them again. A device still without an active output when the
    while is over is told of (noOutputsNotice), once per open or change of
    setup. Message thread. */
class DeviceChannelWatch : private juce::Timer, private juce::ChangeListener
{
public:
    /** Shows a notice: its title and text. */
    using Tell = std::function<void (const juce::String& title, const juce::String& text)>;

    /** How often it looks, how often it makes a change at most, and for how
        long after an open. */
    struct Timing
    {
        int checkMs = 250;
        int nudgeMs = 1000;
        int settleMs = 15000;
    };

    /** The name of the client that makes the change, for its moment. */
    static constexpr const char* nudgeClientName = "Tamberlo connections";

    /** Watches the manager's device from now on, and each one it opens later. */
    DeviceChannelWatch (juce::AudioDeviceManager& manager, Tell tell, Timing timing);
    /** As above, with the default timing. */
    DeviceChannelWatch (juce::AudioDeviceManager& manager, Tell tell);
    /** Waits a bounded time for a change still being made. */
    ~DeviceChannelWatch() override;

    /** Whether it still looks at the device it watches. */
    bool isWatching() const { return isTimerRunning(); }

    /** Whether an open device shows fewer than two active outputs (or than it
        has, when it has fewer). */
    static bool isShortOfOutputs (juce::AudioIODevice& device);

    /** The notice for a device open without an active output: its title and
        text, naming the device and the way to its settings. */
    static std::pair<juce::String, juce::String> noOutputsNotice (juce::AudioIODevice& device);

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Starts watching again when the device or its setup changed. */
    void watchWhatIsOpen();
    void nudge();

    juce::AudioDeviceManager& manager;
    Tell tell;
    const Timing timing;
    juce::AudioIODevice* watched = nullptr;
    juce::AudioDeviceManager::AudioDeviceSetup watchedSetup;
    juce::uint32 openedMs = 0, nudgedMs = 0;
    bool nudged = false;
    std::unique_ptr<EngineJob> nudging;

    JUCE_DECLARE_NON_COPYABLE (DeviceChannelWatch)
};
