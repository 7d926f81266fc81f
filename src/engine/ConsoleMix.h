#pragma once

#include "ChannelView.h"
#include "EngineParameters.h"
#include "EnginePostBox.h"
#include "RenderFileWriter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The console: routing tables, the strips as read each block, the tracks'
    input and output buffers, sends and aux buses, aux return levels, the
    master pair with its volume, meters and fade-in, the device's channel maps,
    the loopback latency measurement and the live bounce.

    Thread contract: the routing tables are atomics the console writes without
    a lock and the next block reads. Meters and load are atomics the callback
    writes and any thread reads. Buffers, strips and ramps are the audio
    thread's, sized by prepare() while no block runs. The live bounce's writer
    is swapped under its own lock, which the callback only try-locks. */
class ConsoleMix
{
public:
    static constexpr int maxRoutedTracks = 24; // routing tables and input buffers

    /** Input source codes: -1 none, 0-23 device input, 100 + 2s / 101 + 2s
        instrument slot s, 200 + t track t + 1, 300-303 the aux returns. */
    static constexpr int firstInstrumentCode = 100, lastInstrumentCode = 115;
    static constexpr int firstTrackCode = 200, firstAuxCode = 300;
    static constexpr bool isHardwareSource (int code) noexcept { return code >= 0 && code < 100; }

    /** The listening room's player, attached by its screen; adds the room's
        stream into the master pair. Audio thread. */
    struct ListeningRoom
    {
        virtual ~ListeningRoom() = default;
        virtual void addPlaybackToBuffer (juce::AudioBuffer<float>& masterPair) = 0;
    };

    /** A track's strip controls as read at the start of a block. */
    struct StripValues
    {
        float vol = 1.0f, pan = 0.0f, trim = 1.0f, aux1 = 0.0f, aux2 = 0.0f;
        bool muted = false, soloed = false, phase = false, eqPre = false;
        int mon = 0;
        bool audible = true; // not muted and not excluded by another track's solo
    };

    /** What an offline render asks of the console beyond the live mix. */
    struct RenderOptions
    {
        std::uint32_t excludedTracks = 0; // bit t: track t feeds neither bus nor send
        bool tapeMonitoring = false;      // every track monitors its tape (a bounce)
        bool masterBusOnly = false;       // returns processed but not mixed (a bounce)
        /** Per track, the fader's value for each sample of the block (its
            lane); nullptr follows the fader. */
        std::array<const float*, maxRoutedTracks> faderValues{};
        /** Per return, its level for each sample (its lane); nullptr follows the knob. */
        std::array<const float*, 2> returnLevels{};
        /** Per track, a stereo stem that takes its panned signal instead of the
            master pair; nullptr mixes as usual. */
        std::array<juce::AudioBuffer<float>*, maxRoutedTracks> stems{};
    };

    /** The master pair's fixed headroom before the master inserts. */
    static constexpr float masterHeadroom = 0.35f;

    /** `postBox` carries the loopback measurement's result. Message thread. */
    ConsoleMix (const EngineParameters& params, EnginePostBox& postBox);

    //==============================================================================
    // Routing, written by the console without a lock and read by the next block.

    /** Input source per track (codes above); output map bit b: output b
        (masterL/masterR feed the panned master pair); pre map bit b: direct
        output b before the fader. Any thread. */
    std::array<std::atomic<int>, maxRoutedTracks> inputSource, outputMap, preMap;
    std::atomic<int> masterL{ 0 }, masterR{ 1 };

    /** Routing defaults: inputs 1 and 2 on tracks 1 and 2, every track to the
        master pair, no device channels mapped. Message thread. */
    void resetRouting() noexcept;

    /** Device channel number -> channel of the callback's buffer (-1 inactive), as of
        the last preparation. Message thread. */
    int getInputChannelMapping (int deviceChannel) const noexcept;
    int getOutputChannelMapping (int deviceChannel) const noexcept;
    int getDeviceLatencySamples() const noexcept { return deviceLatencySamples; }

    /** Sizes the buffers for `maxBlock`, starts the ramps at the parameters'
        values and maps the device's active channels (every channel to itself
        without a device). Message thread, while no block runs. */
    void prepare (double rate, int maxBlock, juce::AudioDeviceManager* deviceManager);

    //==============================================================================
    // Loopback latency measurement

    /** Starts a measurement: the callback emits a burst of noise on the master
        pair and listens for it on track 1's input. Message thread. */
    void startLoopbackMeasurement() noexcept;
    /** Set while a measurement runs; the posted result clears it. Any thread. */
    std::atomic<bool> latencyMeasureActive{ false };
    bool isMeasuringLatency() const noexcept
    {
        return latencyMeasureActive.load (std::memory_order_relaxed);
    }
    /** Posts the result, or ends the measurement when the post box is full.
        Audio thread; lock- and allocation-free. */
    void postMeasuredLatency (float measuredSamples) noexcept;
    /** One sample of the measurement; the burst's noise comes from `noise`. Audio thread. */
    void runLatencyMeasurement (int sample, int trackCount, juce::Random& noise) noexcept;

    //==============================================================================
    // Live bounce, listening room, meters

    /** The options of an offline render, nullptr for live playback; the
        options must outlive their use. Every ramp restarts at its control's
        value, as after a preparation. A render's thread, with processing
        suspended. */
    void setRenderOptions (const RenderOptions* options) noexcept;

    /** How a live bounce ended. */
    struct LiveBounceEnd
    {
        bool wasRunning = false;
        juce::File file;                          // the file it recorded into
        juce::Result result = juce::Result::ok(); // why the file is not there
        juce::int64 droppedSamples = 0;           // blocks lost to a busy lock or a full buffer
        double sampleRate = 0.0;
    };

    /** How a start went, and how the bounce it finished first ended. */
    struct LiveBounceStart
    {
        juce::Result result = juce::Result::ok(); // why it could not start
        LiveBounceEnd ended;                      // the bounce that ran before, if any

        /** Whether the new bounce runs. */
        explicit operator bool() const noexcept { return result.wasOk(); }
    };

    /** Records the device's output (the master pair, or its left channel twice
        for a mono device) into a 24-bit stereo WAV file at `rate`, written by its
        own thread into a temporary file beside `file` that stop renames
        over it. A running bounce is finished first, and its end told as a stop
        tells it. Fails (and stays off), naming the file and the reason, when
        the file cannot be written. Message thread. */
    LiveBounceStart startLiveBounce (const juce::File& file, double rate);
    /** Finishes the live bounce, if one runs: its file complete and in place,
        and how much audio it lost. Message thread. */
    LiveBounceEnd stopLiveBounce();
    /** Holds the bounce lock, as a start or stop does; the callback meanwhile
        drops its blocks. Message thread (tests hold it to see a drop counted). */
    [[nodiscard]] juce::ScopedLock holdBounceLock() const noexcept
    {
        return juce::ScopedLock (bounceLock);
    }
    /** Samples the running bounce has lost so far. Any thread. */
    juce::int64 getLiveBounceDroppedSamples() const noexcept
    {
        return liveBounceLoss.load (std::memory_order_relaxed) & liveBounceLossMask;
    }
    bool isLiveBouncing() const noexcept { return liveBounceActive.load(); }
    /** The file of the last live bounce started; none before the first. Message thread. */
    juce::File getLiveBounceFile() const { return liveBounceFile; }

    /** Attaches the listening room (nullptr detaches). Returns once no
        callback is inside the room it replaced, so that room may then go.
        Message thread. */
    void setListeningRoom (ListeningRoom* room) noexcept;

    /** Any thread. */
    float getMasterPeakLeft() const noexcept { return masterPeakLeft.load(); }
    float getMasterPeakRight() const noexcept { return masterPeakRight.load(); }
    bool isMasterClipping() const noexcept { return masterClip.load(); }
    /** The user's reset of the clip lamp. Any thread. */
    void clearMasterClip() noexcept { masterClip.store (false); }
    float getDspLoadPercent() const noexcept { return dspLoadPercent.load(); }

    //==============================================================================
    // The callback, in its order. Audio thread.

    /** The aux buses keep last block's content for tracks fed from a return,
        then are cleared for this block. */
    void beginAuxBuses (int numSamples) noexcept;

    /** The strips of the reel's tracks, read once through the cached pointers. */
    void readStrips (int trackCount) noexcept;
    const StripValues& getStrip (int track) const noexcept { return strips[(size_t) track]; }

    /** Each track's input from the device or an instrument's pair of `instruments`
        (the slot rack's outputs), scaled by its trim. */
    void buildTrackInputs (const juce::AudioBuffer<float>& device, int numSamples, int trackCount,
                           const ConstChannelView& instruments) noexcept;

    /** The track inputs of the block, one channel per track, for the input inserts. */
    ChannelView getTrackInputs (int trackCount, int numSamples) noexcept;

    /** The master pair sized for the block and silent. */
    void clearMasterPair (int numSamples) noexcept;

    /** Relaxed: the console writes it without a lock. */
    int getInputSource (int track) const noexcept
    {
        return inputSource[(size_t) track].load (std::memory_order_relaxed);
    }
    const juce::AudioBuffer<float>& getTrackInput (int track) const noexcept
    {
        return trackInputs[(size_t) track];
    }
    juce::AudioBuffer<float>& getTrackOutput (int track) noexcept
    {
        return trackOutputs[(size_t) track];
    }
    /** The track outputs of the block, one channel per track, for the track inserts. */
    ChannelView getTrackOutputs (int trackCount, int numSamples) noexcept;
    /** Aux return 1 (which 0) or 2's bus of the last block, nullptr when shorter than n. */
    const juce::AudioBuffer<float>* getAuxPrevious (int which, int numSamples) const noexcept;
    juce::AudioBuffer<float>& getMasterPair() noexcept { return masterPair; }

    /** The tracks into the master pair, the aux buses and the direct outputs. */
    void mixTracks (juce::AudioBuffer<float>& device, int numSamples, int trackCount) noexcept;

    /** Aux return 1 or 2's bus of this block (both channels), for its effect. */
    ChannelView getAuxBus (int aux, int numSamples) noexcept;

    /** Both aux returns, their effects done: level and pan, into the master pair. */
    void mixAuxReturns (int numSamples) noexcept;

    /** The master pair's headroom before the master inserts. */
    void applyHeadroom (int numSamples) noexcept;
    void applyMasterVolume (int numSamples) noexcept;
    /** Peaks from every 16th sample and the clip flag. */
    void updateMeters (int numSamples) noexcept;
    /** The output rises from silence again, as after a preparation (a reel
        load). Message thread, with processing suspended. */
    void restartFadeIn() noexcept { fadeInGain = 0.0f; }

    /** The fade-in after preparation, over the master pair and the device buffer. */
    void applyFadeIn (juce::AudioBuffer<float>& device, int numSamples, double sampleRate) noexcept;
    void addListeningRoom() noexcept;
    /** A busy lock or a full buffer loses this block from the file, counted.
        `deviceChannels`: the device buffer's, 1 writing the left channel twice. */
    void writeLiveBounce (int numSamples, int deviceChannels) noexcept;
    /** The master pair to its device outputs, then nothing unsafe reaches the device. */
    void routeMasterToDevice (juce::AudioBuffer<float>& device, int numSamples) noexcept;
    /** The smoothed share of the block's time spent since `startMs`. */
    void measureLoad (double startMs, int blockSamples, double sampleRate) noexcept;

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void mixAuxReturn (juce::AudioBuffer<float>& auxBus, Ramp& levelRamp, float level,
                       const float* levels, bool muted, Ramp& panRamp, float pan,
                       int numSamples) noexcept;
    /** Every ramp at its control's value over 20 ms steps at `rate`. */
    void startRamps (double rate) noexcept;

    const EngineParameters& params;
    EnginePostBox& postBox;

    std::array<int, maxRoutedTracks> inputChannelMap{}, outputChannelMap{};
    int deviceLatencySamples = 0;

    std::atomic<int> latencyCounter{ 0 }, latencyPhase{ 0 };
    float fadeInGain = 0.0f;

    std::atomic<float> masterPeakLeft{ 0.0f }, masterPeakRight{ 0.0f };
    std::atomic<bool> masterClip{ false };
    std::atomic<float> dspLoadPercent{ 0.0f };
    std::atomic<ListeningRoom*> listeningRoom{ nullptr };
    std::atomic<int> callbacksInRoom{ 0 }; // blocks inside addListeningRoom

    std::array<StripValues, maxRoutedTracks> strips;
    bool anySolo = false;
    const RenderOptions* render = nullptr; // an offline render's, else live
    double rampRate = 0.0;

    // Sized by prepare; the callback only shrinks them within their allocation.
    std::vector<juce::AudioBuffer<float>> trackInputs, trackOutputs;
    juce::AudioBuffer<float> masterPair;
    juce::AudioBuffer<float> aux1Bus, aux2Bus, aux1Previous, aux2Previous;

    std::array<Ramp, maxRoutedTracks> gainRamps, panRamps, aux1SendRamps, aux2SendRamps;
    Ramp masterRamp, aux1LevelRamp, aux1PanRamp, aux2LevelRamp, aux2PanRamp;

    juce::CriticalSection bounceLock;
    std::unique_ptr<RenderFileWriter> liveBounceWriter;
    std::atomic<bool> liveBounceActive{ false };
    // The running bounce's number (top 16 bits) and the samples it lost: one
    // word, so that a block of an ended bounce, preempted between its failed
    // write and its count, never adds to the next bounce's figure.
    static constexpr int liveBounceLossShift = 48;
    static constexpr std::uint64_t liveBounceLossMask =
        (std::uint64_t (1) << liveBounceLossShift) - 1;
    std::atomic<std::uint64_t> liveBounceLoss{ 0 };
    /** Adds `n` to bounce `number`'s loss, if that bounce still runs. Audio thread. */
    void countLiveBounceLoss (std::uint64_t number, int n) noexcept;
    juce::File liveBounceFile;
    double liveBounceRate = 0.0;

    static_assert (std::atomic<float>::is_always_lock_free, "meters are read lock-free");
    static_assert (std::atomic<int>::is_always_lock_free, "routing is read lock-free");
    static_assert (maxRoutedTracks <= ChannelView::maxChannels, "a view carries every track");

    JUCE_DECLARE_NON_COPYABLE (ConsoleMix)
};
