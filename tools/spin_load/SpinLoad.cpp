// A fixed synthetic load for the benchmarks, which measure the app beside it:
//   spin_load THREADS
// keeps THREADS threads busy with arithmetic until the process is ended
// (SIGTERM or SIGINT), then exits with 0. Each thread works on its own
// cache line, so the load is the processors' time and not the memory bus.
// Prints "spinning N" once every thread runs, so that a caller can wait for it.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace
{
std::atomic<bool> ending{ false };
std::atomic<int> running{ 0 };

// Where each thread leaves its result, so that its work is not dropped.
struct alignas (64) Sink
{
    volatile double value = 0.0;
};

extern "C" void askToEnd (int)
{
    ending.store (true);
}

void spin (Sink& sink)
{
    // A chain of dependent multiply-adds the compiler cannot drop or fold.
    auto x = 1.0;
    running.fetch_add (1);

    while (! ending.load (std::memory_order_relaxed))
    {
        for (int i = 0; i < 4096; ++i)
            x = x * 0.999999 + 1.0e-6;

        sink.value = x;
    }
}
} // namespace

int main (int argc, char** argv)
{
    const auto threads = argc == 2 ? std::atoi (argv[1]) : 0;

    if (threads < 1 || threads > 1024)
    {
        std::fprintf (stderr, "usage: spin_load THREADS (1 to 1024)\n");
        return 2;
    }

    std::signal (SIGTERM, askToEnd);
    std::signal (SIGINT, askToEnd);

    std::vector<Sink> sinks ((size_t) threads);
    std::vector<std::thread> workers;

    for (auto& sink : sinks)
        workers.emplace_back (spin, std::ref (sink));

    while (running.load() < threads)
        std::this_thread::yield();

    std::printf ("spinning %d\n", threads);
    std::fflush (stdout);

    for (auto& worker : workers)
        worker.join();

    return 0;
}
