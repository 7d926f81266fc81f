/*
 * Applies the manager's ticks to the catalogue's known list, then either hands the new ids to a
 * scanner or, when there are none, saves the list at once and reports the outcome.
 */
#include "PluginManagerApplyCallback.h"

#include "AlertScanPrompts.h"
#include "plugins/PluginManagerList.h"

SafePluginScanner::Options PluginManagerApplyCallback::defaultScanOptions()
{
    SafePluginScanner::Options options;
    options.prompts = std::make_shared<AlertScanPrompts>();
    return options;
}

PluginManagerApplyCallback::PluginManagerApplyCallback (PluginCatalogue& c, Notice n,
                                                        SafePluginScanner::Options o)
    : catalogue (&c), notice (n), scanOptions (std::move (o))
{
    // Needed even when nothing is scanned, as the save notices of operator() go through the same
    // prompts.
    jassert (scanOptions.prompts != nullptr);
}

void PluginManagerApplyCallback::operator() (const juce::StringArray& toScan,
                                             const juce::StringArray& toRemove) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto newIds =
        PluginManagerList::removeAndFindNew (catalogue->knownPluginList, toScan, toRemove);

    // The scan saves the list when it ends.
    if (! newIds.isEmpty())
    {
        new SafePluginScanner (*catalogue, newIds, scanOptions);
        // Leaves before the notices as well, so Notice::show has no effect on an apply that starts
        // a scan.
        return;
    }

    const auto saved = catalogue->saveKnownPluginList();

    if (saved.failed())
        scanOptions.prompts->showNotice (ScanPrompts::Icon::warning, "Plugin List Not Saved",
                                         saved.getErrorMessage());
    else if (notice == Notice::show)
        scanOptions.prompts->showNotice (ScanPrompts::Icon::info, "Plugins Updated",
                                         "Your plugin list was updated successfully.");
}
