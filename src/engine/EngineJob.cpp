#include "EngineJob.h"

EngineJob::EngineJob (Work work)
{
    // A plain thread: JUCE 7's Thread::launch deletes its thread object on the
    // new thread while startThread may still hold that object's lock.
    thread = std::thread (
        [work = std::move (work), shared = shared]
        {
            work ([&shared] { return shared->stop.load(); });
            shared->ended.signal();
        });
}

EngineJob::~EngineJob()
{
    stopAndWait (defaultTimeoutMs);
}

bool EngineJob::stopAndWait (int timeoutMs)
{
    if (! thread.joinable())
        return true;

    shared->stop = true;

    if (shared->ended.wait (timeoutMs))
    {
        thread.join();
        return true;
    }

    // Its state is shared and its inputs are copies: it may finish alone.
    thread.detach();
    return false;
}
