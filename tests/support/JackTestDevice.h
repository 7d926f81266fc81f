#pragma once

#include <juce_core/juce_core.h>

/** The JACK server that scripts/test starts for the device tests: its name
    comes from JACK_DEFAULT_SERVER. */
namespace JackTestDevice
{
/** Writes an audio_device_settings.xml into `folder` that selects the JACK
    device at the given rate and buffer size. */
void writeDeviceSettings (const juce::File& folder, double sampleRate, int bufferSize);

/** Runs a JACK command-line tool (jack_lsp, jack_connect) against the test
    server and returns its output; fails the test when it cannot run. */
juce::String runTool (const juce::StringArray& arguments);
} // namespace JackTestDevice
