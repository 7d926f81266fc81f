/*
 * Plays one tape at a time across three threads: the message thread steers, a read-ahead thread
 * decodes into a ring, and the audio callback resamples from it and adds to the output. Each new
 * tape or seek starts a new run, named by tape id and seek generation, and the callback plays only
 * when its tape matches both. The end travels back in steps: the decoder marks the last frame
 * written, the callback records the run as ended, the read-ahead thread posts it, and the message
 * thread stops and rewinds. The lock covers swapping tapes and resetting the ring, and the
 * callback only tries it.
 */
#include "LoungePlayer.h"

#include "engine/RingCopy.h"

#include <cmath>

namespace
{
constexpr int decodeChunkFrames = 4096;
constexpr int resampleFrames = 8192; // input frames the callback resamples at once
constexpr double maxRateRatio = 64.0;
} // namespace

/** One loaded tape: its reader (read-ahead thread only), the ring between the
    read-ahead thread (writer) and the callback (reader), and where each of
    them stands. */
struct LoungePlayer::Tape
{
    // The reader must stay the first member, because the members after it are initialised from it.
    Tape (std::unique_ptr<juce::AudioFormatReader> r, int tapeId)
        : reader (std::move (r)), id (tapeId),
          numChannels (juce::jlimit (1, maxChannels, (int) reader->numChannels)),
          sourceRate (reader->sampleRate), lengthFrames (reader->lengthInSamples),
          ring (numChannels, readAheadFrames), decodeBuffer (numChannels, decodeChunkFrames)
    {
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    const int id, numChannels;
    const double sourceRate;
    const juce::int64 lengthFrames;

    juce::AudioBuffer<float> ring;
    juce::AbstractFifo fifo{ readAheadFrames };
    std::atomic<bool> decodedToEnd{ false };

    // Read-ahead thread; the last two also read by the callback, both
    // changed only under the player's lock.
    juce::AudioBuffer<float> decodeBuffer;
    juce::int64 readPosition = 0;
    int seekGeneration = -1; // none applied yet
    bool resetInterpolators = true;

    bool finished = false; // the callback ran out of tape; cleared under the lock
};

class LoungePlayer::ReadAhead : public juce::Thread
{
public:
    explicit ReadAhead (LoungePlayer& p) : juce::Thread ("Lounge Audio Thread"), player (p) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            // Adopting comes first, so a new tape is decoded in the same turn. With nothing to
            // decode the thread sleeps up to 5 ms, and notify cuts that short after a start or a
            // seek.
            player.adoptPendingTape();
            const auto busy = player.decodeSome();
            player.deliverEnd();

            if (! busy)
                wait (5);
        }
    }

private:
    LoungePlayer& player;
};

LoungePlayer::LoungePlayer (const juce::AudioProcessor& processor)
    : engine (processor), resampleBuffer (maxChannels, resampleFrames),
      readAhead (std::make_unique<ReadAhead> (*this))
{
    prepare (engine.getBlockSize());
    // Started last, since the thread uses the player's members at once.
    readAhead->startThread();
}

// Allocates the mix buffer ahead, so that the callback need not. No lock is taken, so this must
// not run at the same time as the callback.
void LoungePlayer::prepare (int maxBlockSize)
{
    preparedBlockSize = juce::jmax (maxBlockSize, minPreparedBlock);
    mixBuffer.setSize (maxChannels, preparedBlockSize);
    mixBuffer.clear();
}

LoungePlayer::~LoungePlayer()
{
    messages.revoke();
    readAhead->stopThread (2000);
    // A tape may still wait here unadopted. It is freed only after the thread has stopped, as that
    // thread takes tapes from the same pointer.
    delete pendingTape.exchange (nullptr);
}

bool LoungePlayer::playFile (const juce::File& file, juce::AudioFormatManager& formats)
{
    return playReader (std::unique_ptr<juce::AudioFormatReader> (
        formats.createReaderFor (file.createInputStream())));
}

bool LoungePlayer::playReader (std::unique_ptr<juce::AudioFormatReader> reader)
{
    running.store (false);
    tapeLengthSeconds = tapeRate = 0.0;
    tapeLengthFrames = 0;

    // Whatever tape the read-ahead thread holds falls silent at once.
    const auto id = ++lastTapeId;
    // Published before the new tape is offered: the callback compares ids, so the old tape is
    // rejected even though it stays in `current` until the swap.
    wantedTape.store (id);
    requestPosition (0);

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels == 0)
    {
        delete pendingTape.exchange (nullptr);
        return false;
    }

    tapeRate = reader->sampleRate;
    tapeLengthFrames = reader->lengthInSamples;
    tapeLengthSeconds = (double) tapeLengthFrames / tapeRate;
    // Whoever exchanges the pointer out owns the tape. An earlier one that the read-ahead thread
    // has not taken yet comes back here and is deleted.
    delete pendingTape.exchange (new Tape (std::move (reader), id));
    readAhead->notify();

    running.store (true);
    return true;
}

void LoungePlayer::requestPosition (juce::int64 frame) noexcept
{
    // The target is stored before the generation is raised, so a thread that sees the new
    // generation finds a target at least as new.
    seekTarget.store (juce::jmax ((juce::int64) 0, frame));
    seekGeneration.fetch_add (1);
}

juce::int64 LoungePlayer::currentRun() const noexcept
{
    // Tape 3 at generation 5 gives 3 * 2^32 + 5 = 12884901893. The unsigned cast keeps a negative
    // generation from spilling its sign into the tape's half.
    return ((juce::int64) wantedTape.load() << 32) | (juce::uint32) seekGeneration.load();
}

bool LoungePlayer::isPlaying() const noexcept
{
    // A run that has ended counts as stopped at once, before the message thread has settled it.
    return running.load() && endedRun.load() != currentRun();
}

bool LoungePlayer::settleEnd (juce::int64 run)
{
    // A late message about a tape since replaced or moved is ignored. The seek below starts a new
    // run, so one end settles only once: if a button press settles it first, the posted message
    // returns false and onTapeEnded is not called.
    if (run == noRun || run != currentRun() || endedRun.load() != run)
        return false;

    running.store (false);
    requestPosition (0);
    readAhead->notify();
    return true;
}

void LoungePlayer::returnToStart()
{
    // An ended tape is settled first and so stays stopped; one still playing carries on from the
    // beginning.
    settleEnd (endedRun.load());

    if (tapeRate > 0.0)
    {
        requestPosition (0);
        readAhead->notify();
    }
}

void LoungePlayer::skipBack()
{
    settleEnd (endedRun.load());

    if (tapeRate > 0.0)
    {
        requestPosition (
            (juce::int64) (juce::jmax (0.0, getPositionSeconds() - skipSeconds) * tapeRate));
        readAhead->notify();
    }
}

void LoungePlayer::skipForward()
{
    settleEnd (endedRun.load());

    if (tapeRate > 0.0)
    {
        // The target may lie past the end. decodeSome then holds the read position at the length
        // and marks the tape decoded, so a playing tape ends in the next callback that renders it.
        requestPosition ((juce::int64) ((getPositionSeconds() + skipSeconds) * tapeRate));
        readAhead->notify();
    }
}

void LoungePlayer::stop()
{
    settleEnd (endedRun.load());
    // The position and the ring are left alone, so play resumes where the tape stopped.
    running.store (false);
}

void LoungePlayer::play()
{
    // A tape at its end starts again from the beginning.
    settleEnd (endedRun.load());

    if (tapeLengthFrames > 0)
    {
        running.store (true);
        readAhead->notify();
    }
}

double LoungePlayer::getPositionSeconds() const noexcept
{
    if (tapeRate <= 0.0 || endedRun.load() == currentRun())
        return 0.0;

    // Until the read-ahead thread has applied a seek, its target is the position. Two quick skips
    // therefore add up, rather than both starting from the old place.
    const auto frame = seekGeneration.load() != appliedSeekGeneration.load()
                           ? seekTarget.load()
                           : positionFrames.load();
    return (double) frame / tapeRate;
}

//==============================================================================
void LoungePlayer::addPlaybackToBuffer (juce::AudioBuffer<float>& output)
{
    // A new rate restarts the resampling; the buffers are the prepared ones.
    if (const auto rate = engine.getSampleRate();
        rate > 0.0 && std::abs (rate - preparedSampleRate) > 1.0)
    {
        preparedSampleRate = rate;

        for (auto& i : interpolators)
            i.reset();
    }

    // The audio thread must not wait. When the read-ahead thread holds the lock for a swap or a
    // seek, this block simply gets nothing added.
    const juce::ScopedTryLock guard (lock);

    if (! guard.isLocked())
        return;

    auto* tape = current.get();

    // A generation that differs means the ring still holds frames from before the seek.
    if (! running.load() || tape == nullptr || tape->id != wantedTape.load()
        || tape->seekGeneration != seekGeneration.load() || tape->finished)
        return;

    const auto m = output.getNumSamples();

    // The mix buffer holds one prepared block, so a larger one is cut up: 2.5 times the size makes
    // two full pieces and a half one.
    for (int start = 0; start < m && ! tape->finished; start += preparedBlockSize)
        addPiece (*tape, output, start, juce::jmin (preparedBlockSize, m - start));

    // Only marked here: the message thread stops and rewinds, if this run
    // is still the one it wants.
    if (tape->finished)
        endedRun.store (((juce::int64) tape->id << 32) | (juce::uint32) tape->seekGeneration);
}

void LoungePlayer::addPiece (Tape& tape, juce::AudioBuffer<float>& output, int start,
                             int n) noexcept
{
    // render may stop early when frames run short, and the remainder must then be silence, not the
    // previous piece.
    mixBuffer.clear (0, n);
    render (tape, n);

    // A mono tape counts as two channels here, because render copies its channel to the second.
    const auto channels = juce::jmin (output.getNumChannels(), juce::jmax (2, tape.numChannels));

    for (int ch = 0; ch < channels; ++ch)
        output.addFrom (ch, start, mixBuffer, ch, 0, n, playbackGain);
}

void LoungePlayer::copyFromRing (Tape& tape, int frames, float* const* destination,
                                 int offset) noexcept
{
    // The scope hands the frames back to the writer when it is destroyed, which is after the copy.
    const auto scope = tape.fifo.read (frames);
    RingCopy::outOf (tape.ring, RingCopy::partsOf (scope), destination, tape.numChannels, offset);
}

void LoungePlayer::render (Tape& tape, int m) noexcept
{
    // The interpolators remember past samples; after a seek or on a new tape these would sound at
    // the start.
    if (tape.resetInterpolators)
    {
        for (auto& i : interpolators)
            i.reset();
        tape.resetInterpolators = false;
    }

    const auto outRate = preparedSampleRate > 0.0 ? preparedSampleRate : tape.sourceRate;
    // Input frames per output sample: a 48000 Hz tape at an output rate of 96000 gives 0.5.
    const auto ratio = juce::jlimit (1.0 / maxRateRatio, maxRateRatio, tape.sourceRate / outRate);
    auto* const* mix = mixBuffer.getArrayOfWritePointers();
    auto* const* scratch = resampleBuffer.getArrayOfWritePointers();
    int done = 0;
    juce::int64 consumed = 0;

    while (done < m)
    {
        // The end flag is read before the count: once it is set, every frame
        // of the tape is in the ring.
        const auto atEnd = tape.decodedToEnd.load();
        const auto available = tape.fifo.getNumReady();

        if (ratio == 1.0)
        {
            const auto k = juce::jmin (m - done, available);

            if (k == 0)
            {
                // An empty ring is the end only when decoding is complete. Otherwise the decoder
                // is late, and the next block tries again.
                tape.finished = atEnd;
                break;
            }

            copyFromRing (tape, k, mix, done);
            done += k;
            consumed += k;
            continue;
        }

        // Bounded so that the input fits the scratch buffer: at ratio 2 at most (8192 - 8) / 2 =
        // 4092 samples are made, from 8184 + 2 = 8186 frames.
        auto wantOut = juce::jmin (m - done, (int) ((resampleFrames - 8) / ratio));
        auto needIn = (int) std::ceil (wantOut * ratio) + 2;

        if (available < needIn)
        {
            if (! atEnd)
            {
                // Makes what the ready frames allow, keeping two in reserve: 100 frames at ratio 2
                // give 49 samples.
                wantOut = (int) ((available - 2) / ratio);
                needIn = available;

                if (wantOut <= 0)
                    break; // the read-ahead thread is behind: a short block
            }
            else if (available == 0)
            {
                tape.finished = true;
                break;
            }
            else
            {
                // The tape's last frames, however few: enough output samples
                // to take them all (the interpolators read silence past them),
                // so the end comes at any ratio.
                needIn = available;
                wantOut = juce::jmin (m - done, (int) std::ceil (available / ratio));
            }
        }

        // Copy the frames out, then give back only those the interpolators used.
        RingCopy::Parts parts;
        tape.fifo.prepareToRead (needIn, parts.start1, parts.size1, parts.start2, parts.size2);
        RingCopy::outOf (tape.ring, parts, scratch, tape.numChannels);

        int used = 0;

        // Every channel has its own interpolator with the same history length and ratio, so they
        // use equal numbers of frames and the last count stands for all.
        for (int ch = 0; ch < tape.numChannels; ++ch)
            used = interpolators[(size_t) ch].process (ratio, scratch[ch], mix[ch] + done, wantOut,
                                                       needIn, 0);

        used = juce::jlimit (0, needIn, used);
        tape.fifo.finishedRead (used);
        done += wantOut;
        consumed += used;

        // Without output the loop would make no progress and never end.
        if (wantOut <= 0)
            break;
    }

    if (tape.numChannels == 1 && mixBuffer.getNumChannels() > 1)
        mixBuffer.copyFrom (1, 0, mixBuffer, 0, 0, m);

    // Counted in frames of the tape, not in output samples, so the position is right at any rate.
    positionFrames.fetch_add (consumed);
}

//==============================================================================
void LoungePlayer::adoptPendingTape()
{
    if (auto* next = pendingTape.exchange (nullptr))
    {
        // Declared outside the locked block, so the old tape, with its reader and buffers, is
        // destroyed after the lock is released and does not hold off the callback.
        std::unique_ptr<Tape> old;
        {
            const juce::ScopedLock sl (lock);
            old = std::move (current);
            current.reset (next);
        }
    }
}

bool LoungePlayer::decodeSome()
{
    // Read without the lock, since only this thread replaces the tape.
    auto* tape = current.get();

    if (tape == nullptr)
        return false;

    if (const auto generation = seekGeneration.load(); generation != tape->seekGeneration)
    {
        // Read after the generation: if another seek slips in between, the target is newer than
        // the generation, and the next turn applies it again.
        const auto target = seekTarget.load();
        const juce::ScopedLock sl (lock);
        tape->fifo.reset();
        tape->readPosition = juce::jmin (target, tape->lengthFrames);
        tape->decodedToEnd.store (target >= tape->lengthFrames);
        tape->finished = false;
        tape->resetInterpolators = true;
        tape->seekGeneration = generation;
        // The position is stored before the generation is marked applied, so getPositionSeconds
        // does not switch over to a position from before the seek.
        positionFrames.store (target);
        appliedSeekGeneration.store (generation);
        return true;
    }

    if (tape->decodedToEnd.load())
        return false;

    const auto frames =
        (int) juce::jmin ((juce::int64) juce::jmin (decodeChunkFrames, tape->fifo.getFreeSpace()),
                          tape->lengthFrames - tape->readPosition);

    // Waits until at least 1024 frames fit, to avoid decoding in slivers, unless less of the tape
    // remains: its last 300 frames need room for only 300.
    if (frames < juce::jmin (decodeChunkFrames / 4, (int) (tape->lengthFrames - tape->readPosition))
        || frames <= 0)
        return false;

    tape->decodeBuffer.clear();
    // Decodes outside the lock, as reading can be slow and the callback goes on draining the ring
    // meanwhile.
    tape->reader->read (&tape->decodeBuffer, 0, frames, tape->readPosition, true, true);

    // A position asked for while decoding makes these frames stale.
    if (seekGeneration.load() != tape->seekGeneration)
        return true;

    {
        // No lock is needed with one writer and one reader. The frames become visible to the
        // callback when the scope ends, after they have been copied.
        const auto scope = tape->fifo.write (frames);
        RingCopy::into (tape->ring, RingCopy::partsOf (scope),
                        tape->decodeBuffer.getArrayOfReadPointers(), tape->numChannels);
    }

    tape->readPosition += frames;
    return true;
}

void LoungePlayer::deliverEnd()
{
    // Set only after the last frames are in the ring, which is what render relies on when it reads
    // the flag before the count.
    if (auto* tape = current.get(); tape != nullptr && ! tape->decodedToEnd.load()
                                    && tape->readPosition >= tape->lengthFrames
                                    && tape->seekGeneration == seekGeneration.load())
        tape->decodedToEnd.store (true);

    // Remembering the last run handed over posts each end once, although this is checked on every
    // turn of the thread.
    if (const auto ended = endedRun.load(); ended != deliveredEnd)
    {
        deliveredEnd = ended;
        messages.post (
            [this, ended]
            {
                if (settleEnd (ended) && onTapeEnded != nullptr)
                    onTapeEnded();
            });
    }
}
