#pragma once

#include "look/ToolWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** One item of a pop-up menu, with the path of submenus that holds it. */
struct ShownMenuItem
{
    juce::String path; // "Routing/Track 6"; a submenu itself ends with "/"
    int id = 0;
    bool ticked = false;
    bool separator = false;
};

/** Every item of `menu`, submenus depth first, in order. */
inline std::vector<ShownMenuItem> menuItems (const juce::PopupMenu& menu,
                                             const juce::String& prefix = {})
{
    std::vector<ShownMenuItem> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            items.push_back ({ prefix + "---", 0, false, true });
            continue;
        }

        if (item.subMenu != nullptr)
        {
            items.push_back ({ prefix + item.text + "/", 0, false, false });
            const auto inner = menuItems (*item.subMenu, prefix + item.text + "/");
            items.insert (items.end(), inner.begin(), inner.end());
            continue;
        }

        items.push_back ({ prefix + item.text, item.itemID, item.isTicked, false });
    }

    return items;
}

/** The item at `path`, or an item with id -1. */
inline ShownMenuItem findMenuItem (const juce::PopupMenu& menu, const juce::String& path)
{
    for (const auto& item : menuItems (menu))
        if (item.path == path)
            return item;

    return { path, -1, false, false };
}

/** The texts of the top level, separators as "---". */
inline juce::StringArray topLevelTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (const auto& item : menuItems (menu))
        if (! item.path.dropLastCharacters (1).containsChar ('/'))
            texts.add (item.path);

    return texts;
}

/** Deletes every tool window and alert window a test left open, last
    first, and lets their posted work run; before the engine goes. */
inline void closeLeftoverWindows()
{
    juce::PopupMenu::dismissAllActiveMenus();
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i);
            dynamic_cast<ToolWindow*> (window) != nullptr
            || dynamic_cast<juce::AlertWindow*> (window) != nullptr)
            delete window;

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
