#include "app/JackMidiStart.h"
#include "support/JackTestDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace
{
struct Target : public juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override
    {
        ++received;
    }

    std::atomic<int> received{ 0 };
};

/** An open that hangs, as a JACK server that never answers makes it, until
    the test lets it go; it keeps its events alive by itself, as it outlives
    its owner. */
struct HungOpen
{
    std::shared_ptr<juce::WaitableEvent> release = std::make_shared<juce::WaitableEvent> (true);
    std::shared_ptr<juce::WaitableEvent> entered = std::make_shared<juce::WaitableEvent> (true);
    std::shared_ptr<juce::WaitableEvent> returned = std::make_shared<juce::WaitableEvent> (true);
    std::shared_ptr<std::atomic<juce::MidiInputCallback*>> forward =
        std::make_shared<std::atomic<juce::MidiInputCallback*>> (nullptr);

    JackMidiStart::Open open() const
    {
        return [release = release, entered = entered, returned = returned,
                forward = forward] (juce::MidiInputCallback& callback)
        {
            forward->store (&callback);
            entered->signal();
            release->wait (-1);
            returned->signal();
            return std::unique_ptr<JackMidiInput>();
        };
    }
};
} // namespace

// The quit waits a bounded time for an open the server never answers, and
// from its start no event of the input reaches the player, which goes next.
TEST (JackMidiStart, AHungOpenDoesNotHoldTheQuit)
{
    Target target;
    HungOpen hung;
    auto start = std::make_unique<JackMidiStart> (target, hung.open());
    ASSERT_TRUE (hung.entered->wait (10000));

    const auto message = juce::MidiMessage::noteOn (1, 60, 0.5f);
    auto* forward = hung.forward->load();
    forward->handleIncomingMidiMessage (nullptr, message);
    EXPECT_EQ (target.received, 1);

    EXPECT_FALSE (start->stop (100));
    EXPECT_FALSE (start->isOpen());

    // The open's own state outlives the owner: its events reach nobody.
    forward->handleIncomingMidiMessage (nullptr, message);
    EXPECT_EQ (target.received, 1);
    start.reset();

    // Let go after the owner went, the open touches nothing of it.
    hung.release->signal();
    EXPECT_TRUE (hung.returned->wait (10000));
}

// An open that ends in time is waited for, and its input is closed by the
// stop: the client's port is gone from the server before the owner goes.
TEST (JackMidiStart, AnOpenThatEndsIsWaitedFor)
{
    const auto* server = std::getenv ("JACK_DEFAULT_SERVER");
    ASSERT_TRUE (server != nullptr && *server != 0) << "run with the test servers started";

    const juce::String client ("TamberloStartStop");
    const auto port = client + ":midi_in";
    const auto portListed = [&port]
    { return JackTestDevice::runTool ({ "jack_lsp" }).contains (port); };

    Target target;
    auto returned = std::make_shared<juce::WaitableEvent> (true);
    JackMidiStart start (
        target,
        [open = JackMidiStart::jackClient (client), returned] (juce::MidiInputCallback& callback)
        {
            auto input = open (callback);
            returned->signal();
            return input;
        });

    // The open has ended and handed its input over: the stop must close it.
    ASSERT_TRUE (JackTestDevice::waitFor ([&] { return start.isOpen(); }, 10000));
    ASSERT_TRUE (portListed());

    EXPECT_TRUE (start.stop (10000));
    EXPECT_TRUE (returned->wait (0));
    EXPECT_FALSE (start.isOpen());
    EXPECT_FALSE (portListed()) << port << " is still open after the stop";
}
