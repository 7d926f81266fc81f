#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

/** A MIDI input through a JACK server: the framework's Linux MIDI inputs are
    ALSA sequencer ports, and its JACK device carries audio only. While a
    server runs, this is one JACK client with one MIDI input port; every event
    that reaches the port is handed to the callback (the application's
    player) as an enabled MIDI input's would be, stamped with the time it
    arrived. Without a server it is nothing and says nothing.

    The JACK process thread only copies events into a lock-free queue; a
    thread of its own hands them to the callback, which may lock (the
    player's collector does). System-exclusive messages longer than
    maxEventBytes are dropped. */
class JackMidiInput
{
public:
    static constexpr int maxEventBytes = 64;

    /** Opens the client and its port when a JACK server runs. `clientName`
        names the client, and the port is "midi_in". Any thread. */
    JackMidiInput (juce::MidiInputCallback& target, const juce::String& clientName);
    /** Closes the client; no event reaches the callback afterwards. Message thread. */
    ~JackMidiInput();

    /** Whether a server took the client. Any thread. */
    bool isOpen() const noexcept;

    /** The port's full name ("client:midi_in"), empty when not open. Any thread. */
    juce::String getPortName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};
