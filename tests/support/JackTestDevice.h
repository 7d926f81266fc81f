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

/** The framework reads which of the device's ports are connected when it
    opens and again whenever the server reports a connection change; a busy
    server can report a new connection before its graph shows it, and the
    device then counts the port idle until the next change. So while the
    device shows other numbers of active channels than the given ones, this
    runs the message loop and, every second, makes a connection change
    between the server's own ports that the device reads again; for at most
    a minute. Returns whether the device shows the given numbers. */
bool waitForActiveChannels (juce::AudioIODevice& device, int inputs, int outputs);

/** Runs a JACK command-line tool (jack_lsp, jack_connect) against the test
    server and returns its output; fails the test when it cannot run. */
juce::String runTool (const juce::StringArray& arguments);

/** Runs the message loop until the condition holds, for at most `limitMs`;
    returns the condition. Message thread. */
bool waitFor (const std::function<bool()>& condition, int limitMs = 5000);
} // namespace JackTestDevice
