/*
 * Sends numbered frames through a two-channel ring buffer and checks that they come back unchanged
 * and in order. A juce::AbstractFifo hands out the index ranges, while RingCopy moves the samples
 * in and out at those ranges. Each case first shifts the fifo's indices, then writes once and
 * reads once, so the copy meets the end of the ring in a different way.
 */
#include "engine/RingCopy.h"

#include <gtest/gtest.h>

TEST (RingCopy, FramesComeOutInTheOrderTheyWentInAcrossTheRingsEnd)
{
    struct Case
    {
        const char* name;
        // In "wraps", 10 frames from index 12 of 16 go to 12-15 and then 0-5. "Fills the ring"
        // uses 15 frames because an AbstractFifo keeps one place free.
        int ringFrames, firstFrames, frames;
    };

    // The first write and read move the fifo's indices so that the second
    // lies in one part, ends on the ring's end, or wraps round it.
    const Case cases[] = {
        { "one part", 16, 3, 8 },
        { "ends on the ring's end", 16, 8, 8 },
        { "wraps", 16, 12, 10 },
        { "fills the ring", 16, 9, 15 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int channels = 2, offset = 2;
        juce::AbstractFifo fifo (c.ringFrames);
        juce::AudioBuffer<float> ring (channels, c.ringFrames);
        ring.clear();
        // Finishing a write and a read of equal length moves both indices on and leaves the fifo
        // empty, with no samples copied.
        fifo.finishedWrite (c.firstFrames);
        fifo.finishedRead (c.firstFrames);

        juce::AudioBuffer<float> in (channels, offset + c.frames),
            out (channels, offset + c.frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
                in.setSample (ch, i, (float) (100 * ch + i));
        out.clear();

        {
            const auto scope = fifo.write (c.frames);
            // A fifo short of room hands out fewer frames than asked, which would make the later
            // comparison meaningless.
            ASSERT_EQ (scope.blockSize1 + scope.blockSize2, c.frames);
            RingCopy::into (ring, RingCopy::partsOf (scope), in.getArrayOfReadPointers(), channels,
                            offset);
        }
        {
            const auto scope = fifo.read (c.frames);
            RingCopy::outOf (ring, RingCopy::partsOf (scope), out.getArrayOfWritePointers(),
                             channels, offset);
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            EXPECT_EQ (out.getSample (ch, offset - 1), 0.0f) << "before the offset";
            for (int i = offset; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i)) << ch << " " << i;
        }
    }
}
