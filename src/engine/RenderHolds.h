#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <utility>

/** The offline renders that use the engine from threads of their own (the
    export threads). Each takes a hold before its thread starts and lets it go
    after its last use of the engine; the engine's end asks every render to
    stop and waits until every hold is let go, so that no render outlives the
    engine, as none of the engine's own jobs does.

    Thread contract: take() and closeAndWait() on the message thread; a hold
    is let go on any thread; shouldStop() on any thread. */
class RenderHolds
{
public:
    /** One render's hold; empty when taken from closed holds. It moves and
        never copies, and lets go when it goes. */
    class Hold
    {
    public:
        Hold() noexcept = default;
        Hold (Hold&& other) noexcept : owner (std::exchange (other.owner, nullptr)) {}
        Hold& operator= (Hold&& other) noexcept;
        ~Hold() { release(); }

        /** Whether this holds the engine. Any thread. */
        explicit operator bool() const noexcept { return owner != nullptr; }

        /** Lets go; the hold is empty after. Any thread. */
        void release() noexcept;

    private:
        friend class RenderHolds;
        explicit Hold (RenderHolds& holds) noexcept : owner (&holds) {}

        RenderHolds* owner = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

    RenderHolds() = default;
    /** Closes and waits, if the owner did not. Message thread. */
    ~RenderHolds() { closeAndWait(); }

    /** A new hold, or an empty one once closed. Message thread. */
    Hold take();

    /** True once closed: a render stops at its next block. Any thread. */
    bool shouldStop() const noexcept { return closed.load(); }

    /** Whether any render holds the engine now. Any thread. */
    bool anyHeld() const noexcept { return heldCount.load() > 0; }

    /** Asks every render to stop and waits, without a bound, until every hold
        is let go: a render stops within a block. Message thread. */
    void closeAndWait();

private:
    void letGo() noexcept;

    juce::CriticalSection lock;
    juce::WaitableEvent allLetGo{ true };
    int held = 0;                    // under the lock
    std::atomic<int> heldCount{ 0 }; // held, for readers that take no lock
    std::atomic<bool> closed{ false };

    JUCE_DECLARE_NON_COPYABLE (RenderHolds)
};
