#pragma once

#include <juce_core/juce_core.h>

/** The factory presets of the four synthesizer instruments: files the first-run
    job writes into the preset folders of the application-data folder, where the
    instrument panels list them beside the user's own presets.

    A preset is the file `<appData>/Presets/<category>/<name>.xml` holding one
    element "PRESET" whose attributes are the instrument's parameters. A factory
    file is written only when nothing of its name exists: one the user deleted
    comes back at the next start, one the user saved over is never rewritten.
    The installers report nothing; a file that cannot be written is missing
    until a later start manages it. */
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

/** `<appData>/Presets/<category>`. Any thread. */
juce::File categoryFolder (const juce::File& appData, const char* category);

/** Each creates its category folder when missing and writes its presets that
    have no file yet. Any thread (the first-run job calls them in this order). */
void installMonoSynthFactoryPresets (const juce::File& appData);
void installPolySynthFactoryPresets (const juce::File& appData);
void installTannerinFactoryPresets (const juce::File& appData);
void installStageKeyboardFactoryPresets (const juce::File& appData);
} // namespace FactoryPresets
