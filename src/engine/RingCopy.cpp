/*
 * Moves samples in and out of a ring as at most two straight block copies per channel, so a wrap
 * past the ring's end costs one more copy and no index arithmetic per sample. The plain arrays
 * stay contiguous: the second part begins size1 samples after the first.
 */
#include "RingCopy.h"

void RingCopy::into (juce::AudioBuffer<float>& ring, const Parts& parts, const float* const* source,
                     int numChannels, int sourceOffset) noexcept
{
    jassert (numChannels <= ring.getNumChannels()); // the ring holds every channel copied

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* dest = ring.getWritePointer (ch);

        if (parts.size1 > 0)
            juce::FloatVectorOperations::copy (dest + parts.start1, source[ch] + sourceOffset,
                                               parts.size1);
        // After a wrap into parts of 100 and 28 samples, this part reads from sourceOffset + 100
        // and lands at start2.
        if (parts.size2 > 0)
            juce::FloatVectorOperations::copy (
                dest + parts.start2, source[ch] + sourceOffset + parts.size1, parts.size2);
    }
}

void RingCopy::outOf (const juce::AudioBuffer<float>& ring, const Parts& parts,
                      float* const* destination, int numChannels, int destinationOffset) noexcept
{
    jassert (numChannels <= ring.getNumChannels()); // the ring holds every channel copied

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* from = ring.getReadPointer (ch);

        if (parts.size1 > 0)
            juce::FloatVectorOperations::copy (destination[ch] + destinationOffset,
                                               from + parts.start1, parts.size1);
        if (parts.size2 > 0)
            juce::FloatVectorOperations::copy (destination[ch] + destinationOffset + parts.size1,
                                               from + parts.start2, parts.size2);
    }
}
