/*
 * Maps action names to keys and turns that map into XML and back. load() replaces the whole map,
 * either with the file's bindings or with defaults that it saves at once. The lookups read the map
 * alone, so a change made through set() reaches the disk only with a later save(). Loaded names
 * are not compared with actionNames(), so an unknown one survives a load and a save.
 */
#include "ShortcutTable.h"

#include "reels/SettingsWriter.h"
#include "reels/XmlReadGate.h"

const juce::StringArray& ShortcutTable::actionNames()
{
    static const juce::StringArray names{ "Play / Stop",
                                          "Record Arm",
                                          "Rewind",
                                          "Fast Forward",
                                          "RTZ",
                                          "Save Reel",
                                          "Save State 2",
                                          "Save State 3",
                                          "Load Auto-Save (Slot 1)",
                                          "Load State 2",
                                          "Load State 3",
                                          "Direct Monitor",
                                          "Enable Click",
                                          "Show Waveforms",
                                          "Page Tracks",
                                          "Musical Keyboard",
                                          "Toggle Full Screen" };
    return names;
}

void ShortcutTable::setDefaults()
{
    map.clear();
    map["Play / Stop"] = juce::KeyPress (juce::KeyPress::spaceKey);
    // JUCE compares letter codes without regard to case, so this also matches a small r.
    map["Record Arm"] = juce::KeyPress ('R');
    // The framework's own F11 code on this platform.
    map["Toggle Full Screen"] = juce::KeyPress (juce::KeyPress::F11Key);
}

juce::Result ShortcutTable::load (const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> xml;

    if (file.existsAsFile())
        xml = XmlReadGate::parseFile (file, XmlReadGate::appSettings);

    if (xml == nullptr || ! xml->hasTagName ("SHORTCUTS"))
    {
        setDefaults();
        return save (file);
    }

    // Cleared only once the root is accepted. A valid document without bindings therefore leaves
    // everything unbound instead of bringing the defaults back.
    map.clear();

    for (auto* child : xml->getChildIterator())
    {
        const auto action = child->getStringAttribute ("action");

        if (action.isEmpty())
            continue;

        // A text character of 0 matches any character in JUCE's key equality, so a loaded binding
        // still equals a real key press that carries one.
        map[action] = juce::KeyPress (child->getIntAttribute ("code"),
                                      juce::ModifierKeys (child->getIntAttribute ("mods")), 0);
    }

    return juce::Result::ok();
}

juce::Result ShortcutTable::save (const juce::File& file) const
{
    juce::XmlElement root ("SHORTCUTS");

    for (const auto& [action, key] : map)
    {
        auto* binding = root.createNewChildElement ("BINDING");
        binding->setAttribute ("action", action);
        binding->setAttribute ("code", key.getKeyCode());
        binding->setAttribute ("mods", key.getModifiers().getRawFlags());
    }

    return SettingsWriter::write (file, root);
}

juce::String ShortcutTable::findAction (const juce::KeyPress& key) const
{
    // Two actions may share a key, and name order decides then: with both on R, "RTZ" wins over
    // "Record Arm", because a capital T sorts before a small e.
    for (const auto& [action, bound] : map)
        if (bound == key)
            return action;

    return {};
}

juce::KeyPress ShortcutTable::get (const juce::String& action) const
{
    // Looked up with find(), since operator[] would add an empty binding that save() would then
    // write.
    const auto found = map.find (action);
    return found != map.end() ? found->second : juce::KeyPress();
}

juce::String ShortcutTable::keyText (const juce::String& action) const
{
    const auto key = get (action);
    return key.getKeyCode() != 0 ? key.getTextDescription() : juce::String ("None");
}
