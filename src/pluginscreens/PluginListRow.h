#pragma once

#include "plugins/PluginManagerEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One row of the plug-in manager's list: the tick box (light green for a
    known plug-in, orange for a file found on disk), the name, the format
    badge and the maker. Rows exist only for the entries in view and are
    handed another entry as the list scrolls. Message thread. */
class PluginListRow : public juce::Component
{
public:
    static constexpr int height = 28;

    /** `onClick` hears every mouse button. */
    explicit PluginListRow (std::function<void (int entryIndex, const juce::MouseEvent&)> onClick);
    ~PluginListRow() override;

    /** Points the row at an entry of the manager's list; the entry must stay
        put until the row is pointed elsewhere. */
    void show (const PluginManagerEntry& entry, int entryIndex);

    int getEntryIndex() const noexcept { return entryIndex; }
    const PluginManagerEntry* getEntry() const noexcept { return entry; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    std::function<void (int, const juce::MouseEvent&)> onClick;
    const PluginManagerEntry* entry = nullptr;
    int entryIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginListRow)
};
