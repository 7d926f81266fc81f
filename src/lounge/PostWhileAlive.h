#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** Hands work to the message thread for an owner that may be gone before it
    runs: once `revoke` has run (the owner calls it first in its destructor,
    before it stops its threads) nothing posted, earlier or later, runs.
    Posting allocates, so never from the audio thread. */
class PostWhileAlive
{
public:
    PostWhileAlive() = default;
    ~PostWhileAlive() { revoke(); }

    /** Runs `work` on the message thread unless revoked by then. Any thread
        but the audio thread. */
    void post (std::function<void()> work) const;

    /** Drops everything posted and yet to run, and all later posts. Message
        thread. */
    void revoke() noexcept { alive->store (false); }

private:
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (PostWhileAlive)
};
