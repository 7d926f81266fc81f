#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** Opens the audio device the way the application does at start-up, from
    audio_device_settings.xml in the given folder ("DEVICESETUP" root):
    - with that file: two inputs and two outputs asked, the saved state restored
      (the default device when the saved one cannot be opened);
    - without it: the default device, no inputs and two outputs, its own rate and
      buffer size;
    - when either way fails: the default device again with two inputs and two
      outputs, then every input channel of that device switched on.
    A machine without any device is left without one; nothing is reported.
    Returns the first attempt's error text (empty when it opened). Message thread. */
juce::String openStartupAudioDevice (juce::AudioDeviceManager& deviceManager,
                                     const juce::File& appDataFolder);
