#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/types.h>

/** One scanner child process and the pipe that carries its output.

    The framework's child process reads its pipe with blocking calls, so a
    waiting supervisor could neither notice a cancel nor empty the pipe of a
    child that writes more than the pipe holds; this one waits on the pipe
    with a time limit and drains it while the child runs. The child runs in a
    process group of its own so that a kill also reaches anything it started.
    Not thread-safe: one thread owns the object. The destructor kills a child
    that still runs and reaps it, so no process outlives its owner. */
class ScanProcess
{
public:
    enum class ErrorOutput
    {
        merged,   // standard error goes into the same pipe as standard output
        discarded // standard error goes nowhere
    };

    enum class Ending
    {
        exited,    // the child ended by itself
        timedOut,  // the time limit passed; the child was killed
        cancelled, // the stop test said yes; the child was killed
        notStarted
    };

    ScanProcess() = default;
    ~ScanProcess();

    /** Starts `arguments[0]` with the whole list as its arguments, input from
        nowhere, output into the pipe. False when it could not be started. */
    bool start (const juce::StringArray& arguments, ErrorOutput errorOutput);

    /** Waits for the child to end, reading its output all the while, looking
        at `shouldStop` every `pollMs`. Kills the child when `timeoutMs` pass
        or `shouldStop` says yes. */
    Ending waitForEnd (int timeoutMs, int pollMs, const std::function<bool()>& shouldStop);

    /** Kills the child and its process group and reaps it. */
    void kill();

    /** What the child wrote, as UTF-8 text. */
    juce::String getOutputText() const;
    size_t getOutputSize() const noexcept { return output.getDataSize(); }

    /** The exit code, or 128 + the signal number when a signal ended it. */
    int getExitCode() const noexcept { return exitCode; }
    bool endedBySignal() const noexcept { return signalled; }

    pid_t getProcessId() const noexcept { return pid; }

    ScanProcess (const ScanProcess&) = delete;
    ScanProcess& operator= (const ScanProcess&) = delete;

private:
    void readWaiting();
    bool reapIfEnded (bool block);
    void closePipe();

    pid_t pid = -1;
    int readFd = -1;
    bool running = false;
    int exitCode = -1;
    bool signalled = false;
    juce::MemoryOutputStream output;
};
