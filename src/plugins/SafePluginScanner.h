#pragma once

#include "PluginCatalogue.h"
#include "PluginScanSupervisor.h"
#include "ScanPrompts.h"
#include "ScannerCopy.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** One scan of a list of plug-ins as the user sees it: a progress alert with
    a Cancel button, the scan itself on the thread "ScannerThread" (which runs
    the supervisor's pool), then the known list saved to `known_plugins.xml`
    (after a cancel too; a failed write gets a notice of its own) and a
    notice, with a failure report when plug-ins were skipped.

    Made with `new` on the message thread and left alone: it shows the alert
    and starts at once, and deletes itself on the message thread when the
    scan has ended, finished or cancelled. */
class SafePluginScanner : private juce::Thread
{
public:
    struct Options
    {
        std::shared_ptr<ScanPrompts> prompts;                          // required
        juce::File installedScanner = ScannerCopy::installedScanner(); // copied at every scan
        juce::File reportFolder;                                       // empty: Desktop, else home
        int timeoutMs = 25000;
        int numWorkers = PluginScanSupervisor::defaultNumWorkers();
        std::function<void()> onFinished; // message thread, once, just before deletion
    };

    /** Message thread. */
    SafePluginScanner (PluginCatalogue& catalogue, const juce::StringArray& pluginIds,
                       Options options);
    ~SafePluginScanner() override;

    static juce::String progressText (int processed, int total);
    static const juce::String preparingText;

private:
    struct Finish
    {
        juce::StringArray failedNames, failureReasons;
        bool cancelled = false;
        juce::String copyError;
    };

    void run() override;
    void finish (const Finish& result);

    PluginCatalogue& catalogue;
    const juce::StringArray pluginIds;
    Options options;
    std::shared_ptr<std::atomic<bool>> progressPending =
        std::make_shared<std::atomic<bool>> (false);

    JUCE_DECLARE_WEAK_REFERENCEABLE (SafePluginScanner)
};
