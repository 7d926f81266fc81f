#pragma once

#include "ChannelView.h"
#include "EngineParameters.h"
#include "KeyboardNoteQueue.h"
#include "devices/AnalogReverb.h"
#include "devices/FetCompressor.h"
#include "devices/FiveBandEqualizer.h"
#include "devices/LineAmp.h"
#include "devices/MonoSynth.h"
#include "devices/MultiModulator.h"
#include "devices/OptoCompressor.h"
#include "devices/PolySynth.h"
#include "devices/RhythmMachine.h"
#include "devices/StageKeyboard.h"
#include "devices/TannerinSynth.h"
#include "devices/TapeEcho.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/** The plug-in rack: instrument slots, input, track and master inserts, the
    aux returns' plug-ins and built-in effects, and the callback's work with
    them (instruments into the instrument bus, inserts in place, aux effects).

    Thread contract: the slot lists and the aux returns' plug-ins change only
    under the slot lock (hold) with processing suspended. The callback takes
    the same lock with tryHold for the whole block and gives a silent block
    when it is busy; it never waits. Lock order: the save lock, then this one,
    then the automation lock. A slot's atomics (target, bypass, effect values)
    may be written from any thread at any time. */
class SlotRack
{
public:
    static constexpr int maxInstrumentSlots = 8; // the instrument bus carries 16 channels

    /** Built-in instrument types of an instrument slot; stored in reels: never renumber. */
    enum BuiltInInstrumentType
    {
        hostedInstrument = 0,
        monoSynthType = 1,
        rhythmMachineType = 2,
        polySynthType = 3,
        tannerinType = 4,
        stageKeyboardType = 5
    };

    /** Built-in effect types of an insert slot and an aux return; stored in reels:
        never renumber. */
    enum BuiltInEffectType
    {
        hostedEffect = 0,
        analogReverbType = 1,
        tapeEchoType = 2,
        optoCompressorType = 3,
        lineAmpType = 4,
        equalizerType = 5,
        multiModulatorType = 6,
        fetCompressorType = 7
    };

    /** Where a hosted plug-in goes: decides its bus candidates and its
        latency notice. */
    enum class HostedSlot
    {
        instrument,
        inputInsert,
        trackInsert,
        masterInsert,
        auxReturn
    };

    /** List codes of addBuiltInEffect. */
    enum InsertListCode
    {
        inputInsertList = 1,
        trackInsertList = 4,
        masterInsertList = 5
    };

    /** A hosted plug-in instance. Shared so that a saving thread can read its
        state outside the slot lock while the message thread replaces it; the
        saver hands its share back to the message thread, where plug-ins die. */
    using SharedInstance = std::shared_ptr<juce::AudioPluginInstance>;

    /** One instrument slot: a hosted plug-in or the state of a built-in instrument.
        A hosted slot read from a reel keeps the element it came from until its
        plug-in arrives; a slot that never gets one (refused, failed, still
        loading) is written back as that element, so a save never drops it. */
    struct InstrumentPlugin
    {
        SharedInstance instance;
        std::shared_ptr<const juce::XmlElement> savedElement;
        juce::String customPath;
        int type = hostedInstrument;
        std::unique_ptr<MonoSynth> monoSynth;
        std::unique_ptr<RhythmMachine> rhythmMachine;
        std::unique_ptr<PolySynth> polySynth;
        std::unique_ptr<TannerinSynth> tannerinSynth;
        std::unique_ptr<StageKeyboard> stageKeyboard;
        juce::String name;
        std::atomic<int> midiChannel{ 0 }; // 0 every channel, 1-16 one channel
        juce::String presetName{ "Default" };
    };

    /** One input, track or master insert. The panels write the effect values
        from the message thread without a lock while the callback runs, so each
        is an atomic (relaxed: a value stands alone); the callback copies them
        once per block. The effect objects and the type change only under the
        slot lock with processing suspended. */
    struct InsertPlugin
    {
        using Float = std::atomic<float>;
        using Int = std::atomic<int>;
        using Bool = std::atomic<bool>;

        SharedInstance instance;
        std::shared_ptr<const juce::XmlElement> savedElement; // as InstrumentPlugin's
        std::atomic<int> targetTrack{ -1 };
        juce::String name;
        std::atomic<bool> bypass{ false };
        juce::String customPath;
        int type = hostedEffect;
        std::unique_ptr<AnalogReverb> analogReverb;
        std::unique_ptr<TapeEcho> tapeEcho;
        std::unique_ptr<OptoCompressor> optoCompressor;
        std::unique_ptr<FetCompressor> fetCompressor;
        Int revType{ 1 };
        Float revDecay{ 0.5f }, revDamp{ 0.5f }, revMix{ 0.5f }, revPan{ 0.0f };
        Float echoTime{ 300.0f }, echoFb{ 0.4f };
        Int echoAge{ 1 };
        Float echoMix{ 0.5f }, echoPan{ 0.0f };
        Bool echoSync{ false };
        Float echoDrive{ -6.0f };
        Float laGain{ 50.0f }, laReduction{ 0.0f };
        Int laMode{ 0 };
        Float fetInput{ 0.0f }, fetOutput{ 0.0f }, fetAttack{ 0.8f }, fetRelease{ 500.0f };
        Int fetRatio{ 0 };
        Float gainLevel{ 0.0f };
        Float eqFreq[5]{ 60.0f, 250.0f, 1000.0f, 4000.0f, 12000.0f };
        Float eqGain[5]{ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        Float eqQ[5]{ 0.7f, 1.0f, 1.0f, 1.0f, 0.7f };
        std::unique_ptr<LineAmp> lineAmp;
        std::unique_ptr<FiveBandEqualizer> equalizer;
        Int mfxType{ 0 };
        Float mfxP1{ 0.5f }, mfxP2{ 0.5f };
        Bool mfxSync{ false };
        std::unique_ptr<MultiModulator> multiModulator;

        static_assert (Float::is_always_lock_free && Int::is_always_lock_free
                           && Bool::is_always_lock_free,
                       "the callback reads the effect values lock-free");
    };

    using InsertList = std::vector<std::shared_ptr<InsertPlugin>>;

    SlotRack() = default;

    //==============================================================================
    // The slot lock

    /** Holds the slot lock. Message thread (never the audio thread). */
    [[nodiscard]] juce::ScopedLock hold() const noexcept { return juce::ScopedLock (slotLock); }
    /** Tries the slot lock for one block. Audio thread. */
    [[nodiscard]] juce::ScopedTryLock tryHold() const noexcept
    {
        return juce::ScopedTryLock (slotLock);
    }

    //==============================================================================
    // The rack: changed only under hold() with processing suspended.
    std::vector<std::shared_ptr<InstrumentPlugin>> instrumentSlots;
    InsertList inputInserts, trackInserts, masterInserts;
    std::unique_ptr<juce::AudioPluginInstance> aux1Plugin, aux2Plugin;
    juce::String aux1CustomPath, aux2CustomPath;
    /** The reel's "AUX1" and "AUX2" elements while their plug-ins are missing
        (as InstrumentPlugin::savedElement); a plug-in set in the return clears them. */
    std::shared_ptr<const juce::XmlElement> aux1SavedElement, aux2SavedElement;

    /** The aux returns' built-in effect when they host no plug-in. Any thread. */
    std::atomic<int> aux1BuiltIn{ analogReverbType }, aux2BuiltIn{ tapeEchoType };

    /** The aux returns' own effects, driven by the INT_REV_ and INT_ECHO_ parameters. */
    AnalogReverb internalReverb;
    TapeEcho internalEcho;

    /** Editor inputs: the on-screen keyboard's events and the instrument slot
        they play (-1 every slot). Any thread but the audio thread queues. */
    KeyboardNoteQueue keyboardNotes;
    std::atomic<int> keyboardTargetSlot{ 0 };

    /** Points the keyboard's notes at `slot` when it is in the list; a slot
        that left the list leaves the target as it was. Message thread. */
    void targetKeyboardAt (const std::shared_ptr<InstrumentPlugin>& slot) noexcept;

    /** The list of a list code, nullptr for an unknown code. Message thread. */
    InsertList* getInsertList (int listCode) noexcept;

    /** The name a built-in instrument slot of `type` (1-5) gets; nullptr for
        another type. Any thread. */
    static const char* builtInInstrumentName (int type) noexcept;

    /** The name a built-in insert of `type` (1-7) gets; nullptr for another
        type. Any thread. */
    static const char* builtInEffectName (int type) noexcept;

    /** A complete built-in instrument of `type` (1-5), its state made and
        prepared (a rhythm machine on its factory pattern 0); nullptr for an
        unknown type. Message thread. */
    static std::shared_ptr<InstrumentPlugin> makeBuiltInInstrument (int type, double rate,
                                                                    int maxBlock);

    /** Gives an insert or aux plug-in the first layout of its slot's candidates
        that it takes, each with one input and one output bus; a plug-in that has
        not exactly one bus each way, or takes none of them, keeps its own, and
        instruments are never touched. Returns whether a candidate was set.
        Message thread, before the plug-in is prepared. */
    static bool negotiateBuses (juce::AudioPluginInstance& plugin, HostedSlot slot);

    /** Plug-ins whose lookahead exceeds this are announced: this machine has no
        delay compensation. */
    static constexpr double highLatencyLimitMs = 5.0;
    static constexpr const char* highLatencyTitle = "High Latency Plugin";

    /** The "High Latency Plugin" text for a plug-in of `latencySamples` at
        `rate` in `slot`; empty when no notice is due (at most the limit, or an
        instrument). Any thread but the audio thread. */
    static juce::String highLatencyNotice (HostedSlot slot, const juce::String& pluginName,
                                           int latencySamples, double rate);

    /** A complete built-in insert of `type` (1-7), its effect made and prepared;
        nullptr for an unknown type. Message thread. */
    static std::shared_ptr<InsertPlugin> makeBuiltInEffect (int type, int targetTrack, double rate,
                                                            int maxBlock);

    /** Makes (when missing) and prepares the effect state of a built-in insert.
        Message thread. */
    static void prepareBuiltInEffect (InsertPlugin& slot, double rate, int maxBlock);

    /** 10^(dB / 20), silence at or below -100 dB. Any thread. */
    static float echoDriveGain (float decibels) noexcept;

    /** Sizes the scratch buffers and prepares every slot's plug-in or effect
        under the slot lock. Message thread, while no block runs. */
    void prepare (double rate, int maxBlock);

    /** Tells every hosted insert and aux plug-in whether it runs faster than
        real time (an offline render). With processing suspended. */
    void setHostedNonRealtime (bool nonRealtime) noexcept;

    //==============================================================================
    // The callback. Audio thread, with tryHold() held.

    /** Sets the slot's effect from its values and runs it over the buffer in
        place; a slot without the effect of its type leaves the buffer as it is.
        Audio thread (or an offline render with processing suspended). */
    void processBuiltInInsert (InsertPlugin& slot, juce::AudioBuffer<float>& buffer,
                               double tempo) noexcept;

    /** The instruments hear every incoming event; the incoming buffer stays as it came. */
    void takeIncomingMidi (const juce::MidiBuffer& midi) noexcept;

    /** Every instrument slot into its pair of the instrument bus. */
    void renderInstruments (int numSamples, double tempo, bool rolling,
                            double counterSeconds) noexcept;
    const juce::AudioBuffer<float>& getInstrumentBus() const noexcept { return instrumentBus; }

    /** The instrument bus of the block: slot s plays into channels 2s and 2s + 1. */
    ConstChannelView getInstrumentOutputs (int numSamples) const noexcept;

    /** Each track's input inserts over its input (channel t of `trackInputs`),
        track by track, each in list order. */
    void runInputInserts (const ChannelView& trackInputs, double tempo) noexcept;

    /** The track inserts over the tracks' outputs (channel t of `trackOutputs`). */
    void runTrackInserts (const ChannelView& trackOutputs, double tempo) noexcept;

    /** Aux return 1 or 2's plug-in or built-in effect over its stereo bus. */
    void processAuxEffect (int aux, const ChannelView& auxBus, juce::MidiBuffer& midi,
                           const EngineParameters& params, double tempo) noexcept;

    /** The master inserts over the master pair. */
    void runMasterInserts (juce::AudioBuffer<float>& masterPair, int numSamples,
                           double tempo) noexcept;

private:
    void processInternalAuxEffect (int builtInType, juce::AudioBuffer<float>& auxBus,
                                   const EngineParameters& params, double tempo) noexcept;
    void runHostedPlugin (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer,
                          juce::MidiBuffer& midi) noexcept;

    juce::CriticalSection slotLock;

    static constexpr int instrumentBusChannels = 2 * maxInstrumentSlots;
    static_assert (instrumentBusChannels <= ConstChannelView::maxChannels,
                   "a view carries the whole instrument bus");

    // Sized by prepare; the callback only shrinks them within their allocation.
    juce::AudioBuffer<float> instrumentBus, instrumentScratch, insertScratch;
    juce::MidiBuffer instrumentMidi, slotMidi, keyboardMidi, emptyMidi;

    JUCE_DECLARE_NON_COPYABLE (SlotRack)
};
