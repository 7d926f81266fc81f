#pragma once

#include <juce_core/juce_core.h>

/** How much memory the system can give this process now, as opposed to how
    much the machine has: what other programs use is not ours to take. */
namespace AvailableMemory
{
/** Bytes the kernel estimates it can hand out without swapping (Linux's
    MemAvailable); the machine's total where that cannot be read; -1 when
    nothing is known. Any thread. */
juce::int64 bytes();

/** Makes bytes() answer `pretend` while it lives, so that tests can ask for
    a reel larger than what is free without this machine's figures. */
class ScopedOverride
{
public:
    explicit ScopedOverride (juce::int64 pretend);
    ~ScopedOverride();

private:
    juce::int64 previous;
};
} // namespace AvailableMemory
