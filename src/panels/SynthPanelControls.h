#pragma once

#include "devices/SynthBlocks.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The control tables of the synthesizer panels. One row per knob or choice
    box, in the order the panel makes them (which is also the order of its
    captions): caption, component ID (the MIDI-learn key), range, unit, skew,
    the value a missing preset key gives, the preset key and the settings
    field the control edits. The panel's construction, edits, polling and
    tests all run over the table. Message thread. */
namespace SynthPanelControls
{
enum class Kind
{
    knob,
    choice
};

/** What a row shows and how it is made, whatever its settings type. */
struct Spec
{
    juce::String caption;
    juce::String id;
    Kind kind = Kind::knob;
    double minimum = 0.0, maximum = 1.0, interval = 0.0; // knobs
    juce::String suffix;                                 // knobs: formatKnobValue's unit
    double skew = 1.0;
    juce::StringArray items;      // choices, ids from 1
    double defaultValue = 0.0;    // knob value or choice id a missing preset key gives
    juce::StringArray presetKeys; // attributes the field is stored under

    bool isChoice() const noexcept { return kind == Kind::choice; }
};

/** A row of a panel over `Settings`, whose fields are relaxed atomics. A
    knob shows a float or an int field; a choice box shows an int field as
    id = field + 1, a switch as id 2 when on and 1 when off, or two switches
    as id = 1 + (first on ? 1 : 0) + (second on ? 0 : 2). */
template <typename Settings>
struct Row
{
    Spec spec;
    SynthBlocks::Setting<float> Settings::*real = nullptr;
    SynthBlocks::Setting<int> Settings::*whole = nullptr;
    SynthBlocks::Setting<bool> Settings::*first = nullptr;
    SynthBlocks::Setting<bool> Settings::*second = nullptr;

    /** A knob over a float field; continuous. */
    static Row knob (const char* caption, const char* id, double minimum, double maximum,
                     const char* suffix, double skew, double defaultValue, const char* presetKey,
                     SynthBlocks::Setting<float> Settings::*field)
    {
        auto row = make (caption, id, Kind::knob, minimum, maximum, presetKey, defaultValue);
        row.spec.suffix = suffix;
        row.spec.skew = skew;
        row.real = field;
        return row;
    }

    /** A knob over an int field, in whole steps; the value is truncated. */
    static Row steppedKnob (const char* caption, const char* id, double minimum, double maximum,
                            const char* suffix, int defaultValue, const char* presetKey,
                            SynthBlocks::Setting<int> Settings::*field)
    {
        auto row = make (caption, id, Kind::knob, minimum, maximum, presetKey, defaultValue);
        row.spec.suffix = suffix;
        row.spec.interval = 1.0;
        row.whole = field;
        return row;
    }

    /** A choice box over an int field holding the item's index. */
    static Row choice (const char* caption, const char* id, juce::StringArray items,
                       int defaultIndex, const char* presetKey,
                       SynthBlocks::Setting<int> Settings::*field)
    {
        auto row = make (caption, id, Kind::choice, 1.0, (double) items.size(), presetKey,
                         defaultIndex + 1.0);
        row.spec.items = std::move (items);
        row.whole = field;
        return row;
    }

    /** A choice box over a switch: id 2 is on, any other id off. */
    static Row switchChoice (const char* caption, const char* id, juce::StringArray items,
                             bool defaultOn, const char* presetKey,
                             SynthBlocks::Setting<bool> Settings::*field)
    {
        auto row = choice (caption, id, std::move (items), defaultOn ? 1 : 0, presetKey, nullptr);
        row.first = field;
        return row;
    }

    /** A choice box over two switches (four items): the id adds 1 while the
        first is on and 2 while the second is off. */
    static Row twoSwitchChoice (const char* caption, const char* id, juce::StringArray items,
                                int defaultId, const char* firstKey,
                                SynthBlocks::Setting<bool> Settings::*firstField,
                                const char* secondKey,
                                SynthBlocks::Setting<bool> Settings::*secondField)
    {
        auto row = switchChoice (caption, id, std::move (items), false, firstKey, firstField);
        row.spec.defaultValue = defaultId;
        row.spec.presetKeys.add (secondKey);
        row.second = secondField;
        return row;
    }

    static Row make (const char* caption, const char* id, Kind kind, double minimum, double maximum,
                     const char* presetKey, double defaultValue)
    {
        Row row;
        row.spec.caption = caption;
        row.spec.id = id;
        row.spec.kind = kind;
        row.spec.minimum = minimum;
        row.spec.maximum = maximum;
        row.spec.presetKeys.add (presetKey);
        row.spec.defaultValue = defaultValue;
        return row;
    }

    /** The control's value of the field: the knob's value or the choice's id. */
    double read (const Settings& s) const noexcept
    {
        if (real != nullptr)
            return (double) (s.*real).load();
        if (whole != nullptr)
            return (double) (s.*whole).load() + (spec.isChoice() ? 1.0 : 0.0);
        if (first == nullptr)
            return 0.0;

        const auto on = (s.*first).load();

        if (second == nullptr)
            return on ? 2.0 : 1.0;

        return 1.0 + (on ? 1.0 : 0.0) + ((s.*second).load() ? 0.0 : 2.0);
    }

    /** Stores a knob's value or a choice's id into the field. */
    void write (Settings& s, double value) const noexcept
    {
        const auto id = (int) value;

        if (real != nullptr)
            (s.*real).store ((float) value);
        else if (whole != nullptr)
            (s.*whole).store (spec.isChoice() ? id - 1 : (int) value);
        else if (first != nullptr && second == nullptr)
            (s.*first).store (id == 2);
        else if (first != nullptr)
        {
            (s.*first).store (id == 2 || id == 4);
            (s.*second).store (id == 1 || id == 2);
        }
    }
};

/** A row bound to one settings object, as the panel keeps it. */
struct BoundRow
{
    Spec spec;
    std::function<double()> read;
    std::function<void (double)> write;
};

/** The rows bound to a synthesizer's settings; none without a synthesizer. */
template <typename Synth>
std::vector<BoundRow> bind (const std::vector<Row<typename Synth::Settings>>& rows, Synth* synth)
{
    if (synth == nullptr)
        return {};

    auto& settings = synth->settings;

    std::vector<BoundRow> bound;

    for (const auto& row : rows)
        bound.push_back ({ row.spec, [row, &settings] { return row.read (settings); },
                           [row, &settings] (double v) { row.write (settings, v); } });

    return bound;
}

/** The filter's rows both synthesizers share: CUTOFF, RESONANCE, ENV MOD. */
template <typename Settings>
std::vector<Row<Settings>> filterRows()
{
    using R = Row<Settings>;
    using S = SynthBlocks::SubtractiveSettings;
    return { R::knob ("CUTOFF", "CUTOFF", 20.0, 20000.0, " Hz", 0.3, 1000.0, "synthCutoff",
                      &S::cutoffHz),
             R::knob ("RESONANCE", "RES", 0.0, 0.95, "", 1.0, 0.5, "synthRes", &S::resonance),
             R::knob ("ENV MOD", "ENVMOD", 0.0, 10000.0, " Hz", 1.0, 4000.0, "synthEnvMod",
                      &S::filterEnvAmountHz) };
}

/** The filter envelope's and the amplitude envelope's rows, ATTACK, DECAY,
    SUSTAIN and RELEASE each. */
template <typename Settings>
std::vector<Row<Settings>> envelopeRows()
{
    using R = Row<Settings>;
    using S = SynthBlocks::SubtractiveSettings;
    return {
        R::knob ("ATTACK", "FA", 1.0, 5000.0, " ms", 0.3, 5.0, "fEnvA", &S::filterAttackMs),
        R::knob ("DECAY", "FD", 10.0, 5000.0, " ms", 0.3, 500.0, "fEnvD", &S::filterDecayMs),
        R::knob ("SUSTAIN", "FS", 0.0, 1.0, "", 1.0, 0.2, "fEnvS", &S::filterSustain),
        R::knob ("RELEASE", "FR", 10.0, 5000.0, " ms", 0.3, 500.0, "fEnvR", &S::filterReleaseMs),
        R::knob ("ATTACK", "AA", 2.0, 5000.0, " ms", 0.3, 5.0, "aEnvA", &S::ampAttackMs),
        R::knob ("DECAY", "AD", 10.0, 5000.0, " ms", 0.3, 500.0, "aEnvD", &S::ampDecayMs),
        R::knob ("SUSTAIN", "AS", 0.0, 1.0, "", 1.0, 1.0, "aEnvS", &S::ampSustain),
        R::knob ("RELEASE", "AR", 10.0, 5000.0, " ms", 0.3, 500.0, "aEnvR", &S::ampReleaseMs)
    };
}

/** Appends `more` to `rows`. */
template <typename Settings>
void append (std::vector<Row<Settings>>& rows, const std::vector<Row<Settings>>& more)
{
    rows.insert (rows.end(), more.begin(), more.end());
}
} // namespace SynthPanelControls
