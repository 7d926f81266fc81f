#include "PluginScanSupervisor.h"

#include "ScanProcess.h"
#include "ScanProtocol.h"

int PluginScanSupervisor::defaultNumWorkers()
{
    return juce::jmin (juce::SystemStats::getNumCpus(), 8);
}

PluginScanSupervisor::PluginScanSupervisor (juce::KnownPluginList& l, Settings s)
    : list (l), settings (std::move (s))
{
}

PluginScanSupervisor::Outcome
PluginScanSupervisor::scan (const juce::StringArray& ids, const std::function<bool()>& shouldStop,
                            const std::function<void (int)>& onProgress)
{
    Outcome outcome;

    {
        // The pool's threads are named "Pool" by the framework.
        juce::ThreadPool pool (juce::jmax (1, settings.numWorkers));

        for (const auto& id : ids)
        {
            if (shouldStop())
                break;

            pool.addJob ([this, id, &shouldStop] { scanSinglePlugin (id, shouldStop); });
        }

        while (pool.getNumJobs() > 0)
        {
            if (shouldStop())
            {
                // The jobs see the same stop within one poll and kill their children.
                pool.removeAllJobs (true, 2000);
                outcome.cancelled = true;
                break;
            }

            if (onProgress != nullptr)
                onProgress (processedCount.load());

            juce::Thread::sleep (100);
        }
        // The pool's destructor waits for any job still ending.
    }

    if (! outcome.cancelled && shouldStop())
        outcome.cancelled = true;

    const juce::ScopedLock sl (lock);
    outcome.failedNames = failedNames;
    outcome.failureReasons = failureReasons;
    return outcome;
}

void PluginScanSupervisor::addFailure (const juce::String& name, const juce::String& reason)
{
    const juce::ScopedLock sl (lock);
    failedNames.add (name);
    failureReasons.add (reason);
}

void PluginScanSupervisor::scanSinglePlugin (const juce::String& id,
                                             const std::function<bool()>& shouldStop)
{
    if (shouldStop())
        return;

    const auto name = ScanProtocol::displayName (id);

    if (! settings.scanner.existsAsFile())
    {
        addFailure (name, ScanProtocol::reasonScannerMissing);
        ++processedCount;
        return;
    }

    ScanProcess child;

    if (! child.start ({ settings.scanner.getFullPathName(), id },
                       ScanProcess::ErrorOutput::merged))
    {
        addFailure (name, ScanProtocol::reasonLaunchFailed);
        ++processedCount;
        return;
    }

    // The pipe is drained while the child runs: a result bigger than the
    // pipe's buffer must not stall the child until the time limit.
    const auto ending = child.waitForEnd (settings.timeoutMs, settings.pollMs, shouldStop);

    if (ending == ScanProcess::Ending::cancelled || shouldStop())
        return; // a cancelled scan records nothing for the plug-ins it was examining

    const auto timedOut = ending == ScanProcess::Ending::timedOut;
    const auto output = timedOut ? juce::String() : child.getOutputText().trim();

    if (! timedOut && child.getExitCode() == 0 && output.contains (ScanProtocol::resultMarker))
    {
        if (auto block = ScanProtocol::parseResultBlock (output))
        {
            if (block->hasTagName ("SCAN_RESULT"))
            {
                const juce::ScopedLock sl (lock);
                for (const auto& d : ScanProtocol::descriptionsIn (*block))
                    list.addType (d);
            }

            ++processedCount;
            return;
        }

        // A marker followed by text that does not read would otherwise make
        // the plug-in vanish without a word: it counts as a failure.
        const juce::ScopedLock sl (lock);
        failedNames.add (name);
        failureReasons.add (ScanProtocol::reasonUnreadableResult);
        list.addToBlacklist (id);
        ++processedCount;
        return;
    }

    auto reason = ScanProtocol::errorReason (output);

    if (reason.isEmpty())
        reason = timedOut ? ScanProtocol::reasonTimedOut : ScanProtocol::reasonFailed;

    const juce::ScopedLock sl (lock);
    failedNames.add (name);
    failureReasons.add (reason);
    list.addToBlacklist (id);
    ++processedCount;
}
