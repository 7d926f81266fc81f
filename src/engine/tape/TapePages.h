#pragma once

#include <cstddef>

/** Silence for whole tapes without paying for it up front.

    A tape is hundreds of megabytes, and writing zeros over it commits every
    page at once: seconds for a reel of eight long tapes. Fresh anonymous memory
    already reads as zero: a new tape is allocated zeroed (TapeTrack), which
    the system hands over untouched, and zero() hands the pages of a used range
    back instead of writing them. touchIn() then has them mapped (still zero)
    on a background pass, so that the audio thread finds them in place.

    The pass never reads or writes the memory itself: the system maps the pages
    in as a write would, leaving their content alone, so a pass may race the
    audio thread's recording or outlive the tape (a freed range is skipped).
    Until the pass reaches a page, the audio thread reading it reads zero from
    the system's shared zero page, and writing it maps it then; the start of
    every tape, where playing begins, is mapped before touchIn() returns. */
namespace TapePages
{
/** Bytes of a tape mapped at once by default: a third of a second at 48 kHz
    (more when the system backs the tape with large pages), which the pass
    has long passed when playing reaches its end. */
inline constexpr size_t defaultFirstBytesNow = (size_t) 64 << 10;

/** Sets `count` floats at `data` to 0.0f, most of them by returning their
    pages to the system. Message thread, or wherever the tape is not in use. */
void zero (float* data, size_t count) noexcept;

/** Maps the pages of the range: the first `firstBytesNow` at once, the rest on
    the background pass (where the system cannot map without writing, all of
    it at once). The pass takes its ranges in turn, a slice of each, so that
    the start of every tape is mapped early. Message thread, or wherever the
    tape is not in use. */
void touchIn (const float* data, size_t count, size_t firstBytesNow = defaultFirstBytesNow);

/** Asks the system to back the whole 2 MB stretches of a range with large
    pages: one fault instead of 512 for each when it is first written. For
    big blocks that are written through at once (automation lanes) or mapped
    in by the pass. Message thread, before the range is first used. */
void preferLargePages (void* data, size_t numBytes) noexcept;

/** Keeps the pass waiting while it lives: mapping pages in takes the same
    lock of the process's memory map that allocating a new tape needs, so a
    preparation that makes many tapes holds the pass until it is done. Any
    thread but the audio thread. */
class PassHold
{
public:
    PassHold();
    ~PassHold();

    PassHold (const PassHold&) = delete;
    PassHold& operator= (const PassHold&) = delete;
};

/** Waits until the background pass has finished every range handed to it.
    For tests and benchmarks. Any thread but the audio thread. */
void waitUntilTouched();
} // namespace TapePages
