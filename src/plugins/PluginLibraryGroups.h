#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <unordered_map>
#include <vector>

/** What the plug-in library menus list and in which groups, as plain data
    over a copy of the known descriptions; the screens turn it into pop-up
    menus. Any thread. */
namespace PluginLibraryGroups
{
/** Which window's menu: the studio rack (targets 0 instrument, 1 input
    insert, 2 and 3 the aux returns), the master or a track insert window. */
enum class Variant
{
    rack,
    master,
    track
};

/** A known plug-in's item id is this plus its index in the menu's copy. */
static constexpr int firstPluginId = 1000;

struct Item
{
    int id = 0;
    juce::String text;
};

/** A titled run of items; the title is empty for a list that is not grouped. */
template <typename Element>
struct Group
{
    juce::String title;
    std::vector<Element> elements;
};

/** "Scan / Manage Plugins..." id: 1 in the rack, 9999 in the insert windows. */
int manageItemId (Variant variant);

/** "Built-In Instruments" for the rack's instrument target, else "Built-In Effects". */
juce::String builtInTitle (Variant variant, int target);

/** The built-in instruments or effects the menu offers, in menu order. */
std::vector<Item> builtInItems (Variant variant, int target);

/** The name without " (VST3)" and " (AU)", trimmed. */
juce::String displayName (const juce::PluginDescription& description);

/** Display name and "[VST3]", no blank between: the framework hosts VST3 only here. */
juce::String itemText (const juce::PluginDescription& description);

/** The maker a plug-in is listed under: the rack names an empty one
    "Unknown", the insert windows keep it empty. */
juce::String manufacturerOf (const juce::PluginDescription& description, Variant variant);

/** The rack's instrument target lists instruments; every other menu effects. */
bool isListed (const juce::PluginDescription& description, Variant variant, int target);

/** True when plug-in `a`'s display name sorts before `b`'s, ignoring case. */
bool comparePluginNames (const juce::Array<juce::PluginDescription>& list, int a, int b);

/** The makers of the listed plug-ins, once each (exact), sorted ignoring case. */
juce::StringArray manufacturers (const juce::Array<juce::PluginDescription>& list, Variant variant,
                                 int target);

/** The indices of the listed plug-ins of one maker (exact), in list order. */
std::vector<int> pluginsOf (const juce::Array<juce::PluginDescription>& list,
                            const juce::String& manufacturer, Variant variant, int target);

/** pluginsOf for every maker at once: one pass over a long list. */
std::unordered_map<juce::String, std::vector<int>>
pluginsByManufacturer (const juce::Array<juce::PluginDescription>& list, Variant variant,
                       int target);

/** One maker's plug-ins (indices into `list`) by display name: one untitled
    group of up to 25, else the non-empty groups "A - F", "G - P" and
    "Q - Z / Other". */
std::vector<Group<Item>> manufacturerItems (const juce::Array<juce::PluginDescription>& list,
                                            const std::vector<int>& indices);

/** The makers (sorted) as one untitled group of up to 10, else the non-empty
    groups "A - D", "E - K", "L - R", "S - Z" and "Other". */
std::vector<Group<juce::String>> manufacturerGroups (const juce::StringArray& sortedMakers);

/** The description an item id chose, looked up in the copy the menu was built
    from, and only while `current` still holds that plug-in: a scan or apply
    that changed the list while the menu was open must not load another. */
std::optional<juce::PluginDescription>
chosenPlugin (const juce::Array<juce::PluginDescription>& copy, int itemId,
              const juce::KnownPluginList& current);
} // namespace PluginLibraryGroups
