#include "FactoryPresets.h"

// The preset tables come with the factory presets' own change; until then a
// first start writes none.
namespace FactoryPresets
{
void installMonoSynthFactoryPresets (const juce::File&) {}
void installPolySynthFactoryPresets (const juce::File&) {}
void installTannerinFactoryPresets (const juce::File&) {}
void installStageKeyboardFactoryPresets (const juce::File&) {}
} // namespace FactoryPresets
