#pragma once

#include "SlotRack.h"
#include "devices/MonoSynth.h"
#include "devices/PolySynth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

/** The MIDI map (bindings of MIDI keys to controls of the machine), the learn
    state, the map's file and the control tables of the built-in instruments.

    A key is the controller number (0-127), 128 + the note number, or 256 for
    the pitch wheel; a learned binding is stored under channel (1-16) x 1000 +
    that key. A binding stored under a bare key matches every channel.

    Thread contract: the map and its resolved form change only on the message
    thread under the engine's slot lock; the callback reads the resolved form
    (findBindings) with that lock held, so it never compares target texts. The
    learn flag is read from any thread; a learn is completed by the callback
    with a lock-free hand-over that the message thread takes
    (takeLearnedBinding) and turns into a binding. */
class MidiLearn
{
public:
    /** The map: entries with equal keys keep their insertion order. */
    using Map = std::multimap<int, juce::String>;

    /** In the application-data folder; the name is part of the format. */
    static constexpr const char* fileName = "midi_map.xml";

    /** Button targets, in the order the callback compares them. Their texts
        are stored in midi_map.xml: never rename. */
    enum class Button
    {
        play,
        stop,
        record,
        rewind,
        fastForward,
        returnToZero,
        zero,
        loopClear,
        loopIn,
        loopOut,
        loopToggle,
        clickToggle,
        clearDefects,
        loopCut
    };

    /** A control of a built-in instrument type: the row of its table (-1 when
        the key names none) and, for the rhythm machine's pad rows, the pad. */
    struct BuiltInControl
    {
        int type = 0;
        int row = -1;
        int pad = -1;
    };

    /** One map entry, resolved when the map changes. */
    struct Binding
    {
        enum class Kind
        {
            none, // a target that names nothing: the event is consumed, nothing moves
            parameter,
            button,
            arm,
            instrument
        };

        int key = 0;
        Kind kind = Kind::none;
        juce::RangedAudioParameter* parameter = nullptr; // parameter; AGE for clearDefects
        Button button = Button::play;
        int trackNumber = 0; // arm: 1-based
        BuiltInControl control;
    };

    /** Message thread. */
    MidiLearn (juce::AudioProcessorValueTreeState& parameters, juce::File mapFile);

    //==============================================================================
    // Learn state

    /** Stores the target, then arms (a second call replaces the target).
        Message thread. */
    void startLearning (const juce::String& target);
    /** Disarms, then empties the target. Message thread. */
    void cancelLearning();
    /** Any thread. */
    bool isLearning() const noexcept { return armedGeneration.load() != 0; }
    /** The target waiting for a message; empty when none. Message thread. */
    juce::String getLearnTarget() const { return learnTarget; }

    /** Ends learning with the event's full key when learning is armed, handing
        the key over to the message thread; false when not armed. Audio thread;
        lock- and allocation-free. */
    bool completeLearning (int fullKey) noexcept;

    /** The binding a completed learn asked for (key, target), once; ends the
        learn on this side (the target becomes empty). Nothing when no learn
        was completed, or when it was completed for a target since replaced or
        cancelled. Message thread. */
    std::optional<std::pair<int, juce::String>> takeLearnedBinding();

    //==============================================================================
    // The map. Message thread, with the slot lock held, unless said otherwise.

    const Map& getMap() const noexcept { return map; }

    /** Adds the entry unless one with that key and exactly that target exists;
        true when it was added. */
    bool add (int key, const juce::String& target);
    /** Erases every entry whose target equals the text. */
    void removeTarget (const juce::String& target);
    /** Erases every binding whose target begins with `prefix`. */
    void removeTargetsWithPrefix (const juce::String& prefix);
    void clear();
    /** Replaces the map (a read file). */
    void replace (Map newMap);

    /** The resolved entries bound to one key, in map order. Audio thread, with
        the slot lock held; lock- and allocation-free. */
    std::pair<const Binding*, const Binding*> findBindings (int key) const noexcept;

    /** Writes the map to its file; failures are reported, the map stays.
        Message thread, without the slot lock. */
    juce::Result save (const Map& mapToWrite) const { return writeFile (file, mapToWrite); }

    /** Reads the map's file: a missing, unreadable or foreign file leaves the
        map as it is (false). Message thread, with the slot lock held. */
    bool load();

    const juce::File& getFile() const noexcept { return file; }

    //==============================================================================
    // The file, as plain functions. Any thread.

    /** "GLOBAL_MIDI_MAP" with one "BINDING" per entry ("cc" the key, "id" the
        target), in the framework's XML text format. */
    static std::unique_ptr<juce::XmlElement> toXml (const Map& map);
    static juce::Result writeFile (const juce::File& target, const Map& map);

    /** Reads a map file through the reading gate; nothing when the file is
        missing, over the gate's limits, not well-formed or not a map. Every
        child element counts, whatever its tag; one without "id" is skipped, one
        without "cc" binds key 0. */
    static std::optional<Map> readFile (const juce::File& source);

    //==============================================================================
    // Built-in instrument controls

    /** The row of `key` in the table of instrument `type` (1-5); row -1 when
        the type or the key names none. Any thread; compares texts. */
    static BuiltInControl resolveControl (int type, const juce::String& key);

    /** Stores x (0..1) as the control's value into a slot of the control's
        type; a slot of another type or without its instrument is left alone.
        Audio thread (or message thread); lock- and allocation-free. */
    static void applyControl (SlotRack::InstrumentPlugin& slot, const BuiltInControl& control,
                              float x) noexcept;

    /** The tables of the two synthesizers, over their settings. Any thread. */
    static void applyMonoSynthControl (MonoSynth::Settings& s, int row, float x) noexcept;
    static void applyPolySynthControl (PolySynth::Settings& s, int row, float x) noexcept;

    /** Resolves one target text. Message thread. */
    Binding resolve (int key, const juce::String& target) const;

private:
    void rebuild();

    juce::AudioProcessorValueTreeState& parameters;
    const juce::File file;
    Map map;
    std::vector<Binding> bindings; // the map resolved, in map order

    // 0 when off, else the generation of learnTarget. A completed learn hands
    // (generation, key) over in one word, so a key never lands on a newer target.
    std::atomic<std::uint32_t> armedGeneration{ 0 };
    std::atomic<std::uint64_t> learned{ 0 };
    std::uint32_t generation = 0;
    juce::String learnTarget;

    static_assert (std::atomic<std::uint64_t>::is_always_lock_free
                       && std::atomic<std::uint32_t>::is_always_lock_free,
                   "the callback completes a learn lock-free");

    JUCE_DECLARE_NON_COPYABLE (MidiLearn)
};
