#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The factory presets of the four synthesizer instruments: elements that the
    engine's first-run job writes through the settings writer into the preset
    folders of the application-data folder, where the instrument panels list
    them beside the user's own presets.

    A preset is the file `<appData>/Presets/<category>/<name>.xml` holding one
    element "PRESET" whose attributes are the instrument's parameters. A factory
    file is written only when nothing of its name exists: one the user deleted
    comes back at the next start, one the user saved over is never rewritten. */
namespace FactoryPresets
{
/** The folder inside the application-data folder that holds the categories. */
inline constexpr const char* presetsFolderName = "Presets";

/** Category folders, one per instrument. They are folder names on the user's
    disk that the panels read: never rename them. */
inline constexpr const char* monoSynthCategory = "MonoBass";
inline constexpr const char* polySynthCategory = "PolySynth";
inline constexpr const char* slideCategory = "SlideSynth"; // TannerinSynth's
inline constexpr const char* stageKeyboardCategory = "StageKeyboard";
inline constexpr const char* rhythmMachineCategory = "KadriloRhythm";

/** The root element of a preset file. */
inline constexpr const char* presetTag = "PRESET";

/** The categories that have factory presets, in the order they are installed. */
inline constexpr const char* installedCategories[] = { monoSynthCategory, polySynthCategory,
                                                       slideCategory, stageKeyboardCategory };

/** One factory preset: its name (the file's, without ".xml") and its element. */
struct Preset
{
    juce::String name;
    juce::XmlElement element;
};

/** `<appData>/Presets/<category>`. Any thread. */
juce::File categoryFolder (const juce::File& appData, const char* category);

/** `<appData>/Presets/<category>/<name>.xml`. Any thread. */
juce::File presetFile (const juce::File& appData, const char* category, const juce::String& name);

/** The factory presets of `category` in table order; none for a category
    without them. Any thread. */
std::vector<Preset> presetsOf (const juce::String& category);
} // namespace FactoryPresets
