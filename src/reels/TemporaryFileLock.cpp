#include "TemporaryFileLock.h"

#if JUCE_LINUX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Whether `path` still names the file open as `fd`: a sweep may have
    removed it between its open and its lock. */
bool stillNamedBy (int fd, const char* path)
{
    struct stat open
    {
    }, named{};
    return ::fstat (fd, &open) == 0 && ::lstat (path, &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}
} // namespace
#endif

TemporaryFileLock::TemporaryFileLock ([[maybe_unused]] const juce::File& file)
{
#if JUCE_LINUX
    const auto path = file.getFullPathName().toStdString();
    fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    // flock, not fcntl's locks: those of one process never keep each other
    // out, and the writer and the sweep may be one process.
    held = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0 && stillNamedBy (fd, path.c_str());
#endif
}

TemporaryFileLock::~TemporaryFileLock()
{
#if JUCE_LINUX
    if (fd >= 0)
        ::close (fd);
#endif
}

bool TemporaryFileLock::removeIfUnheld (const juce::File& file)
{
#if JUCE_LINUX
    const auto path = file.getFullPathName().toStdString();
    const auto probe = ::open (path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);

    if (probe < 0)
        return false;

    // Removed while this holds the lock, so no writer can take it between
    // the look and the removal.
    const auto removed = ::flock (probe, LOCK_EX | LOCK_NB) == 0
                         && stillNamedBy (probe, path.c_str()) && ::unlink (path.c_str()) == 0;
    ::close (probe);
    return removed;
#else
    return file.deleteFile();
#endif
}
