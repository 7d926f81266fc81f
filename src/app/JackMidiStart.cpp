#include "JackMidiStart.h"

/** What the open's thread and the owner share: the target while the owner
    wants events, and the input once it is open. */
struct JackMidiStart::Shared : public juce::MidiInputCallback
{
    /** The input's forwarding thread, which may lock. */
    void handleIncomingMidiMessage (juce::MidiInput* source,
                                    const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (lock);

        if (target != nullptr)
            target->handleIncomingMidiMessage (source, message);
    }

    juce::CriticalSection lock;
    juce::MidiInputCallback* target = nullptr; // under the lock
    std::unique_ptr<JackMidiInput> input;      // under the lock
    bool abandoned = false;                    // under the lock
};

JackMidiStart::Open JackMidiStart::jackClient (const juce::String& clientName)
{
    return [clientName] (juce::MidiInputCallback& callback)
    { return std::make_unique<JackMidiInput> (callback, clientName); };
}

JackMidiStart::JackMidiStart (juce::MidiInputCallback& target, Open open)
    : shared (std::make_shared<Shared>())
{
    shared->target = &target;
    job = std::make_unique<EngineJob> (
        [state = shared, open = std::move (open)] (const EngineJob::ShouldStop&)
        {
            auto input = open (*state);
            std::unique_ptr<JackMidiInput> late;

            {
                const juce::ScopedLock sl (state->lock);

                if (state->abandoned)
                    late = std::move (input);
                else
                    state->input = std::move (input);
            }

            // Closed outside the lock, which its forwarding thread takes.
            late.reset();
        });
}

JackMidiStart::~JackMidiStart()
{
    stop (stopTimeoutMs);
}

bool JackMidiStart::stop (int timeoutMs)
{
    if (! stopped)
    {
        stopped = true;
        const juce::ScopedLock sl (shared->lock);
        shared->target = nullptr;
        shared->abandoned = true;
    }

    const auto ended = job->stopAndWait (timeoutMs);
    std::unique_ptr<JackMidiInput> input;

    {
        const juce::ScopedLock sl (shared->lock);
        input = std::move (shared->input);
    }

    return ended;
}

bool JackMidiStart::isOpen() const
{
    const juce::ScopedLock sl (shared->lock);
    return shared->input != nullptr && shared->input->isOpen();
}
