#pragma once

#include "plugins/PluginLibraryGroups.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The plug-in library menu of the studio rack and the insert windows: the
    manager item, the built-in instruments or effects, and the known plug-ins
    grouped by maker (and by letter when there are many). It is built from a
    copy of the known list taken when the menu is made, and a chosen item is
    resolved in that same copy. Message thread. */
class PluginLibraryMenu
{
public:
    using Variant = PluginLibraryGroups::Variant;

    /** Copies the list's descriptions (under the list's lock). `target` is
        the rack's (0 instrument, 1 input insert, 2 and 3 aux returns). */
    PluginLibraryMenu (const juce::KnownPluginList& list, Variant variant, int target = 0);
    /** A menu of these descriptions; item 1000 + k is descriptions[k]. */
    PluginLibraryMenu (juce::Array<juce::PluginDescription> descriptions, Variant variant,
                       int target = 0);

    juce::PopupMenu build() const;

    /** One maker's submenu: up to 25 plug-ins flat, more in letter groups. */
    static juce::PopupMenu buildManufacturerMenu (const juce::Array<juce::PluginDescription>& list,
                                                  const juce::String& manufacturer, Variant variant,
                                                  int target = 0);

    /** The plug-in an item id chose, while `current` still holds it; none
        for a built-in or manager id, or a plug-in gone since the menu was made. */
    std::optional<juce::PluginDescription>
    chosenPlugin (int itemId, const juce::KnownPluginList& current) const;

    const juce::Array<juce::PluginDescription>& getDescriptions() const noexcept
    {
        return descriptions;
    }

    /** Builds the menu and shows it at the mouse without waiting; `onResult`
        gets the chosen id (0 when dismissed) and this menu to resolve it. */
    void showAsync (std::function<void (int itemId, const PluginLibraryMenu& menu)> onResult) const;

private:
    static juce::PopupMenu
    menuOf (const std::vector<PluginLibraryGroups::Group<PluginLibraryGroups::Item>>& groups);

    juce::Array<juce::PluginDescription> descriptions;
    Variant variant;
    int target;
};
