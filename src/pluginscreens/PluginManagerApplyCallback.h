#pragma once

#include "plugins/SafePluginScanner.h"

#include <juce_core/juce_core.h>

class PluginCatalogue;

/** The plug-in manager's apply action: removes the unticked known plug-ins
    from the catalogue's list, scans the ticked new files with a
    SafePluginScanner, or, with nothing to scan, saves `known_plugins.xml`
    and says so. A list that could not be written is told with the file and
    the reason, whether or not the success is told.

    It holds the catalogue (the engine's), never the window the manager was
    opened from, which may close while the manager stays. Message thread. */
class PluginManagerApplyCallback
{
public:
    enum class Notice
    {
        show, // "Plugins Updated" after a save without a scan
        none  // the application menu's action
    };

    /** A scan shows its alerts through AlertScanPrompts with the default timings. */
    static SafePluginScanner::Options defaultScanOptions();

    PluginManagerApplyCallback (PluginCatalogue& catalogue, Notice notice,
                                SafePluginScanner::Options scanOptions = defaultScanOptions());

    void operator() (const juce::StringArray& toScan, const juce::StringArray& toRemove) const;

private:
    PluginCatalogue* catalogue;
    Notice notice;
    SafePluginScanner::Options scanOptions;
};
