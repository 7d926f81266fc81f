#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** Scans plug-ins, each in its own scanner child process, on a pool of worker
    threads, and writes what the children report into a known-plug-in list:
    the types they found, and a block on every plug-in whose scanner failed,
    hung or answered with a result that does not read.

    The GUI-free core of a scan. `scan` runs on the caller's thread (the
    scanner thread) and returns when every job has ended or a stop was asked
    for; the jobs run on the pool's threads. */
class PluginScanSupervisor
{
public:
    struct Settings
    {
        juce::File scanner;    // the scanner program to start
        int timeoutMs = 25000; // a child still running after this is killed
        int pollMs = 50;       // how often a job looks at its child
        int numWorkers = defaultNumWorkers();
    };

    /** min (logical processors, 8). Any thread. */
    static int defaultNumWorkers();

    struct Outcome
    {
        juce::StringArray failedNames;    // display names, in the order the failures happened
        juce::StringArray failureReasons; // one per name
        bool cancelled = false;
    };

    PluginScanSupervisor (juce::KnownPluginList& list, Settings settings);

    /** Scans `ids` (plug-in paths) and returns the failures. `shouldStop` is
        asked every 100 ms by this thread and every poll by each job; a yes
        drops the queued jobs, kills the running children and records nothing
        for them. `onProgress` (may be empty) is called from this thread every
        100 ms while jobs remain. Scanner thread. */
    Outcome scan (const juce::StringArray& ids, const std::function<bool()>& shouldStop,
                  const std::function<void (int processed)>& onProgress);

    /** Plug-ins that ended with a result, success or failure. Any thread. */
    int getProcessedCount() const noexcept { return processedCount.load(); }

private:
    void scanSinglePlugin (const juce::String& id, const std::function<bool()>& shouldStop);
    void addFailure (const juce::String& name, const juce::String& reason);

    juce::KnownPluginList& list;
    const Settings settings;

    // Guards the failure lists and the list's changes from the jobs.
    juce::CriticalSection lock;
    std::atomic<int> processedCount{ 0 };
    juce::StringArray failedNames, failureReasons;
};
