#pragma once

#include <juce_core/juce_core.h>

#include <fstream>
#include <string>

/** The process's memory as the kernel accounts it. Writing 5 to
    /proc/self/clear_refs sets the peak resident size (VmHWM) back to the
    current one, so VmHWM read after some work is the highest it took us. */
namespace PeakMemory
{
/** A "Vm..." line of /proc/self/status in bytes (0 when missing). */
inline juce::int64 statusBytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stoll (line.substr (std::string (key).size())) * 1024;

    return 0;
}

inline void reset()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}
} // namespace PeakMemory
