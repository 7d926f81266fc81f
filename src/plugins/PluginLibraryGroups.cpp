/*
 * Turns a list of known plug-ins into menu data without keeping any state. A variant and target
 * first select the plug-ins through isListed, manufacturerOf gives the key they are gathered
 * under, and the makers and each maker's plug-ins are then split into letter ranges when there are
 * too many for one flat list. An item id carries the plug-in's index in the list, so chosenPlugin
 * must get the same copy the menu was built from.
 */
#include "PluginLibraryGroups.h"

#include <algorithm>
#include <unordered_set>

namespace PluginLibraryGroups
{
namespace
{
// The ids are the windows' commands: 20-24 are the instrument types 1-5,
// 10-16 the effect types 1-7, in this menu order.
const Item instruments[] = { { 20, "KVL Ostrel Mono Synthesizer" },
                             { 21, "KVL Kadrilo Rhythm Machine" },
                             { 22, "KVL Quillan Poly Synthesizer" },
                             { 23, "KVL Veloura" },
                             { 24, "KVL Stage Keyboard" } };
const Item reverbAndEcho[] = { { 10, "KVL Analog Reverb" }, { 11, "KVL Tape Echo" } };
// Position sets the menu order and the id names the command, which is why 16 stands between 12 and
// 13; sorting by id would reorder the menu.
const Item insertEffects[] = { { 12, "KVL Opto Comp" },
                               { 16, "KVL Tovrik Comp" },
                               { 13, "KVL Line Amp (Gain)" },
                               { 14, "KVL Equalizer" },
                               { 15, "KVL Multi-Modulator" } };

constexpr int maxFlatPlugins = 25;
constexpr int maxFlatMakers = 10;

juce::juce_wchar upperFirst (const juce::String& s)
{
    // An empty string yields the null character here, which is in no letter range and so falls
    // into the last group.
    return juce::CharacterFunctions::toUpperCase (s[0]);
}

bool sortsBefore (const juce::String& a, const juce::String& b)
{
    return a.compareIgnoreCase (b) < 0;
}

// Removes groups without elements and keeps the others in order, so that no empty submenu is
// offered.
template <typename Element>
std::vector<Group<Element>> nonEmpty (std::vector<Group<Element>> groups)
{
    groups.erase (std::remove_if (groups.begin(), groups.end(),
                                  [] (const Group<Element>& g) { return g.elements.empty(); }),
                  groups.end());
    return groups;
}
} // namespace

int manageItemId (Variant variant)
{
    return variant == Variant::rack ? 1 : 9999;
}

juce::String builtInTitle (Variant variant, int target)
{
    return variant == Variant::rack && target == 0 ? "Built-In Instruments" : "Built-In Effects";
}

std::vector<Item> builtInItems (Variant variant, int target)
{
    if (variant == Variant::rack && target == 0)
        return { std::begin (instruments), std::end (instruments) };

    std::vector<Item> items (std::begin (reverbAndEcho), std::end (reverbAndEcho));
    // The rack's targets 2 and 3 get reverb and echo only; its target 1 and both insert windows
    // get the insert effects after them.
    if (variant != Variant::rack || target == 1)
        items.insert (items.end(), std::begin (insertEffects), std::end (insertEffects));
    return items;
}

juce::String displayName (const juce::PluginDescription& d)
{
    // The match is case-sensitive and takes out the tag wherever it stands: "Synth (VST3)" becomes
    // "Synth", while "Synth (vst3)" stays as it is.
    return d.name.replace (" (VST3)", "").replace (" (AU)", "").trim();
}

juce::String itemText (const juce::PluginDescription& d)
{
    return displayName (d) + "[VST3]";
}

juce::String manufacturerOf (const juce::PluginDescription& d, Variant variant)
{
    // In the rack, plug-ins without a maker share one entry with those whose maker really reads
    // "Unknown".
    if (variant == Variant::rack && d.manufacturerName.isEmpty())
        return "Unknown";
    return d.manufacturerName;
}

bool isListed (const juce::PluginDescription& d, Variant variant, int target)
{
    // Both sides are booleans, so the rack's target 0 takes only instruments and every other menu
    // takes only plug-ins that are not instruments.
    return d.isInstrument == (variant == Variant::rack && target == 0);
}

bool comparePluginNames (const juce::Array<juce::PluginDescription>& list, int a, int b)
{
    return sortsBefore (displayName (list.getReference (a)), displayName (list.getReference (b)));
}

juce::StringArray manufacturers (const juce::Array<juce::PluginDescription>& list, Variant variant,
                                 int target)
{
    juce::StringArray makers;
    std::unordered_set<juce::String> seen;

    // The set compares exact spelling, so "Acme" and "ACME" remain two makers. They compare equal
    // when sorted, and the stable sort then leaves them in the order the list first named them.
    for (const auto& d : list)
        if (isListed (d, variant, target))
            if (auto maker = manufacturerOf (d, variant); seen.insert (maker).second)
                makers.add (maker);

    std::stable_sort (makers.begin(), makers.end(), sortsBefore);
    return makers;
}

std::vector<int> pluginsOf (const juce::Array<juce::PluginDescription>& list,
                            const juce::String& manufacturer, Variant variant, int target)
{
    std::vector<int> indices;
    // The maker must be spelled as manufacturerOf gives it for the same variant: in the rack
    // "Unknown" finds plug-ins without a maker, and an empty string finds none.
    for (int k = 0; k < list.size(); ++k)
        if (isListed (list.getReference (k), variant, target)
            && manufacturerOf (list.getReference (k), variant) == manufacturer)
            indices.push_back (k);
    return indices;
}

std::unordered_map<juce::String, std::vector<int>>
pluginsByManufacturer (const juce::Array<juce::PluginDescription>& list, Variant variant,
                       int target)
{
    // The map has no useful order of its own; the order of the makers has to come from
    // manufacturers(). Within a maker the indices ascend.
    std::unordered_map<juce::String, std::vector<int>> byMaker;
    for (int k = 0; k < list.size(); ++k)
        if (isListed (list.getReference (k), variant, target))
            byMaker[manufacturerOf (list.getReference (k), variant)].push_back (k);
    return byMaker;
}

std::vector<Group<Item>> manufacturerItems (const juce::Array<juce::PluginDescription>& list,
                                            const std::vector<int>& indices)
{
    // Display names once each, not once per comparison.
    std::vector<std::pair<juce::String, int>> named;
    named.reserve (indices.size());
    for (auto k : indices)
        named.emplace_back (displayName (list.getReference (k)), k);
    std::sort (named.begin(), named.end(),
               [] (const auto& a, const auto& b) { return sortsBefore (a.first, b.first); });

    // The id is built from the index in the list, not from the sorted position: index 7 gives 1007
    // wherever its name ends up in the menu.
    const auto item = [&list] (int k) {
        return Item{ firstPluginId + k, itemText (list.getReference (k)) };
    };

    // 25 plug-ins still make one flat group and 26 are split. No plug-ins give no group at all,
    // unlike manufacturerGroups, which returns one empty group for no makers.
    if ((int) named.size() <= maxFlatPlugins)
    {
        Group<Item> all;
        for (const auto& [name, k] : named)
            all.elements.push_back (item (k));
        return all.elements.empty() ? std::vector<Group<Item>>{} : std::vector<Group<Item>>{ all };
    }

    std::vector<Group<Item>> groups{ { "A - F", {} }, { "G - P", {} }, { "Q - Z / Other", {} } };
    for (const auto& [name, k] : named)
    {
        const auto c = upperFirst (name);
        // Names starting with a digit, a sign or a letter outside A to Z, such as "É", land in the
        // last group. Since the names arrive sorted, each group is sorted too.
        groups[c >= 'A' && c <= 'F'   ? 0
               : c >= 'G' && c <= 'P' ? 1
                                      : 2]
            .elements.push_back (item (k));
    }
    return nonEmpty (std::move (groups));
}

std::vector<Group<juce::String>> manufacturerGroups (const juce::StringArray& makers)
{
    if (makers.size() <= maxFlatMakers)
        return { { {}, { makers.begin(), makers.end() } } };

    std::vector<Group<juce::String>> groups{
        { "A - D", {} }, { "E - K", {} }, { "L - R", {} }, { "S - Z", {} }, { "Other", {} }
    };
    for (const auto& maker : makers)
    {
        const auto c = upperFirst (maker);
        // An empty maker, which the insert windows can pass, goes to "Other" along with digits and
        // signs. The makers keep the order they came in, so the caller has to sort them first.
        const auto g = c >= 'A' && c <= 'D'   ? 0
                       : c >= 'E' && c <= 'K' ? 1
                       : c >= 'L' && c <= 'R' ? 2
                       : c >= 'S' && c <= 'Z' ? 3
                                              : 4;
        groups[(size_t) g].elements.push_back (maker);
    }
    return nonEmpty (std::move (groups));
}

std::optional<juce::PluginDescription>
chosenPlugin (const juce::Array<juce::PluginDescription>& copy, int itemId,
              const juce::KnownPluginList& current)
{
    // Built-in id 20 gives -980 and is refused; with 50 plug-ins in the copy, 1049 is the last id
    // accepted.
    const auto k = itemId - firstPluginId;
    if (k < 0 || k >= copy.size())
        return std::nullopt;

    const auto& chosen = copy.getReference (k);
    for (const auto& d : current.getTypes())
        if (d.isDuplicateOf (chosen) && d.fileOrIdentifier == chosen.fileOrIdentifier)
            return d;

    return std::nullopt;
}
} // namespace PluginLibraryGroups
