/*
 * Carries SIGINT and SIGTERM to the message loop through a pipe. The constructor opens the pipe,
 * hands its write end to the signal handler, registers the read end and only then installs the
 * handlers; the destructor restores the earlier handlers before it closes the pipe.
 */
#include "QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The handler reaches only this: a signal may come on any thread, at any point.
volatile sig_atomic_t quitSignalPipe = -1;
constexpr int quitSignalNumbers[] = { SIGINT, SIGTERM };
struct sigaction quitSignalHandlersBefore[2];

void onQuitSignal (int)
{
    // write() may change errno, which the interrupted code might be about to read.
    const auto savedErrno = errno;
    const char byte = 1;

    if (quitSignalPipe >= 0)
        juce::ignoreUnused (::write (quitSignalPipe, &byte, 1));

    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> handler) : onSignal (std::move (handler))
{
    int ends[2];

    // On failure readEnd stays -1 and the earlier handlers remain. Non-blocking ends keep the
    // handler from stalling on a full pipe and let readPipe() stop at an empty one.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    quitSignalPipe = ends[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPipe(); });

    // Replaces the framework's SIGINT handler, which ends the message loop unasked.
    for (size_t i = 0; i < 2; ++i)
    {
        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction (quitSignalNumbers[i], &action, &quitSignalHandlersBefore[i]);
    }
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < 2; ++i)
        sigaction (quitSignalNumbers[i], &quitSignalHandlersBefore[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    const int end = quitSignalPipe;
    quitSignalPipe = -1;
    ::close (end);
    ::close (readEnd);
}

void QuitSignals::readPipe()
{
    char bytes[16];
    ssize_t got = 0;

    // Three waiting bytes give three calls; the next read finds the pipe empty, returns -1 and
    // ends the loop.
    while ((got = ::read (readEnd, bytes, sizeof (bytes))) > 0)
        for (ssize_t i = 0; i < got; ++i)
            if (onSignal != nullptr)
                onSignal();
}
