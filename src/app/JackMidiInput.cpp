/*
 * Carries MIDI events from JACK's process thread to a juce callback on a second thread. process()
 * copies each event into a slot of a ring and bumps an eventfd counter; run() sleeps on that
 * counter, drains the ring and calls the callback. Start and stop mirror each other: the port and
 * process callback exist and the forwarding thread runs before the client is activated, and the
 * client is closed before that thread stops. The eventfd is closed last, as both threads use it.
 */
#include "JackMidiInput.h"

#include "JackMessages.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace
{
// Fixed size, so filling one on the process thread allocates nothing.
struct Event
{
    double timeSeconds = 0.0;
    int numBytes = 0;
    std::array<std::uint8_t, JackMidiInput::maxEventBytes> bytes{};
};
} // namespace

// The juce::Thread base is the forwarding thread. It shares only fifo, events and wakeFd with the
// process thread, which supports one writer and one reader and no more.
struct JackMidiInput::Impl : private juce::Thread
{
    Impl (juce::MidiInputCallback& callbackToUse, const juce::String& clientName)
        : juce::Thread ("JACK MIDI input"), callback (callbackToUse)
    {
        // Without a server this input is simply absent.
        quietJackMessages();

        jack_status_t status{};
        client = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, &status);

        if (client == nullptr)
            return;

        port = jack_port_register (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        sampleRate = (double) jack_get_sample_rate (client);

        // JACK accepts a process callback only while the client is inactive, so this comes before
        // jack_activate.
        if (port == nullptr || jack_set_process_callback (client, processCallback, this) != 0)
        {
            close();
            return;
        }

        startThread();

        if (jack_activate (client) != 0)
            close();
    }

    ~Impl() override
    {
        close();

        if (wakeFd >= 0)
            ::close (wakeFd);
    }

    void close()
    {
        // The null test lets close() run twice: once from a constructor that failed, then again
        // from the destructor.
        if (client != nullptr)
        {
            // Deactivating waits for a running process cycle, so none is left.
            jack_deactivate (client);
            jack_client_close (client);
            client = nullptr;
            port = nullptr;
        }

        // Comes after the client is closed, so nothing is queued any more. An idle run() notices
        // the request within its 100 ms poll.
        stopThread (2000);
    }

    static int processCallback (jack_nframes_t numFrames, void* arg)
    {
        static_cast<Impl*> (arg)->process (numFrames);
        return 0;
    }

    /** JACK's process thread: copies the cycle's events, nothing else. */
    void process (jack_nframes_t numFrames) noexcept
    {
        auto* buffer = jack_port_get_buffer (port, numFrames);
        const auto count = jack_midi_get_event_count (buffer);
        const auto nowSeconds = juce::Time::getMillisecondCounterHiRes() * 0.001;

        auto queued = false;

        for (jack_nframes_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event;

            if (jack_midi_event_get (&event, buffer, i) != 0 || event.size == 0
                || event.size > (size_t) maxEventBytes)
                continue;

            // The slot is published when scope is destroyed at the end of this pass, so the reader
            // can't see it half filled. The ring keeps one slot free: 1023 events fit.
            const auto scope = fifo.write (1);

            if (scope.blockSize1 == 0)
                return; // full: the forwarding thread has fallen far behind

            auto& slot = events[(size_t) scope.startIndex1];
            // event.time is a frame offset into the cycle: 480 frames at 48000 Hz add 0.01 s.
            slot.timeSeconds = nowSeconds + (double) event.time / juce::jmax (1.0, sampleRate);
            slot.numBytes = (int) event.size;
            std::memcpy (slot.bytes.data(), event.buffer, event.size);
            queued = true;
        }

        // Wakes the forwarding thread without a lock: one counter write.
        if (queued && wakeFd >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
        }
    }

    /** Hands the queued events to the callback as soon as the process
        thread says some arrived; otherwise it sleeps. */
    void run() override
    {
        while (! threadShouldExit())
        {
            for (;;)
            {
                // The slot stays taken until the callback returns, so the writer can't overwrite
                // it meanwhile.
                const auto scope = fifo.read (1);

                if (scope.blockSize1 == 0)
                    break;

                const auto& e = events[(size_t) scope.startIndex1];
                auto message = juce::MidiMessage (e.bytes.data(), e.numBytes, e.timeSeconds);
                callback.handleIncomingMidiMessage (nullptr, message);
            }

            // Asleep until events arrive; a tenth of a second at most, so that
            // a stop request is seen.
            if (wakeFd < 0)
            {
                // Without an eventfd the ring is checked about every millisecond instead.
                wait (1);
                continue;
            }

            pollfd waiting{ wakeFd, POLLIN, 0 };

            if (::poll (&waiting, 1, 100) > 0)
            {
                // Reading resets the counter, so several writes cost one wake-up. An event queued
                // after the drain leaves it above zero, and poll returns at once.
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read (wakeFd, &count, sizeof (count));
            }
        }
    }

    juce::MidiInputCallback& callback;
    // Non-blocking, so the process thread's write never waits.
    const int wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    double sampleRate = 48000.0;

    static constexpr int capacity = 1024;
    juce::AbstractFifo fifo{ capacity };
    std::array<Event, capacity> events;
};

JackMidiInput::JackMidiInput (juce::MidiInputCallback& target, const juce::String& clientName)
    : impl (std::make_unique<Impl> (target, clientName))
{
}

JackMidiInput::~JackMidiInput() = default;

bool JackMidiInput::isOpen() const noexcept
{
    return impl->client != nullptr;
}

juce::String JackMidiInput::getPortName() const
{
    return impl->port != nullptr ? juce::String (jack_port_name (impl->port)) : juce::String();
}
