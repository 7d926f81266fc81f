/*
 * Keeps the map from MIDI keys to target texts, resolves it into a sorted table for lookup, and
 * turns a control position from 0 to 1 into settings of the built-in instruments. Changes to the
 * map end in rebuild, which resolves the texts again. Learning passes through two atomics:
 * startLearning arms a generation, completeLearning claims it and posts the key under it, and
 * takeLearnedBinding pairs that key with the target if the generation still matches. The map is
 * saved and loaded as XML, with the texts rather than the resolved bindings.
 */
#include "MidiLearn.h"

#include "reels/SettingsWriter.h"
#include "reels/XmlReadGate.h"

#include <algorithm>
#include <array>

namespace
{
constexpr const char* rootTag = "GLOBAL_MIDI_MAP";
constexpr const char* bindingTag = "BINDING";
constexpr const char* keyAttribute = "cc";
constexpr const char* targetAttribute = "id";

// Button target texts, in Button order; stored in midi_map.xml.
constexpr std::array<const char*, 14> buttonTargets{ "play_button",   "stop_button", "rec_button",
                                                     "rew_button",    "ff_button",   "rtz_button",
                                                     "zero_button",   "loop_clear",  "loop_in",
                                                     "loop_out",      "loop_toggle", "click_toggle",
                                                     "clear_defects", "loop_cut" };

// Control keys of the built-in instruments, in comparison order. The panels
// name their controls with these (component IDs), and midi_map.xml stores them.
constexpr std::array<const char*, 23> monoSynthKeys{
    "OCTAVE", "TUNE",    "WAVE1",  "WAVE2",     "TUNE2",  "MIX1", "MIX2",   "NOISE",
    "GLIDE",  "LFORATE", "LFOAMT", "LFOTARGET", "CUTOFF", "RES",  "ENVMOD", "FA",
    "FD",     "FS",      "FR",     "AA",        "AD",     "AS",   "AR"
};
// These are rows 0 to 5 and the pad prefixes continue at 6, so a name added here also shifts the
// pad cases in applyRhythmMachineControl.
constexpr std::array<const char*, 6> rhythmMachineKeys{ "VOL",   "BPM",  "STEPS",
                                                        "SWING", "PLAY", "SYNC" };
// Each prefix must stay two characters long: resolveControl reads the pad number from the third
// character on.
constexpr std::array<const char*, 3> rhythmPadPrefixes{ "V_", "T_", "L_" };
// A name's index is its case number in applyPolySynthControl, CUTOFF being 24 for example.
// Inserting or moving a name means renumbering the cases there; the other instruments' tables are
// tied to their switches in the same way.
constexpr std::array<const char*, 36> polySynthKeys{
    "VOL",   "TUNE",  "GLIDE",   "VEL",       "PMOD_FA", "PMOD_OA", "PMOD_F", "PMOD_PW", "O1WAVE",
    "SYNC",  "O1OCT", "O1PW",    "O1MIX",     "O2WAVE",  "O2MODE",  "O2OCT",  "O2FINE",  "O2PW",
    "O2MIX", "NOISE", "LFOWAVE", "LFOTARGET", "LFORATE", "LFOAMT",  "CUTOFF", "RES",     "ENVMOD",
    "TRACK", "FA",    "FD",      "FS",        "FR",      "AA",      "AD",     "AS",      "AR"
};
constexpr std::array<const char*, 25> tannerinKeys{
    "SLIDE", "VOL",  "OCTAVE", "LFORATE", "LFOAMT", "LFODELAY", "LFOATTACK", "WAVE1",    "WAVE2",
    "MIX1",  "MIX2", "TUNE2",  "FINE2",   "CUTOFF", "RES",      "ENVMOD",    "FILTTYPE", "FA",
    "FD",    "FS",   "FR",     "AA",      "AD",     "AS",       "AR"
};
constexpr std::array<const char*, 6> stageKeyboardKeys{ "VOL",    "DRIVE",    "BASS",
                                                        "TREBLE", "TREMRATE", "TREMDEPTH" };

// The comparison is exact, including case. An unknown key gives -1, which applyControl ignores.
template <size_t n>
int rowOf (const std::array<const char*, n>& keys, const juce::String& key)
{
    for (size_t row = 0; row < n; ++row)
        if (key == keys[row])
            return (int) row;

    return -1;
}

/** The panels' knob law: start lo, end hi, skew 0.3, not snapped to its 0.1 step. */
float skew (float lo, float hi, float x) noexcept
{
    // A skew of 0.3 raises x to the power 1 / 0.3, giving the low end most of the travel: from 20
    // to 20000, x = 0.5 lands near 2002 instead of 10010.
    return juce::NormalisableRange<float> (lo, hi, 0.1f, 0.3f).convertFrom0to1 (x);
}

int truncated (float v) noexcept
{
    // The cast cuts toward zero, so a range that crosses zero has a wider step there. With 6x - 3,
    // any x between 1/3 and 2/3 gives 0, while -3 and 3 come only at the very ends.
    return (int) v;
}

void applyRhythmMachineControl (RhythmMachine& r, int row, int pad, float x) noexcept
{
    const auto padIndex = (size_t) pad;
    // The pad number comes from the target text and may be any integer, so it is checked before it
    // indexes the pad arrays.
    const auto padOk = pad >= 0 && pad < RhythmMachine::numPads;

    switch (row)
    {
    case 0:
        r.volume = x;
        break;
    case 1:
        r.tempoBpm = 200.0f * x + 40.0f;
        break;
    case 2:
        // Gives 1 to 16 steps: x = 0.5 makes 8.5 and so 8, and 16 is reached only at x = 1.
        r.sequenceLength = truncated (15.0f * x + 1.0f);
        break;
    case 3:
        r.swing = x;
        break;
    case 4:
        // Switches turn on strictly above the middle; exactly 0.5 is off.
        r.playing = x > 0.5f;
        break;
    case 5:
        r.tempoSync = x > 0.5f;
        break;
    case 6:
        if (padOk)
            r.padVolume[padIndex] = x;
        break;
    case 7:
        // Spans -12 to 12 with 0 at the middle of the travel.
        if (padOk)
            r.padTune[padIndex] = 24.0f * x - 12.0f;
        break;
    case 8:
        if (padOk)
            r.padLength[padIndex] = x;
        break;
    default:
        break;
    }
}

void applyTannerinControl (TannerinSynth& t, int row, float x) noexcept
{
    switch (row)
    {
    case 0:
        // Runs from 36 to 84 without rounding, so the pitch glides between whole notes.
        t.slidePitch = 48.0f * x + 36.0f;
        break;
    case 1:
        t.volume = x;
        break;
    case 2:
        t.octave = truncated (6.0f * x - 3.0f);
        break;
    case 3:
        t.lfoRateHz = 19.0f * x + 1.0f;
        break;
    case 4:
        t.lfoAmount = 2.0f * x;
        break;
    case 5:
        t.lfoDelayMs = 2000.0f * x;
        break;
    case 6:
        t.lfoAttackMs = 2000.0f * x;
        break;
    case 7:
        // Yields 0 below the middle, 1 from there on, and 2 only at full travel.
        t.osc1Wave = truncated (2.0f * x);
        break;
    case 8:
        t.osc2Wave = truncated (2.0f * x);
        break;
    case 9:
        t.osc1Level = x;
        break;
    case 10:
        t.osc2Level = x;
        break;
    case 11:
        t.osc2Interval = 48.0f * x - 24.0f;
        break;
    case 12:
        t.osc2FineCents = 200.0f * x - 100.0f;
        break;
    case 13:
        t.cutoffHz = skew (20.0f, 20000.0f, x);
        break;
    case 14:
        t.resonance = 0.95f * x;
        break;
    case 15:
        t.filterEnvAmountHz = 10000.0f * x;
        break;
    case 16:
        t.filterMode = truncated (2.0f * x);
        break;
    case 17:
        t.filterAttackMs = skew (1.0f, 2000.0f, x);
        break;
    case 18:
        t.filterDecayMs = skew (10.0f, 2000.0f, x);
        break;
    case 19:
        t.filterSustain = x;
        break;
    case 20:
        t.filterReleaseMs = skew (10.0f, 2000.0f, x);
        break;
    case 21:
        t.ampAttackMs = skew (2.0f, 2000.0f, x);
        break;
    case 22:
        t.ampDecayMs = skew (10.0f, 2000.0f, x);
        break;
    case 23:
        t.ampSustain = x;
        break;
    case 24:
        t.ampReleaseMs = skew (10.0f, 2000.0f, x);
        break;
    default:
        break;
    }
}

void applyStageKeyboardControl (StageKeyboard& k, int row, float x) noexcept
{
    switch (row)
    {
    case 0:
        k.volume = 2.0f * x;
        break;
    case 1:
        k.drive = x;
        break;
    case 2:
        // Centred like the treble below: x = 0.5 gives 0, and the ends give -1 and 1.
        k.bass = 2.0f * x - 1.0f;
        break;
    case 3:
        k.treble = 2.0f * x - 1.0f;
        break;
    case 4:
        // The 0.1 offset keeps the rate from reaching zero; the top is 15 Hz.
        k.tremoloRateHz = 14.9f * x + 0.1f;
        break;
    case 5:
        k.tremoloDepth = x;
        break;
    default:
        break;
    }
}

constexpr std::uint64_t packLearned (std::uint32_t generation, int key) noexcept
{
    // The generation fills the upper 32 bits and the key the lower: generation 3 with key 74 gives
    // 3 x 2^32 + 74. Going through uint32 stops a negative key from spreading its sign over the
    // generation. As a generation is never 0, the word is nonzero even for key 0, which leaves 0
    // free to mean that nothing waits.
    return ((std::uint64_t) generation << 32) | (std::uint32_t) key;
}
} // namespace

//==============================================================================
MidiLearn::MidiLearn (juce::AudioProcessorValueTreeState& parametersToUse, juce::File mapFile)
    : parameters (parametersToUse), file (std::move (mapFile))
{
}

void MidiLearn::startLearning (const juce::String& target)
{
    // A key the callback already handed over belongs to the old target.
    learned.store (0);
    learnTarget = target;

    // Never 0, which means off.
    if (++generation == 0)
        ++generation;

    // Arming comes last, so that a key claimed under this generation finds its target already
    // stored and is not wiped by the clearing above.
    armedGeneration.store (generation);
}

void MidiLearn::cancelLearning()
{
    armedGeneration.store (0);
    learned.store (0);
    learnTarget = {};
}

bool MidiLearn::completeLearning (int fullKey) noexcept
{
    auto armed = armedGeneration.load();

    // Swapping the armed generation for 0 lets only one key win a session. The swap fails when the
    // session was cancelled or armed anew since the load, and the key is then not used for
    // learning.
    if (armed == 0 || ! armedGeneration.compare_exchange_strong (armed, 0))
        return false;

    learned.store (packLearned (armed, fullKey));
    return true;
}

std::optional<std::pair<int, juce::String>> MidiLearn::takeLearnedBinding()
{
    // The exchange empties the slot as it reads, so a learned key is reported once.
    const auto word = learned.exchange (0);

    // A key claimed just before startLearning ran again can arrive late. It still carries the old
    // generation, so it is dropped instead of being bound to the new target.
    if (word == 0 || (std::uint32_t) (word >> 32) != generation)
        return std::nullopt;

    auto target = std::exchange (learnTarget, juce::String());
    return std::make_pair ((int) (std::uint32_t) word, std::move (target));
}

//==============================================================================
bool MidiLearn::add (int key, const juce::String& target)
{
    // One key may drive several targets and one target may have several keys; only an exact repeat
    // of the pair is refused.
    const auto [first, last] = map.equal_range (key);

    if (std::any_of (first, last, [&target] (const auto& entry) { return entry.second == target; }))
        return false;

    map.emplace (key, target); // after the entries of an equal key
    rebuild();
    return true;
}

void MidiLearn::removeTarget (const juce::String& target)
{
    for (auto it = map.begin(); it != map.end();)
        it = it->second == target ? map.erase (it) : std::next (it);

    rebuild();
}

void MidiLearn::removeTargetsWithPrefix (const juce::String& prefix)
{
    // The match is plain text, so the prefix "INST_1" also removes "INST_12_VOL". A caller that
    // means one number has to include the underscore after it.
    for (auto it = map.begin(); it != map.end();)
        it = it->second.startsWith (prefix) ? map.erase (it) : std::next (it);

    rebuild();
}

void MidiLearn::clear()
{
    map.clear();
    rebuild();
}

void MidiLearn::replace (Map newMap)
{
    map = std::move (newMap);
    rebuild();
}

bool MidiLearn::load()
{
    // The file is read into a separate map first, so a failed read leaves the current bindings as
    // they were.
    auto read = readFile (file);

    if (! read.has_value())
        return false;

    replace (std::move (*read));
    return true;
}

// Returns a half-open range, empty when the key has no binding. The pointers lead into the table
// itself and last only until the next rebuild.
std::pair<const MidiLearn::Binding*, const MidiLearn::Binding*>
MidiLearn::findBindings (int key) const noexcept
{
    // Binary search works because rebuild copies the map in key order. With keys 7, 7 and 74,
    // looking up 7 gives the first two entries and looking up 10 gives none.
    const auto first = std::lower_bound (bindings.begin(), bindings.end(), key,
                                         [] (const Binding& b, int k) { return b.key < k; });
    const auto last = std::upper_bound (first, bindings.end(), key,
                                        [] (int k, const Binding& b) { return k < b.key; });
    return { bindings.data() + (first - bindings.begin()),
             bindings.data() + (last - bindings.begin()) };
}

void MidiLearn::rebuild()
{
    std::vector<Binding> resolved;
    resolved.reserve (map.size());

    for (const auto& [key, target] : map)
        resolved.push_back (resolve (key, target));

    // The new table is complete before it replaces the old one, so the exchange itself allocates
    // nothing and resolves no text. The old entries are freed when resolved goes out of scope.
    bindings.swap (resolved);
}

// Tries the forms in a fixed order: instrument control, parameter, button, track arm. A text that
// fits none keeps the default kind, but its entry stays in the map and is therefore still written
// to the file.
MidiLearn::Binding MidiLearn::resolve (int key, const juce::String& target) const
{
    Binding b;
    b.key = key;

    if (target.startsWith ("INST_"))
    {
        // "INST_" type "_" control key: the key is whatever follows the
        // underscore after the number.
        const auto rest = target.substring (5);
        const auto type = rest.getIntValue();
        // Only the first underscore separates, so later ones stay in the control key: "INST_2_V_5"
        // gives type 2 and key "V_5". Without an underscore the key is empty and resolves to row
        // -1.
        const auto underscore = rest.indexOfChar ('_');
        b.kind = Binding::Kind::instrument;
        b.control = resolveControl (type, underscore >= 0 ? rest.substring (underscore + 1)
                                                          : juce::String());
        b.control.type = type;
        return b;
    }

    // Parameters are tried before the button texts, so a parameter ID equal to one of those would
    // win.
    if (auto* parameter = parameters.getParameter (target))
    {
        b.kind = Binding::Kind::parameter;
        b.parameter = parameter;
        return b;
    }

    for (size_t i = 0; i < buttonTargets.size(); ++i)
    {
        if (target == buttonTargets[i])
        {
            b.kind = Binding::Kind::button;
            // The cast relies on buttonTargets and the Button enum having the same order.
            b.button = (Button) i;

            // This button carries a parameter as well, looked up here so that whoever handles the
            // binding needs no search by text.
            if (b.button == Button::clearDefects)
                b.parameter = parameters.getParameter ("AGE");

            return b;
        }
    }

    if (target.startsWith ("ARM_"))
    {
        const auto number = target.substring (4).getIntValue();

        // Rebuilding the text from the number accepts only the plain spelling: "ARM_3" passes,
        // while "ARM_03", "ARM_3x" and a bare "ARM_" do not.
        if (target == "ARM_" + juce::String (number))
        {
            b.kind = Binding::Kind::arm;
            b.trackNumber = number;
        }
    }

    return b;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> MidiLearn::toXml (const Map& map)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    // Entries come out by rising key, and those sharing a key in the order they were added, so
    // reading the file back restores the same order.
    for (const auto& [key, target] : map)
    {
        auto* binding = root->createNewChildElement (bindingTag);
        binding->setAttribute (keyAttribute, key); // "cc" first: the file's order
        binding->setAttribute (targetAttribute, target);
    }

    return root;
}

juce::Result MidiLearn::writeFile (const juce::File& target, const Map& map)
{
    return SettingsWriter::write (target, *toXml (map));
}

std::optional<MidiLearn::Map> MidiLearn::readFile (const juce::File& source)
{
    if (! source.existsAsFile())
        return std::nullopt;

    std::unique_ptr<juce::XmlElement> root;

    // A refused read, an empty result and a foreign root tag all count as no map. A proper root
    // without bindings is different: it gives an empty map, and load then replaces the current one
    // with it.
    if (XmlReadGate::read (source, XmlReadGate::midiMap, root).failed() || root == nullptr
        || root->getTagName() != rootTag)
        return std::nullopt;

    Map read;

    for (auto* child : root->getChildIterator())
    {
        // Text between the elements carries no attributes, so it is passed over.
        if (child->isTextElement())
            continue;

        const auto target = child->getStringAttribute (targetAttribute);

        // An entry without a target is skipped. A key that is absent or not a number reads as 0.
        if (target.isNotEmpty())
            read.emplace (child->getStringAttribute (keyAttribute).getIntValue(), target);
    }

    return read;
}

//==============================================================================
MidiLearn::BuiltInControl MidiLearn::resolveControl (int type, const juce::String& key)
{
    BuiltInControl c;
    c.type = type;

    switch (type)
    {
    case SlotRack::monoSynthType:
        c.row = rowOf (monoSynthKeys, key);
        break;
    case SlotRack::rhythmMachineType:
        c.row = rowOf (rhythmMachineKeys, key);

        // The pad keys: a prefix, then the pad's number.
        if (c.row < 0 && key.length() >= 3)
        {
            // The prefix picks the row and the rest is the pad: "L_4" is the third prefix, so row
            // 6 + 2 = 8 and pad 4. The length test above makes sure that something follows the
            // prefix.
            for (size_t i = 0; i < rhythmPadPrefixes.size(); ++i)
            {
                if (key.startsWith (rhythmPadPrefixes[i]))
                {
                    c.row = (int) (rhythmMachineKeys.size() + i);
                    c.pad = key.substring (2).getIntValue();
                    break;
                }
            }
        }
        break;
    case SlotRack::polySynthType:
        c.row = rowOf (polySynthKeys, key);
        break;
    case SlotRack::tannerinType:
        c.row = rowOf (tannerinKeys, key);
        break;
    case SlotRack::stageKeyboardType:
        c.row = rowOf (stageKeyboardKeys, key);
        break;
    default:
        break;
    }

    return c;
}

void MidiLearn::applyControl (SlotRack::InstrumentPlugin& slot, const BuiltInControl& control,
                              float x) noexcept
{
    // Row numbers mean different things for each instrument, so a binding made for another type
    // than the one now in the slot must do nothing. The same test drops control keys that were not
    // recognised.
    if (slot.type != control.type || control.row < 0)
        return;

    switch (control.type)
    {
    case SlotRack::rhythmMachineType:
        if (slot.rhythmMachine != nullptr)
            applyRhythmMachineControl (*slot.rhythmMachine, control.row, control.pad, x);
        break;
    case SlotRack::tannerinType:
        if (slot.tannerinSynth != nullptr)
            applyTannerinControl (*slot.tannerinSynth, control.row, x);
        break;
    case SlotRack::stageKeyboardType:
        if (slot.stageKeyboard != nullptr)
            applyStageKeyboardControl (*slot.stageKeyboard, control.row, x);
        break;
    case SlotRack::monoSynthType:
        // The two synths take their values through a settings struct, whereas the other
        // instruments are written to directly.
        if (slot.monoSynth != nullptr)
            applyMonoSynthControl (slot.monoSynth->settings, control.row, x);
        break;
    case SlotRack::polySynthType:
        if (slot.polySynth != nullptr)
            applyPolySynthControl (slot.polySynth->settings, control.row, x);
        break;
    default:
        break;
    }
}

void MidiLearn::applyMonoSynthControl (MonoSynth::Settings& s, int row, float x) noexcept
{
    // The cases follow the order of monoSynthKeys.
    switch (row)
    {
    case 0:
        s.octave = truncated (6.0f * x - 3.0f);
        break;
    case 1:
        s.tuneCents = 200.0f * x - 100.0f;
        break;
    case 2:
        s.osc1Wave = truncated (2.0f * x);
        break;
    case 3:
        s.osc2Wave = truncated (2.0f * x);
        break;
    case 4:
        // Covers two octaves either way and is not rounded, so positions between whole semitones
        // detune the oscillator.
        s.osc2TuneSemitones = 48.0f * x - 24.0f;
        break;
    case 5:
        s.osc1Level = x;
        break;
    case 6:
        s.osc2Level = x;
        break;
    case 7:
        s.noiseLevel = x;
        break;
    case 8:
        s.glideMs = 1000.0f * x;
        break;
    case 9:
        // Linear from 0.1 to 50 Hz, so the middle is about 25 Hz; the poly synth's rate is skewed
        // instead.
        s.lfoRateHz = 49.9f * x + 0.1f;
        break;
    case 10:
        s.lfoAmount = x;
        break;
    case 11:
        s.lfoTarget = truncated (x);
        break; // cutoff only at the top
    case 12:
        s.cutoffHz = skew (20.0f, 20000.0f, x);
        break;
    case 13:
        // Full travel stops at 0.95, short of 1.
        s.resonance = 0.95f * x;
        break;
    case 14:
        s.filterEnvAmountHz = 10000.0f * x;
        break;
    case 15:
        s.filterAttackMs = skew (1.0f, 5000.0f, x);
        break;
    case 16:
        s.filterDecayMs = skew (10.0f, 5000.0f, x);
        break;
    case 17:
        s.filterSustain = x;
        break;
    case 18:
        s.filterReleaseMs = skew (10.0f, 5000.0f, x);
        break;
    case 19:
        // The attack starts at 2 ms, while decay and release start at 10 ms; none of them reaches
        // zero.
        s.ampAttackMs = skew (2.0f, 5000.0f, x);
        break;
    case 20:
        s.ampDecayMs = skew (10.0f, 5000.0f, x);
        break;
    case 21:
        s.ampSustain = x;
        break;
    case 22:
        s.ampReleaseMs = skew (10.0f, 5000.0f, x);
        break;
    default:
        break;
    }
}

void MidiLearn::applyPolySynthControl (PolySynth::Settings& s, int row, float x) noexcept
{
    switch (row)
    {
    case 0:
        // The middle of the travel is a gain of 1, and the top doubles it.
        s.volume = 2.0f * x;
        break;
    case 1:
        s.tuneCents = 200.0f * x - 100.0f;
        break;
    case 2:
        s.glideMs = 1000.0f * x;
        break;
    case 3:
        s.velocitySensitivity = x;
        break;
    case 4:
        s.polyModFilterEnvToOsc1 = 24.0f * x;
        break;
    case 5:
        s.polyModOsc2ToOsc1 = 24.0f * x;
        break;
    case 6:
        s.polyModOsc2ToCutoff = x;
        break;
    case 7:
        s.polyModOsc2ToPulseWidth = x;
        break;
    case 8:
        s.osc1Wave = truncated (3.0f * x);
        break;
    case 9:
        s.sync = x > 0.5f;
        break;
    case 10:
        // Gives -2 to 2 with 0 for any x between 1/4 and 3/4; the outermost octaves need the very
        // ends.
        s.osc1Octave = truncated (4.0f * x - 2.0f);
        break;
    case 11:
        // Keeps the width between 0.05 and 0.95, away from 0 and 1, where a pulse would have no
        // second edge.
        s.osc1PulseWidth = 0.9f * x + 0.05f;
        break;
    case 12:
        s.osc1Level = x;
        break;
    case 13:
        s.osc2Wave = truncated (3.0f * x);
        break;
    case 14:
    {
        // One control sets two flags. Mode 0 is normal rate with key tracking, 1 low frequency
        // with tracking, 2 normal rate without tracking, and 3 low frequency without it. x = 0.5
        // gives 1.5 and so mode 1; mode 3 needs full travel.
        const auto mode = truncated (3.0f * x);
        s.osc2LowFrequency = mode == 1 || mode == 3;
        s.osc2KeyTracking = mode < 2;
        break;
    }
    case 15:
        s.osc2Octave = truncated (4.0f * x - 2.0f);
        break;
    case 16:
        s.osc2FineCents = 200.0f * x - 100.0f;
        break;
    case 17:
        s.osc2PulseWidth = 0.9f * x + 0.05f;
        break;
    case 18:
        s.osc2Level = x;
        break;
    case 19:
        s.noiseLevel = x;
        break;
    case 20:
        s.lfoWave = truncated (3.0f * x);
        break;
    case 21:
        s.lfoTarget = truncated (2.0f * x);
        break;
    case 22:
        // The skew leaves room for slow rates: x = 0.5 gives about 5 Hz out of 50.
        s.lfoRateHz = skew (0.01f, 50.0f, x);
        break;
    case 23:
        s.lfoAmount = x;
        break;
    case 24:
        s.cutoffHz = skew (20.0f, 20000.0f, x);
        break;
    case 25:
        s.resonance = 0.95f * x;
        break;
    case 26:
        s.filterEnvAmountHz = 10000.0f * x;
        break;
    case 27:
        s.filterKeyTracking = x;
        break;
    case 28:
        // Same span as the mono synth's filter attack, up to 5000 ms, where the tannerin stops at
        // 2000.
        s.filterAttackMs = skew (1.0f, 5000.0f, x);
        break;
    case 29:
        s.filterDecayMs = skew (10.0f, 5000.0f, x);
        break;
    case 30:
        s.filterSustain = x;
        break;
    case 31:
        s.filterReleaseMs = skew (10.0f, 5000.0f, x);
        break;
    case 32:
        s.ampAttackMs = skew (2.0f, 5000.0f, x);
        break;
    case 33:
        s.ampDecayMs = skew (10.0f, 5000.0f, x);
        break;
    case 34:
        s.ampSustain = x;
        break;
    case 35:
        s.ampReleaseMs = skew (10.0f, 5000.0f, x);
        break;
    default:
        break;
    }
}
