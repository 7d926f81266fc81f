#pragma once

#include <juce_core/juce_core.h>

/** The built-in instruments' factory presets, written into
    Presets/<category>/ under the application-data folder. Each installer
    writes only the files that are missing, so a preset the user edited stays.
    Any thread. */
namespace FactoryPresets
{
void installMonoSynthFactoryPresets (const juce::File& appData);
void installPolySynthFactoryPresets (const juce::File& appData);
void installTannerinFactoryPresets (const juce::File& appData);
void installStageKeyboardFactoryPresets (const juce::File& appData);
} // namespace FactoryPresets
