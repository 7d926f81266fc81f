/*
 * Starts a child program with its output on a pipe, collects that output while waiting, and ends
 * the child on a stop or time limit. waitForEnd drives the rest: each round it checks for the
 * child's end, the stop and the clock, then sleeps in poll until output arrives. The running flag
 * stays true until waitpid has collected the child, and signals are sent only while it is true, so
 * a process id the system has reused is not hit.
 */
#include "ScanProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

ScanProcess::~ScanProcess()
{
    // kill() returns at once for a child that has already ended, so the pipe needs its own close.
    kill();
    closePipe();
}

bool ScanProcess::start (const juce::StringArray& arguments, ErrorOutput errorOutput)
{
    jassert (pid < 0); // one child per object
    if (arguments.isEmpty() || pid >= 0)
        return false;

    int fds[2];
    // Close-on-exec keeps other children, started at the same time from other threads, from
    // inheriting the write end and holding the pipe open. The copies made by dup2 below do not
    // carry the flag.
    if (pipe2 (fds, O_CLOEXEC) != 0)
        return false;

    std::vector<std::string> texts;
    for (const auto& a : arguments)
        texts.push_back (a.toStdString());
    // Pointers are taken only once texts is complete, since a growing vector would move its
    // strings and leave them dangling.
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back (t.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
    if (errorOutput == ErrorOutput::merged)
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 2);
    else
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK
                                               | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group numbered like the child's pid, which kill() relies on when it
    // signals -pid.
    posix_spawnattr_setpgroup (&attributes, 0);
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    // The child would otherwise inherit this thread's blocked signals and the ignored ones of the
    // process.
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);

    pid_t child = -1;
    // glibc's spawn reports a failed exec as its result, so a missing or
    // unrunnable program fails here rather than as an odd exit code.
    const auto result = posix_spawn (&child, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    ::close (fds[1]);

    if (result != 0)
    {
        ::close (fds[0]);
        return false;
    }

    pid = child;
    running = true;
    readFd = fds[0];
    // readWaiting() reads until nothing is left; a blocking read would hang there and outlast the
    // time limit.
    fcntl (readFd, F_SETFL, fcntl (readFd, F_GETFL) | O_NONBLOCK);
    return true;
}

void ScanProcess::readWaiting()
{
    if (readFd < 0)
        return;

    char buffer[16384];

    for (;;)
    {
        const auto n = ::read (readFd, buffer, sizeof (buffer));

        if (n > 0)
        {
            output.write (buffer, (size_t) n);
            continue;
        }

        if (n < 0 && errno == EINTR)
            continue;

        if (n == 0 || errno != EAGAIN)
            closePipe(); // end of output, or a broken pipe

        return;
    }
}

bool ScanProcess::reapIfEnded (bool block)
{
    if (! running)
        return true;

    int status = 0;
    pid_t r;
    do
        r = waitpid (pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);

    if (r == 0)
        return false;

    // Also cleared when waitpid fails; the exit code then keeps its earlier value.
    running = false;

    if (r == pid && WIFEXITED (status))
        exitCode = WEXITSTATUS (status);
    else if (r == pid && WIFSIGNALED (status))
    {
        signalled = true;
        // The shell's convention: a child ended by SIGKILL, signal 9, reports 137.
        exitCode = 128 + WTERMSIG (status);
    }

    return true;
}

ScanProcess::Ending ScanProcess::waitForEnd (int timeoutMs, int pollMs,
                                             const std::function<bool()>& shouldStop)
{
    if (pid < 0)
        return Ending::notStarted;

    const auto startMs = juce::Time::getMillisecondCounter();

    for (;;)
    {
        // Checked before the stop and the clock, so a child that has ended counts as exited even
        // if either is also due.
        if (reapIfEnded (false))
        {
            readWaiting(); // whatever the child wrote before it ended
            closePipe();
            return Ending::exited;
        }

        if (shouldStop != nullptr && shouldStop())
        {
            kill();
            return Ending::cancelled;
        }

        // Unsigned subtraction stays right when the millisecond counter wraps round.
        const auto elapsedMs = (int) (juce::Time::getMillisecondCounter() - startMs);
        if (elapsedMs > timeoutMs)
        {
            kill();
            return Ending::timedOut;
        }

        // Shortens the last wait to end just past the limit: with a limit of 25000, a poll of 50
        // and 24980 elapsed, it waits 21 ms.
        const auto waitMs = juce::jmax (1, juce::jmin (pollMs, timeoutMs - elapsedMs + 1));

        if (readFd >= 0)
        {
            pollfd p{ readFd, POLLIN, 0 };
            if (poll (&p, 1, waitMs) > 0)
                readWaiting();
        }
        else
        {
            // The output is closed: the child is ending, or lives on without
            // a voice. Look again soon rather than a whole poll later.
            juce::Thread::sleep (juce::jmin (waitMs, 5));
        }
    }
}

void ScanProcess::kill()
{
    if (! running)
        return;

    ::kill (-pid, SIGKILL); // the child's own group: it and whatever it started
    ::kill (pid, SIGKILL);
    // Blocks until the child is collected, so no zombie is left behind; output still in the pipe
    // is dropped.
    reapIfEnded (true);
    closePipe();
}

void ScanProcess::closePipe()
{
    if (readFd >= 0)
    {
        ::close (readFd);
        // Makes a second call do nothing and switches waitForEnd from poll to short sleeps.
        readFd = -1;
    }
}

juce::String ScanProcess::getOutputText() const
{
    return juce::String::fromUTF8 (static_cast<const char*> (output.getData()),
                                   (int) output.getDataSize());
}
