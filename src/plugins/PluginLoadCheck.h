#pragma once

#include "ScanPrompts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The check that runs before a plug-in is created from a file: a plug-in
    named in the blocked list is refused at once; any other one is opened by
    the scanner program in a child process, and a plug-in whose scanner gives
    no usable result within the time limit is blocked from then on. */
class PluginLoadCheck
{
public:
    struct Settings
    {
        juce::File appData;                   // holds BlockedPlugins.txt
        juce::File scanner;                   // the program to start
        int timeoutMs = 8000;                 // the whole check, child included
        std::shared_ptr<ScanPrompts> notices; // may be null
    };

    explicit PluginLoadCheck (Settings settings);

    /** Checks the plug-in at `pluginPath`. True when it is accepted; the
        description is then read from the scanner's result (a result holding
        only a "PLUGIN_DESC" child leaves it as it was). False when it is
        blocked, or the scanner failed, hung or gave no usable result; then
        the plug-in's file name joins the blocked list. With `showNotices` a
        refusal posts a notice to the message thread. Blocks the calling
        thread for at most the time limit, which bounds the wait of a caller
        that holds the save and slot locks. Any thread. */
    bool validatePluginInScanner (const juce::String& pluginPath,
                                  juce::PluginDescription& description, bool showNotices) const;

private:
    void post (const juce::String& title, const juce::String& text) const;

    Settings settings;
};
