#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** A job of the engine's on a thread of its own (the first-run content, an
    import). The job is handed a question to ask between its steps: once its
    owner goes, the answer is yes, and the owner waits for it to end. A job
    that holds nothing of its owner may be waited for a bounded time and, when
    it does not end in time, left to finish alone on its own copies. */
class EngineJob
{
public:
    /** True once the job should end as soon as it can. Any thread. */
    using ShouldStop = std::function<bool()>;
    using Work = std::function<void (const ShouldStop&)>;

    /** Starts `work` on a new thread. Message thread. */
    explicit EngineJob (Work work);

    /** stopAndWait with the default bound. Message thread. */
    ~EngineJob();

    /** Asks the job to stop without waiting: its owner may ask every job
        first and wait for each after. Message thread. */
    void askToStop() noexcept { shared->stop = true; }

    /** Asks the job to stop and waits up to `timeoutMs` (-1: until it ends);
        true when it ended. A job that did not end in time is left to finish
        alone, so a bound is only for a job that holds nothing of its owner.
        Message thread. */
    bool stopAndWait (int timeoutMs);

    /** True once the work has returned. Any thread. */
    bool hasEnded() const { return shared->ended.wait (0); }

    static constexpr int defaultTimeoutMs = 4000;

private:
    struct Shared
    {
        std::atomic<bool> stop{ false };
        juce::WaitableEvent ended{ true };
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (EngineJob)
};
