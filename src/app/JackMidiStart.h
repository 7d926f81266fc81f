#pragma once

#include "JackMidiInput.h"
#include "engine/EngineJob.h"

#include <functional>
#include <memory>

/** Opens the JACK MIDI input beside the message thread and hands its events
    to a target (the application's player) while the owner lives. A client's
    open takes a tenth of a second with a server that answers, and forever
    with one that hangs: the open's thread holds only state of its own, so
    the owner's end waits for it a bounded time and then leaves it to finish
    alone. An input opened after that is closed on that thread, and no event
    reaches the target once stop() has begun. Message thread unless said. */
class JackMidiStart
{
public:
    /** Opens an input whose events go to the callback given; may block. The
        open's thread. */
    using Open = std::function<std::unique_ptr<JackMidiInput> (juce::MidiInputCallback&)>;

    /** How long the end waits for an open still running. */
    static constexpr int stopTimeoutMs = 2000;

    /** The application's input: a client named `clientName`. */
    static Open jackClient (const juce::String& clientName);

    /** Starts `open` on a thread of its own. */
    JackMidiStart (juce::MidiInputCallback& target, Open open);
    /** stop() with stopTimeoutMs. */
    ~JackMidiStart();

    /** From now no event reaches the target; closes the input when it is
        open, and waits up to `timeoutMs` for an open still running (-1:
        without a bound). True when nothing of the open is left running. */
    bool stop (int timeoutMs);

    /** Whether the open ended with a client a server took. */
    bool isOpen() const;

private:
    struct Shared;

    std::shared_ptr<Shared> shared;
    std::unique_ptr<EngineJob> job;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (JackMidiStart)
};
