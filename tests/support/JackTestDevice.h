#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/** The JACK server that scripts/test starts for the device tests: its name
    comes from JACK_DEFAULT_SERVER. */
namespace JackTestDevice
{
/** Writes an audio_device_settings.xml into `folder` that selects the JACK
    device at the given rate and buffer size. */
void writeDeviceSettings (const juce::File& folder, double sampleRate, int bufferSize);

/** The device counts a channel active once the server shows its port
    connected, and a busy server can show a new connection a cycle or more
    after the connect returned: runs the message loop until the device shows
    the given numbers of active channels, or a few seconds have passed. */
void waitForActiveChannels (juce::AudioIODevice& device, int inputs, int outputs);

/** Runs a JACK command-line tool (jack_lsp, jack_connect) against the test
    server and returns its output; fails the test when it cannot run. */
juce::String runTool (const juce::StringArray& arguments);

/** Runs the message loop until the condition holds, for at most `limitMs`;
    returns the condition. Message thread. */
bool waitFor (const std::function<bool()>& condition, int limitMs = 5000);
} // namespace JackTestDevice
