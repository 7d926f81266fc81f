#pragma once

#include "engine/AliveGuard.h"
#include "engine/ConsoleMix.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/** The listening room's own small player, mixed by the engine's callback
    into the master pair after the meters and before the live bounce.

    Nothing here waits across threads. The message thread only writes
    requests (a tape to load, a position, running or not) into atomics; the
    read-ahead thread decodes outside every lock into a lock-free ring and
    takes the player's lock only to swap tapes or apply a position; the
    callback only try-locks it, and a busy lock, a tape not yet swapped in or
    a position not yet applied add nothing to that block. Each field has one
    writer: the message thread owns running, the tape wanted and the position
    asked for; the callback only marks the run (a tape and a position) that
    played to its end, and the read-ahead thread hands that mark to the
    message thread, which stops and rewinds only if that run is still the
    current one. So the callback neither allocates nor posts, and a late end
    never touches a tape started since. */
class LoungePlayer : public ConsoleMix::ListeningRoom
{
public:
    static constexpr int readAheadFrames = 131072;
    static constexpr int minPreparedBlock = 2048;
    static constexpr float playbackGain = 0.8f;
    static constexpr int maxChannels = 8;
    static constexpr double skipSeconds = 5.0;

    /** `engine` tells the rate the callback runs at; the player is prepared
        for the block size it has now. Starts the read-ahead thread. Message
        thread. */
    explicit LoungePlayer (const juce::AudioProcessor& engine);
    /** The engine must have detached the player. Stops the read-ahead
        thread, waiting up to 2000 ms. Message thread. */
    ~LoungePlayer() override;

    /** Sizes the player for blocks of up to `maxBlockSize` samples (at least
        2048); a longer block is then added in pieces of that size, so the
        callback never allocates. Message thread, while the engine does not
        call the player. */
    void prepare (int maxBlockSize);

    /** Replaces the loaded tape with `file` and starts it; false (and nothing
        loaded, stopped) when no format of `formats` reads it, whatever its
        name says (the cache names every tape ".ogg"). Message thread. */
    bool playFile (const juce::File& file, juce::AudioFormatManager& formats);
    /** The same for a reader made elsewhere. Message thread. */
    bool playReader (std::unique_ptr<juce::AudioFormatReader> reader);

    /** The transport keys. Message thread. */
    void returnToStart();
    void skipBack();
    void stop();
    void play();
    void skipForward();

    /** The counter's position, 0 with nothing loaded. Message thread. */
    double getPositionSeconds() const noexcept;
    /** The loaded tape's length; 0 before the first tape. Message thread. */
    double getTapeLengthSeconds() const noexcept { return tapeLengthSeconds; }
    /** Playing, as the keys show it: started and not yet at its end. Any thread. */
    bool isPlaying() const noexcept;

    /** Runs on the message thread after a tape played to its end (the player
        is then stopped at 0). Message thread. */
    std::function<void()> onTapeEnded;

    /** Adds the playing tape at 0.8 into `output`'s channels that the tape
        has (a mono tape feeds two), any number of samples. Audio thread. */
    void addPlaybackToBuffer (juce::AudioBuffer<float>& output) override;

    /** The rate the player last prepared for (audio thread, or a test's
        thread that runs the blocks) and the size of the pieces it adds. */
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

private:
    struct Tape;
    class ReadAhead;

    void requestPosition (juce::int64 frame) noexcept;
    /** The current run: the tape wanted and the position asked for last. Any thread. */
    juce::int64 currentRun() const noexcept;
    /** Stops and rewinds when `run`, which played to its end, is still the
        current run; true if it did. Message thread. */
    bool settleEnd (juce::int64 run);
    /** Adds one piece of at most `preparedBlockSize` samples. Audio thread,
        under the lock. */
    void addPiece (Tape& tape, juce::AudioBuffer<float>& output, int start,
                   int numSamples) noexcept;
    /** The frames of one piece into `mixBuffer`; marks the tape finished
        when it has run out. Audio thread, under the lock. */
    void render (Tape& tape, int numSamples) noexcept;
    void copyFromRing (Tape& tape, int frames, float* const* destination, int offset) noexcept;

    // Read-ahead thread.
    void adoptPendingTape();
    bool decodeSome();
    void deliverEnd();

    const juce::AudioProcessor& engine;

    // Requests: the message thread writes them.
    std::atomic<Tape*> pendingTape{ nullptr };
    std::atomic<int> wantedTape{ 0 };
    std::atomic<int> seekGeneration{ 0 }, appliedSeekGeneration{ 0 };
    std::atomic<juce::int64> seekTarget{ 0 };
    std::atomic<bool> running{ false };
    std::atomic<juce::int64> positionFrames{ 0 };

    // The run that played to its end: the callback writes it.
    static constexpr juce::int64 noRun = -1;
    std::atomic<juce::int64> endedRun{ noRun };
    juce::int64 deliveredEnd = noRun; // read-ahead thread

    // Message thread.
    int lastTapeId = 0;
    double tapeLengthSeconds = 0.0, tapeRate = 0.0;
    juce::int64 tapeLengthFrames = 0;

    // The read-ahead thread owns `current` and changes it only under `lock`,
    // which the callback try-locks.
    juce::CriticalSection lock;
    std::unique_ptr<Tape> current;

    // Audio thread; `preparedBlockSize` and the buffers' sizes are set by
    // `prepare` while the callback stays out.
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    juce::AudioBuffer<float> mixBuffer, resampleBuffer;
    std::array<juce::LagrangeInterpolator, maxChannels> interpolators;

    AliveGuard messages;
    std::unique_ptr<ReadAhead> readAhead;

    JUCE_DECLARE_NON_COPYABLE (LoungePlayer)
};
