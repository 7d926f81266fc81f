#include "TapePages.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#if JUCE_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX && defined(MADV_POPULATE_WRITE)
constexpr bool canPopulate = true;
#else
constexpr bool canPopulate = false;
#endif

size_t pageSize() noexcept
{
#if JUCE_LINUX
    static const auto size = (size_t) sysconf (_SC_PAGESIZE);
    return size;
#else
    return 4096;
#endif
}

struct Range
{
    std::uintptr_t begin, end;
};

/** The page-aligned interior of [begin, end); empty when it holds no whole page. */
Range interiorOf (std::uintptr_t begin, std::uintptr_t end) noexcept
{
    const auto page = (std::uintptr_t) pageSize();
    const auto first = (begin + page - 1) & ~(page - 1), last = end & ~(page - 1);
    return last > first ? Range{ first, last } : Range{ first, first };
}

enum class Populated
{
    yes,
    unsupported, // this system cannot map pages without writing them
    gone         // the range is no longer mapped as it was: skip the rest
};

/** Maps the pages of a page-aligned range as a write would, without writing. */
Populated populate (Range r) noexcept
{
    if (r.end <= r.begin)
        return Populated::yes;

#if JUCE_LINUX && defined(MADV_POPULATE_WRITE)
    if (madvise (reinterpret_cast<void*> (r.begin), r.end - r.begin, MADV_POPULATE_WRITE) == 0)
        return Populated::yes;

    return errno == EINVAL ? Populated::unsupported : Populated::gone;
#else
    juce::ignoreUnused (r);
    return Populated::unsupported;
#endif
}

/** One thread that maps the queued ranges in order, in slices, so that a
    waiter or a new range never waits long. */
class Pass
{
public:
    ~Pass()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }

        wake.notify_all();

        if (thread.joinable())
            thread.join();
    }

    void add (Range r)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            queue.push_back (r);

            if (! thread.joinable())
                thread = std::thread ([this] { run(); });
        }

        wake.notify_all();
    }

    void waitUntilEmpty()
    {
        std::unique_lock<std::mutex> lock (mutex);
        done.wait (lock, [this] { return queue.empty() && ! busy; });
    }

    void hold (bool start)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            holds += start ? 1 : -1;
        }

        wake.notify_all();
    }

private:
    void run()
    {
        // A slice of 4 MB maps in a millisecond or two.
        constexpr std::uintptr_t slice = (std::uintptr_t) 4 << 20;
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            wake.wait (lock, [this] { return quit || (! queue.empty() && holds == 0); });

            if (quit)
                return;

            // A slice of the oldest range, which then waits behind the others.
            auto r = queue.front();
            queue.pop_front();
            const Range part{ r.begin, std::min (r.end, r.begin + slice) };
            busy = true;
            lock.unlock();
            const auto result = populate (part);
            lock.lock();
            busy = false;

            r.begin = part.end;

            if (r.begin < r.end && result == Populated::yes)
                queue.push_back (r);

            if (queue.empty())
                done.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, done;
    std::deque<Range> queue;
    int holds = 0;
    bool busy = false, quit = false;
    std::thread thread;
};

Pass& pass()
{
    static Pass instance;
    return instance;
}
} // namespace

void TapePages::zero (float* data, size_t count) noexcept
{
    if (data == nullptr || count == 0)
        return;

    const auto begin = reinterpret_cast<std::uintptr_t> (data);
    const auto end = begin + count * sizeof (float);
    auto inner = interiorOf (begin, end);

#if JUCE_LINUX
    // Private anonymous memory (the heap, and large blocks mapped for it) reads
    // as zero once its pages are given back.
    if (inner.end > inner.begin
        && madvise (reinterpret_cast<void*> (inner.begin), inner.end - inner.begin, MADV_DONTNEED)
               != 0)
        inner = { end, end };
#else
    inner = { end, end };
#endif

    if (inner.end <= inner.begin)
    {
        std::memset (data, 0, count * sizeof (float));
        return;
    }

    std::memset (data, 0, inner.begin - begin);
    std::memset (reinterpret_cast<void*> (inner.end), 0, end - inner.end);
}

void TapePages::touchIn (const float* data, size_t count, size_t firstBytesNow)
{
    if (data == nullptr || count == 0)
        return;

    const auto begin = reinterpret_cast<std::uintptr_t> (data);
    const auto end = begin + count * sizeof (float);
    const auto inner = interiorOf (begin, end);
    preferLargePages (const_cast<float*> (data), count * sizeof (float));
    const auto split =
        interiorOf (inner.begin, std::min (inner.end, inner.begin + firstBytesNow)).end;

    if (canPopulate && populate ({ inner.begin, split }) == Populated::yes)
    {
        if (split < inner.end)
            pass().add ({ split, inner.end });

        return;
    }

    // Without a way to map pages untouched, a write of what is there maps them:
    // at once, since only now is the memory sure to be ours.
    const auto page = pageSize() / sizeof (float);
    volatile float* samples = const_cast<float*> (data); // the caller's own tape

    for (size_t i = 0; i < count; i += page)
        samples[i] = samples[i];
}

void TapePages::preferLargePages (void* data, size_t numBytes) noexcept
{
#if JUCE_LINUX && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t largePage = (std::uintptr_t) 2 << 20;
    const auto begin = reinterpret_cast<std::uintptr_t> (data);
    const auto first = (begin + largePage - 1) & ~(largePage - 1);
    const auto last = (begin + numBytes) & ~(largePage - 1);

    // Only advice: without large pages the range works as it is.
    if (data != nullptr && last > first)
        madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
#else
    juce::ignoreUnused (data, numBytes);
#endif
}

TapePages::PassHold::PassHold()
{
    pass().hold (true);
}

TapePages::PassHold::~PassHold()
{
    pass().hold (false);
}

void TapePages::waitUntilTouched()
{
    pass().waitUntilEmpty();
}
