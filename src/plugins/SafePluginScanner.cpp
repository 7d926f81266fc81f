/*
 * Runs one scan across two threads. The constructor opens the alert and starts the worker, which
 * copies the scanner program, runs the supervisor and gathers the outcome in a local Finish. Alert
 * updates and the final step are posted to the message thread through weak references, so a
 * message that arrives after deletion does nothing. The thread's exit flag is the one stop signal,
 * set by Cancel or the destructor and read by the supervisor and its jobs.
 */
#include "SafePluginScanner.h"

#include "ScanFailureReport.h"

namespace
{
// Some licence checks take this long the first time; the user should not cancel early.
const char* const waitNote = "\n\n(Note: plug-ins that check their licence\nmay take up to 25 "
                             "seconds to validate.)";
} // namespace

// Built during static initialisation; waitNote is a plain constant pointer, so it is already set
// by then.
const juce::String SafePluginScanner::preparingText =
    juce::String ("Preparing to scan...") + waitNote;

juce::String SafePluginScanner::progressText (int processed, int total)
{
    return "Processed " + juce::String (processed) + " of " + juce::String (total) + " plugins..."
           + waitNote;
}

SafePluginScanner::SafePluginScanner (PluginCatalogue& c, const juce::StringArray& ids, Options o)
    : juce::Thread ("ScannerThread"), catalogue (c), pluginIds (ids), options (std::move (o))
{
    jassert (options.prompts != nullptr);

    // The first weak reference sets up the object's shared holder, so it is made here, before the
    // worker thread exists and takes its own.
    juce::WeakReference<SafePluginScanner> self (this);
    options.prompts->openProgress ("Scanning Plugins", preparingText,
                                   [self]
                                   {
                                       // After the finish step closed the alert, the
                                       // scanner is gone and nothing is asked of it.
                                       if (auto* s = self.get())
                                           s->signalThreadShouldExit();
                                   });
    startThread();
}

SafePluginScanner::~SafePluginScanner()
{
    // After a normal end run() has already posted its last message, so the wait is short. A scan
    // still going has two seconds to notice the flag before JUCE ends the thread by force.
    signalThreadShouldExit();
    stopThread (2000);
}

void SafePluginScanner::run()
{
    Finish result;
    juce::WeakReference<SafePluginScanner> self (this);

    const auto copy = catalogue.getAppDataFolder().getChildFile (ScannerCopy::copyName);
    const auto installed = ScannerCopy::install (options.installedScanner, copy);

    // Without a copy of the scanner no plug-in is examined; the error text alone travels to
    // finish().
    if (installed.failed())
    {
        result.copyError = installed.getErrorMessage();
    }
    else
    {
        PluginScanSupervisor supervisor (catalogue.knownPluginList,
                                         { copy, options.timeoutMs,
                                           PluginScanSupervisor::Settings().pollMs,
                                           options.numWorkers });

        const auto total = pluginIds.size();
        // Shared rather than reached through the scanner, because a queued message may still clear
        // the flag after the scanner is deleted.
        const auto pending = progressPending;

        // At most one progress message waits in the queue at a time.
        const auto onProgress = [self, pending, total] (int processed)
        {
            // exchange returns the former value: true means a message is still waiting, so this
            // count is dropped and a later call brings a newer one.
            if (pending->exchange (true))
                return;

            juce::MessageManager::callAsync (
                [self, pending, text = progressText (processed, total)]
                {
                    if (auto* s = self.get())
                        s->options.prompts->setProgressText (text);
                    pending->store (false);
                });
        };

        // The stop test is also called from the pool's threads; capturing this is valid because
        // scan() returns only after the pool is destroyed.
        const auto outcome = supervisor.scan (
            pluginIds, [this] { return threadShouldExit(); }, onProgress);

        result.failedNames = outcome.failedNames;
        result.failureReasons = outcome.failureReasons;
        result.cancelled = outcome.cancelled;
    }

    // Posted after the scan's last progress message, so the queue delivers those first and none
    // follows the closing of the alert.
    juce::MessageManager::callAsync (
        [self, result]
        {
            if (auto* s = self.get())
                s->finish (result);
        });
}

void SafePluginScanner::finish (const Finish& result)
{
    // Types added before a cancel stay known.
    const auto saved = catalogue.saveKnownPluginList();

    auto& prompts = *options.prompts;
    prompts.closeProgress();

    // The list holds for this run; the notice says the next start has lost it.
    if (saved.failed())
        prompts.showNotice (ScanPrompts::Icon::warning, "Plugin List Not Saved",
                            saved.getErrorMessage());

    if (result.copyError.isNotEmpty())
    {
        prompts.showNotice (ScanPrompts::Icon::warning, "Scan Failed", result.copyError);
    }
    else if (result.failedNames.isEmpty() || result.cancelled)
    {
        // A cancelled scan ends without a summary, even if some plug-ins had failed before the
        // stop.
        if (! result.cancelled)
            prompts.showNotice (ScanPrompts::Icon::info, "Scan Complete",
                                "Successfully scanned and updated "
                                    + juce::String (pluginIds.size()) + " plugin(s).");
    }
    else
    {
        const auto n = juce::String (result.failedNames.size());
        const auto folder = options.reportFolder != juce::File() ? options.reportFolder
                                                                 : ScanFailureReport::folder();
        ScanFailureReport::write (folder, result.failedNames, result.failureReasons);

        prompts.showNotice (
            ScanPrompts::Icon::info, "Scan Complete (" + n + " Skipped)",
            n
                + juce::String::fromUTF8 (
                    " plugin(s) timed out or encountered errors.\n\n"
                    "Don't worry\xe2\x80\x94these were safely bypassed to protect the DAW.\n\n"
                    "Some plugins fail on the first pass (e.g., while a licence check is still "
                    "running). You can try adding them again later using the 'Rescan Failed' "
                    "button.\n\nA full report has been saved to your Desktop: ")
                + ScanFailureReport::fileName);
    }

    if (options.onFinished != nullptr)
        options.onFinished();

    // Must stay last: members and the prompts reference are gone after it. The result parameter
    // belongs to the posted message, not to this object.
    delete this;
}
