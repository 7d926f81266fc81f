/*
 * Tries a plug-in in a separate scanner process before it is loaded, so that a crash ends the
 * child and not the application. The blocked list is asked first and can refuse without starting
 * anything. Otherwise the child's output must yield a description; if it does not, the file name
 * goes on the list and later checks refuse it at once.
 */
#include "PluginLoadCheck.h"

#include "BlockedPluginsFile.h"
#include "ScanProcess.h"
#include "ScanProtocol.h"

#include <juce_events/juce_events.h>

PluginLoadCheck::PluginLoadCheck (Settings s) : settings (std::move (s)) {}

void PluginLoadCheck::post (const juce::String& title, const juce::String& text) const
{
    if (settings.notices == nullptr)
        return;

    // The notice is shown later on the message thread, so the check never waits for it; the lambda
    // holds its own copies and does not use this object.
    juce::MessageManager::callAsync ([n = settings.notices, title, text]
                                     { n->showNotice (ScanPrompts::Icon::warning, title, text); });
}

bool PluginLoadCheck::validatePluginInScanner (const juce::String& pluginPath,
                                               juce::PluginDescription& description,
                                               bool showNotices) const
{
    const auto fileName = ScanProtocol::fileNameOf (pluginPath);
    const BlockedPluginsFile blocked (settings.appData);

    const auto refuseListed = [&]
    {
        if (showNotices)
            post ("Plugin Blocked", "This plugin crashed previously and is blocked.");
        return false;
    };

    // An empty name cannot be listed without blocking everything; refuse it
    // and leave the list alone.
    if (fileName.isEmpty() || blocked.contains (fileName))
        return refuseListed();

    ScanProcess child;

    if (child.start ({ settings.scanner.getFullPathName(), pluginPath },
                     ScanProcess::ErrorOutput::discarded))
    {
        // The caller may hold the save and slot locks with processing
        // suspended: the whole check is bounded and a hung child is killed.
        const auto ending = child.waitForEnd (settings.timeoutMs, 10, {});

        if (ending == ScanProcess::Ending::exited)
        {
            const auto output = child.getOutputText();

            // Having exited is not enough: the output must also contain a result block with a
            // description in it.
            if (auto block = ScanProtocol::parseResultBlock (output))
            {
                auto* found = block->getChildByName ("PLUGIN");
                if (found == nullptr)
                    found = block->getChildByName ("PLUGIN_DESC");

                if (found != nullptr)
                {
                    // The caller's description is written only on this path; a refused plug-in
                    // leaves it untouched.
                    description.loadFromXml (*found);
                    return true;
                }
            }
        }
    }

    blocked.add (fileName);

    if (showNotices)
        post ("Corrupt Plugin", "This plugin crashed the scanner. It has been blocked.");

    return false;
}
