/*
 * Lays out grouped plug-in data as JUCE popup menus and turns a chosen item id back into a
 * plug-in. PluginLibraryGroups supplies the groups, titles and ids; build() arranges them as items
 * and submenus. The ids refer to the descriptions held by this object, so an answer has to be
 * resolved by the same menu or a copy of it, which showAsync() provides.
 */
#include "PluginLibraryMenu.h"

#include <memory>

namespace Groups = PluginLibraryGroups;

PluginLibraryMenu::PluginLibraryMenu (const juce::KnownPluginList& list, Variant v, int t)
    : PluginLibraryMenu (list.getTypes(), v, t)
{
}

PluginLibraryMenu::PluginLibraryMenu (juce::Array<juce::PluginDescription> d, Variant v, int t)
    : descriptions (std::move (d)), variant (v), target (t)
{
}

juce::PopupMenu PluginLibraryMenu::menuOf (const std::vector<Groups::Group<Groups::Item>>& groups)
{
    juce::PopupMenu menu;
    const auto addItems = [] (juce::PopupMenu& m, const std::vector<Groups::Item>& items)
    {
        for (const auto& item : items)
            m.addItem (item.id, item.text);
    };

    for (const auto& group : groups)
    {
        // An untitled group is the flat case: its items go straight into the menu, while a titled
        // group becomes a submenu.
        if (group.title.isEmpty())
        {
            addItems (menu, group.elements);
            continue;
        }

        juce::PopupMenu sub;
        addItems (sub, group.elements);
        menu.addSubMenu (group.title, sub);
    }
    return menu;
}

juce::PopupMenu
PluginLibraryMenu::buildManufacturerMenu (const juce::Array<juce::PluginDescription>& list,
                                          const juce::String& manufacturer, Variant v, int t)
{
    // The whole list goes along with the maker's own plug-ins, so that the ids refer to places in
    // that list and not in the shorter selection.
    return menuOf (Groups::manufacturerItems (list, Groups::pluginsOf (list, manufacturer, v, t)));
}

juce::PopupMenu PluginLibraryMenu::build() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Plugin Library");
    menu.addItem (Groups::manageItemId (variant), "Scan / Manage Plugins...");
    menu.addSeparator();

    menu.addSectionHeader (Groups::builtInTitle (variant, target));
    for (const auto& item : Groups::builtInItems (variant, target))
        menu.addItem (item.id, item.text);
    menu.addSeparator();

    // Grouped once for all makers. at() below throws for a maker that is not in the map, so this
    // call and manufacturers() must get the same descriptions, variant and target.
    const auto byMaker = Groups::pluginsByManufacturer (descriptions, variant, target);
    const auto makerMenu = [&] (const juce::String& maker)
    { return menuOf (Groups::manufacturerItems (descriptions, byMaker.at (maker))); };

    for (const auto& group :
         Groups::manufacturerGroups (Groups::manufacturers (descriptions, variant, target)))
    {
        // Without a title the makers sit directly in the main menu; with one there is a level
        // more: letters, maker, plug-in.
        if (group.title.isEmpty())
        {
            for (const auto& maker : group.elements)
                menu.addSubMenu (maker, makerMenu (maker));
            continue;
        }

        juce::PopupMenu letters;
        for (const auto& maker : group.elements)
            letters.addSubMenu (maker, makerMenu (maker));
        menu.addSubMenu (group.title, letters);
    }

    return menu;
}

std::optional<juce::PluginDescription>
PluginLibraryMenu::chosenPlugin (int itemId, const juce::KnownPluginList& current) const
{
    return Groups::chosenPlugin (descriptions, itemId, current);
}

void PluginLibraryMenu::showAsync (
    std::function<void (int, const PluginLibraryMenu&)> onResult) const
{
    // The handler resolves the id in the copy the menu shows, whatever the
    // list has become meanwhile.
    auto copy = std::make_shared<PluginLibraryMenu> (*this);
    // Returns at once. This object may be gone when the answer comes, so the lambda uses only what
    // it holds itself.
    build().showMenuAsync (juce::PopupMenu::Options(),
                           [copy, onResult = std::move (onResult)] (int id)
                           {
                               if (onResult != nullptr)
                                   onResult (id, *copy);
                           });
}
