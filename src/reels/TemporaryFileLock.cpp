#include "TemporaryFileLock.h"

#if JUCE_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

TemporaryFileLock::TemporaryFileLock ([[maybe_unused]] const juce::File& file)
{
#if JUCE_LINUX
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);

    // flock, not fcntl's locks: those of one process never keep each other
    // out, and the writer and the sweep may be one process.
    held = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

TemporaryFileLock::~TemporaryFileLock()
{
#if JUCE_LINUX
    if (fd >= 0)
        ::close (fd);
#endif
}

bool TemporaryFileLock::isHeld ([[maybe_unused]] const juce::File& file)
{
#if JUCE_LINUX
    const auto probe = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (probe < 0)
        return false;

    const auto taken = ::flock (probe, LOCK_EX | LOCK_NB) == 0;
    const auto busy = ! taken && errno == EWOULDBLOCK;
    ::close (probe);
    return busy;
#else
    return false;
#endif
}
