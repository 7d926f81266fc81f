#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** The editor's keyboard shortcuts: one key per action name, kept in
    shortcuts.xml in the application-data folder.

    The file: root "SHORTCUTS", one "BINDING" per entry in the table's order
    (action names by code point) with "action", "code" and "mods" (1 Shift,
    2 Ctrl, 4 Alt), in the framework's XML text format. These names are a
    file format: never rename them. The text character is not stored.
    Message thread. */
class ShortcutTable
{
public:
    using Map = std::map<juce::String, juce::KeyPress>;

    /** The actions the editor dispatches, in the order the shortcuts page lists them. */
    static const juce::StringArray& actionNames();

    static constexpr const char* fileName = "shortcuts.xml";

    /** Space plays and stops, R arms recording, F11 switches full screen;
        nothing else is bound. */
    void setDefaults();

    /** Reads `file`; a missing file, a folder, an unreadable document or one
        whose root is not "SHORTCUTS" gives the defaults and writes them (the
        result of that write; ok when nothing was written). Children without
        an action are skipped; a missing code or mods reads as 0; the last of a
        repeated action wins. */
    juce::Result load (const juce::File& file);

    /** Writes the whole table over `file` through the settings writer, making
        its folder when missing; a failure names the file and the reason. */
    juce::Result save (const juce::File& file) const;

    /** The first action, in table order, whose key equals `key` by the
        framework's key equality; empty when none. */
    juce::String findAction (const juce::KeyPress& key) const;

    /** The action's key; a key without a code when it has none. */
    juce::KeyPress get (const juce::String& action) const;
    void set (const juce::String& action, const juce::KeyPress& key) { map[action] = key; }
    bool contains (const juce::String& action) const { return map.count (action) != 0; }

    /** The key's text for the shortcuts page: its description, or "None"
        while the action is unbound or bound to key code 0. */
    juce::String keyText (const juce::String& action) const;

    const Map& getMap() const noexcept { return map; }

private:
    Map map;
};
