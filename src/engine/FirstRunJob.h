#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** The engine's one-shot job at start (the demo reel and the factory presets)
    on a thread of its own. The job is handed a question to ask between its
    steps: once its owner goes, the answer is yes, and the owner waits a
    bounded time for it to end. A job that does not end in time is left to
    finish alone; it holds nothing of its owner, only what it was given. */
class FirstRunJob
{
public:
    /** True once the job should end as soon as it can. Any thread. */
    using ShouldStop = std::function<bool()>;
    using Work = std::function<void (const ShouldStop&)>;

    /** Starts `work` on a new thread. Message thread. */
    explicit FirstRunJob (Work work);

    /** stopAndWait with the default bound. Message thread. */
    ~FirstRunJob();

    /** Asks the job to stop and waits up to `timeoutMs` for it; true when it
        ended. Message thread. */
    bool stopAndWait (int timeoutMs);

    static constexpr int defaultTimeoutMs = 4000;

private:
    struct Shared
    {
        std::atomic<bool> stop{ false };
        juce::WaitableEvent ended{ true };
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (FirstRunJob)
};
