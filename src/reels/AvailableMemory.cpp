/*
 * An override answers first, then the kernel's estimate, then the machine's total.
 */
#include "AvailableMemory.h"

#include <atomic>
#include <fstream>
#include <limits>
#include <string>

namespace AvailableMemory
{
namespace
{
// The lowest int64 means no override, so 0 and -1 can still be pretended.
std::atomic<juce::int64> overridden{ std::numeric_limits<juce::int64>::min() };
}

juce::int64 bytes()
{
    if (const auto pretend = overridden.load(); pretend != std::numeric_limits<juce::int64>::min())
        return pretend;

    // /proc files report no size, so they are read line by line to their end.
    std::ifstream meminfo ("/proc/meminfo");
    std::string name;
    long long kilobytes = 0;

    while (meminfo >> name >> kilobytes)
    {
        if (name == "MemAvailable:")
            return (juce::int64) kilobytes * 1024;

        // Skips the unit: a leftover "kB" would become the next name, and the label after it would
        // fail as a number, ending the loop.
        meminfo.ignore (std::numeric_limits<std::streamsize>::max(), '\n');
    }

    const auto total = (juce::int64) juce::SystemStats::getMemorySizeInMegabytes();
    return total > 0 ? total * 1024 * 1024 : -1;
}

ScopedOverride::ScopedOverride (juce::int64 pretend) : previous (overridden.exchange (pretend)) {}

ScopedOverride::~ScopedOverride()
{
    // Puts back the value found at construction, so nested overrides must end in reverse order.
    overridden = previous;
}
} // namespace AvailableMemory
