#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Copies between a ring of channel buffers and plain channel arrays, in the
    one or two parts that a juce::AbstractFifo hands out for one read or
    write. Plain functions, any thread: they neither allocate nor lock, so the
    audio thread uses them. */
namespace RingCopy
{
/** Where one fifo read or write lies in the ring. */
struct Parts
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;

    int total() const noexcept { return size1 + size2; }
};

/** The parts of a fifo's ScopedRead or ScopedWrite. */
template <typename Scope>
Parts partsOf (const Scope& scope) noexcept
{
    return { scope.startIndex1, scope.blockSize1, scope.startIndex2, scope.blockSize2 };
}

/** Channels 0 to `numChannels` - 1 of `source`, each from `sourceOffset`,
    into `parts` of `ring`. */
void into (juce::AudioBuffer<float>& ring, const Parts& parts, const float* const* source,
           int numChannels, int sourceOffset = 0) noexcept;

/** `parts` of `ring` into channels 0 to `numChannels` - 1 of `destination`,
    each from `destinationOffset`. */
void outOf (const juce::AudioBuffer<float>& ring, const Parts& parts, float* const* destination,
            int numChannels, int destinationOffset = 0) noexcept;
} // namespace RingCopy
