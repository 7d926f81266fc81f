#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <optional>
#include <utility>

/** Opens the audio device the way the application does at start-up, from
    audio_device_settings.xml in the given folder ("DEVICESETUP" root):
    - with that file: two inputs and two outputs asked, the saved state restored
      (the default device when the saved one cannot be opened);
    - without it: the default device, no inputs and two outputs, its own rate and
      buffer size;
    - when either way fails: the default device again with two inputs and two
      outputs, then every input channel of that device switched on.
    A machine without any device is left without one (see noDeviceNotice).
    The manager is a fresh one: its device types are made here and each is
    scanned once. Returns the first attempt's error text (empty when it
    opened). Message thread. */
juce::String openStartupAudioDevice (juce::AudioDeviceManager& deviceManager,
                                     const juce::File& appDataFolder);

/** The way to the audio device settings, in the words of the menu as it
    shows without a reel and with one. Any thread. */
juce::String audioSettingsWay();

/** The notice for a start that left no audio device open: its title and text,
    naming why (`openError`, the device manager's words, or that none was found)
    and the way to the audio settings. Empty when a device is open. Message thread. */
std::optional<std::pair<juce::String, juce::String>>
noDeviceNotice (const juce::AudioDeviceManager& deviceManager, const juce::String& openError);
