/*
 * Ties each control of the panel to its field in the synth's state through a member pointer, and
 * turns that state into a preset element and back. The table is in panel order and presetOrder in
 * file order; rowOfKey() joins them by key, so either can be arranged without the other. A row
 * holds a float or an int field, and the code tests one pointer and takes the other as set when
 * that one is null.
 */
#include "SlidePanelControls.h"

#include "devices/FactoryPresets.h"

namespace SlidePanelControls
{
namespace
{
using S = TannerinSynth;

constexpr Control knob (const char* caption, const char* id, double minimum, double maximum,
                        double skew, const char* unit, std::atomic<float> S::*field,
                        const char* key, double preset)
{
    // The values are positional and follow the member order of Control, so a member added or moved
    // there must be matched in all three helpers and in the strip's row.
    return { Kind::knob, caption, id,      minimum, maximum, skew, 0.0,
             unit,       field,   nullptr, key,     preset,  false };
}

// For whole steps: interval 1 and no skew. The caller passes one field and null for the other:
// OCTAVE has an int, TUNE 2 a float that moves by whole steps.
constexpr Control stepped (const char* caption, const char* id, double minimum, double maximum,
                           const char* unit, std::atomic<float> S::*floatField,
                           std::atomic<int> S::*intField, const char* key, double preset)
{
    return { Kind::knob, caption,    id,       minimum, maximum, 1.0,  1.0,
             unit,       floatField, intField, key,     preset,  false };
}

constexpr Control choice (const char* caption, const char* id, std::atomic<int> S::*field,
                          const char* key, bool filterItems)
{
    // The range 0 to 2 covers the three items of choiceItems(), and an absent preset key gives 0.
    return { Kind::choice, caption, id,    0.0, 2.0, 1.0,        1.0,
             "",           nullptr, field, key, 0.0, filterItems };
}

// The order of the preset file's keys; "autoGate" follows them.
constexpr std::array<const char*, 24> presetOrder{
    "masterVol", "globalOctave", "waveShape",  "osc2Wave",    "osc1Mix",  "osc2Mix",
    "osc2Tune",  "osc2Fine",     "filterType", "synthCutoff", "synthRes", "synthEnvMod",
    "fEnvA",     "fEnvD",        "fEnvS",      "fEnvR",       "aEnvA",    "aEnvD",
    "aEnvS",     "aEnvR",        "lfoRate",    "lfoAmt",      "lfoDelay", "lfoAttack"
};

// Compares the text, not the pointers. The strip's null key is skipped before a string is made
// from it. Null comes back for a key without a row.
const Control* rowOfKey (const char* key)
{
    for (const auto& c : table)
        if (c.presetKey != nullptr && juce::String (c.presetKey) == key)
            return &c;

    return nullptr;
}
} // namespace

// Component IDs are MIDI-learn keys and preset keys a file format: never rename.
const std::array<Control, numControls> table{ {
    { Kind::strip, "", "SLIDE", 36.0, 84.0, 1.0, 0.0, "", &S::slidePitch, nullptr, nullptr, 60.0,
      false },
    knob ("MASTER", "VOL", 0, 1, 1, "", &S::volume, "masterVol", 1.0),
    stepped ("OCTAVE", "OCTAVE", -3, 3, " oct", nullptr, &S::octave, "globalOctave", 1.0),
    knob ("VIB RATE", "LFORATE", 1, 20, 1, " Hz", &S::lfoRateHz, "lfoRate", 6.0),
    knob ("VIB DEPTH", "LFOAMT", 0, 2, 1, "", &S::lfoAmount, "lfoAmt", 0.0),
    knob ("VIB DELAY", "LFODELAY", 0, 2000, 1, " ms", &S::lfoDelayMs, "lfoDelay", 0.0),
    knob ("VIB ATTACK", "LFOATTACK", 0, 2000, 1, " ms", &S::lfoAttackMs, "lfoAttack", 0.0),
    knob ("LEVEL 1", "MIX1", 0, 1, 1, "", &S::osc1Level, "osc1Mix", 1.0),
    stepped ("TUNE 2", "TUNE2", -24, 24, " st", &S::osc2Interval, nullptr, "osc2Tune", 12.0),
    knob ("FINE 2", "FINE2", -100, 100, 1, " ct", &S::osc2FineCents, "osc2Fine", 0.0),
    knob ("LEVEL 2", "MIX2", 0, 1, 1, "", &S::osc2Level, "osc2Mix", 0.3),
    knob ("CUTOFF", "CUTOFF", 20, 20000, 0.3, " Hz", &S::cutoffHz, "synthCutoff", 2000.0),
    knob ("RESONANCE", "RES", 0, 0.95, 1, "", &S::resonance, "synthRes", 0.1),
    knob ("ENV MOD", "ENVMOD", 0, 10000, 1, " Hz", &S::filterEnvAmountHz, "synthEnvMod", 0.0),
    knob ("ATTACK", "FA", 1, 2000, 0.3, " ms", &S::filterAttackMs, "fEnvA", 5.0),
    knob ("DECAY", "FD", 10, 2000, 0.3, " ms", &S::filterDecayMs, "fEnvD", 500.0),
    knob ("SUSTAIN", "FS", 0, 1, 1, "", &S::filterSustain, "fEnvS", 1.0),
    knob ("RELEASE", "FR", 10, 2000, 0.3, " ms", &S::filterReleaseMs, "fEnvR", 500.0),
    knob ("ATTACK", "AA", 2, 2000, 0.3, " ms", &S::ampAttackMs, "aEnvA", 407.0),
    knob ("DECAY", "AD", 10, 2000, 0.3, " ms", &S::ampDecayMs, "aEnvD", 500.0),
    knob ("SUSTAIN", "AS", 0, 1, 1, "", &S::ampSustain, "aEnvS", 1.0),
    knob ("RELEASE", "AR", 10, 2000, 0.3, " ms", &S::ampReleaseMs, "aEnvR", 1100.0),
    choice ("WAVE 1", "WAVE1", &S::osc1Wave, "waveShape", false),
    choice ("WAVE 2", "WAVE2", &S::osc2Wave, "osc2Wave", false),
    choice ("TYPE", "FILTTYPE", &S::filterMode, "filterType", true),
} };

double Control::valueIn (const TannerinSynth& synth) const noexcept
{
    return floatField != nullptr ? (double) (synth.*floatField).load()
                                 : (double) (synth.*intField).load();
}

void Control::store (TannerinSynth& synth, double value) const noexcept
{
    // The int branch cuts toward zero: 2.9 stores 2 and -2.9 stores -2. Neither branch limits the
    // value to the control's range.
    if (floatField != nullptr)
        (synth.*floatField) = (float) value;
    else
        (synth.*intField) = (int) value;
}

juce::StringArray choiceItems (const Control& control)
{
    return control.filterItems ? juce::StringArray{ "Low Pass", "High Pass", "Band Pass" }
                               : juce::StringArray{ "Sine", "Sawtooth", "Square" };
}

std::unique_ptr<juce::XmlElement> makePresetElement (const TannerinSynth& synth, bool autoGate)
{
    auto element = std::make_unique<juce::XmlElement> (FactoryPresets::presetTag);

    for (const auto* key : presetOrder)
    {
        // A key added to presetOrder needs a table row with the same key, here and when reading,
        // because the row is used straight away.
        const auto* c = rowOfKey (key);
        jassert (c != nullptr); // every preset key has its row

        // The field's type picks the overload, so an octave is written as 1 and not 1.0.
        if (c->intField != nullptr)
            element->setAttribute (key, (synth.*(c->intField)).load());
        else
            element->setAttribute (key, (double) (synth.*(c->floatField)).load());
    }

    element->setAttribute (autoGateKey, autoGate ? 1 : 0);
    return element;
}

bool applyPresetElement (TannerinSynth& synth, const juce::XmlElement& element)
{
    for (const auto* key : presetOrder)
    {
        const auto* c = rowOfKey (key);

        // The default is the table's, not the field's present value: an element without
        // "synthCutoff" sets 2000 Hz whatever was there before. Fields are stored one by one, so
        // another thread may read a mix of old and new for a moment.
        if (c->intField != nullptr)
            (synth.*(c->intField)) = element.getIntAttribute (key, (int) c->presetDefault);
        else
            (synth.*(c->floatField)) = (float) element.getDoubleAttribute (key, c->presetDefault);
    }

    return element.getBoolAttribute (autoGateKey, false);
}
} // namespace SlidePanelControls
