#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

/** The JACK server that scripts/test starts for the device tests: its name
    comes from JACK_DEFAULT_SERVER. */
namespace JackTestDevice
{
/** Whether the environment names the test server (scripts/test starts one). */
bool serverNamed();

/** Writes an audio_device_settings.xml into `folder` that selects the JACK
    device at the given rate and buffer size. */
void writeDeviceSettings (const juce::File& folder, double sampleRate, int bufferSize);

/** Writes those settings at 48 kHz and 256 frames into `appData` and opens
    the device from them as the application does (openStartupAudioDevice).
    The device, or nullptr (and a failure of the test) when it did not open. */
juce::AudioIODevice* openDevice (juce::AudioDeviceManager& manager, const juce::File& appData);

/** The framework reads which of the device's ports are connected when it
    opens and again whenever the server reports a connection change; a busy
    server can report a new connection before its graph shows it, and the
    device then counts the port idle until the next change. So while the
    device shows other numbers of active channels than the given ones, this
    runs the message loop and, every second, makes the application's own
    connection change (JackGraphNudge), which the device reads again; for at
    most a minute. Returns whether the device shows the given numbers. */
bool waitForActiveChannels (juce::AudioIODevice& device, int inputs, int outputs);

/** A JACK server of a test's own with a dummy clock at 48 kHz and 256
    frames, whose clients may be late for `clientTimeoutMs` before it moves
    on to the next graph without them (jackd's -t; 500 ms is what qjackctl
    sets). The test server moves on after two periods; a server that waits
    longer keeps new connections out of its graph for as long as a client
    holds it up. The name is the first of the test servers' names that no
    server answers to; while it lives, it is the default server of this
    process and of what it starts. */
class PrivateServer
{
public:
    explicit PrivateServer (int clientTimeoutMs);
    /** Stops the server and names the test server again. */
    ~PrivateServer();

    bool isRunning() const { return pid > 0; }

private:
    int pid = -1;
    juce::String previousServer;

    JUCE_DECLARE_NON_COPYABLE (PrivateServer)
};

/** A client of the test server that holds it up as a busy client does: its
    process callback sleeps `stallMs` in every cycle for its first `forMs`,
    then it runs freely until it goes. Python's JACK client (Debian's
    python3-jack-client) in a process of its own. */
class StallingClient
{
public:
    /** Returns once the client stalls the server; fails the test when it
        cannot start. */
    StallingClient (int stallMs, int forMs);
    /** Ends its process. */
    ~StallingClient();

    bool isRunning() const { return process.isRunning(); }

private:
    mutable juce::ChildProcess process;

    JUCE_DECLARE_NON_COPYABLE (StallingClient)
};

/** Runs a JACK command-line tool (jack_lsp, jack_connect) against the test
    server and returns its output; fails the test when it cannot run. */
juce::String runTool (const juce::StringArray& arguments);

/** Runs the message loop until the condition holds, for at most `limitMs`;
    returns the condition. Message thread. */
bool waitFor (const std::function<bool()>& condition, int limitMs = 5000);
} // namespace JackTestDevice
