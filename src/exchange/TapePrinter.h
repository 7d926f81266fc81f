#pragma once

#include "engine/tape/TapeChannel.h"
#include "engine/tape/TapeTransport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/** The private tape machine a print runs audio through before it lands on a
    track: the record path of a TapeChannel with a lane of its own (the reel's
    format, hiss, saturation and input drive), optionally the destination
    strip's gain and EQ in front of it, and optionally a TapeTransport and the
    channel's read head (wow, flutter, defects and random wear) between the
    record pass and the tape. It is the engine's own tape model; nothing here
    filters, saturates or reads a head by itself.

    Made, used and dropped by one print. Any thread but the audio thread. */
class TapePrinter
{
public:
    /** The machine's settings, read once from the engine's parameters. */
    struct Settings
    {
        double sampleRate = 48000.0;
        float age = 0.0f, wow = 0.0f, flutter = 0.0f, noise = 0.0f;
        int format = 2;
        int calibration = 0;
        bool hissOn = true;
        float drive = 1.0f; // linear gain into the record path
        float gain = 1.0f;  // linear gain on every sample
        bool reverse = false;
        bool tapePhysics = false;
        bool degradeOn = false;
        float degradeRate = 0.0f;
    };

    /** The destination strip's gain and EQ (linear gains); unity and no EQ
        when the print leaves the strip out. */
    struct Strip
    {
        bool on = false;
        float gain = 1.0f, high = 1.0f, mid = 1.0f, midHz = 1000.0f, low = 1.0f;
    };

    /** True once the print is to end as soon as it can. The printing thread. */
    using ShouldStop = std::function<bool()>;

    /** The stages a print passes through; each but the landing hears its stop. */
    enum class Stage
    {
        read,   // decoding and resampling the file
        record, // the record path
        write,  // the transport and the read head onto a stretch of tape
        land    // past the last look at the stop: the copy onto the tracks, whole
    };

    /** Told on the printing thread as each stage begins: a test's way to
        stop a print at a stage it chose. Empty in the app; set only while no
        print runs. */
    static std::function<void (Stage)>& stageObserver();

    /** Tells the observer, when there is one. The printing thread. */
    static void reached (Stage stage);

    /** Samples between two looks at the stop in the record and write passes:
        a few milliseconds of work even with the tape's transport. */
    static constexpr int samplesPerStopCheck = 8192;

    explicit TapePrinter (const Settings& settings);

    /** The low cut of a tape format (0 to 3; others as 3), in Hz. */
    static float lowCutFor (int format) noexcept;

    /** Runs `length` samples of `source` through the record path in place,
        leaving what the record head put on tape. Strip EQ state starts clear.
        False when `shouldStop` said yes first (what `source` holds is then
        of no use). */
    bool record (float* source, int length, const Strip& strip, const ShouldStop& shouldStop = {});

    /** Writes `length` recorded samples onto `tape` from `insertSample`
        (backwards with reverse), skipping positions outside it and
        overwriting what was there; with tape physics through the transport
        and the read head, which reads `recorded` (at least `length` samples
        long). Returns the positions written as [first, last] in tape
        samples, or an empty range when none, or when `shouldStop` said yes
        before the end (the tape is then of no use). */
    juce::Range<juce::int64> write (const juce::AudioBuffer<float>& recorded, int length,
                                    juce::AudioBuffer<float>& tape, juce::int64 insertSample,
                                    const ShouldStop& shouldStop = {});

private:
    void tickTransport() noexcept;

    Settings settings;
    TapeChannel channel;
    TapeTransport transport;
    juce::Random random;
};
