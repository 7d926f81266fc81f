#include "engine/tape/TapePages.h"

#include "engine/tape/TapeTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
size_t firstNonZero (const float* data, size_t count)
{
    return (size_t) (std::find_if (data, data + count, [] (float x) { return x != 0.0f; }) - data);
}
} // namespace

TEST (TapePages, ZeroClearsEveryFloatOfRangesOfAnySizeAndPlaceAndLeavesTheirNeighbours)
{
    struct Case
    {
        const char* name;
        size_t offset, count;
    };

    const Case cases[]{
        { "one float", 3, 1 },
        { "less than a page", 5, 700 },
        { "pages with ragged ends", 7, 3 * 1024 + 11 },
        { "a long tape", 1, (size_t) 4 << 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Used memory, as a tape refilled in place or a reused heap block is.
        std::vector<float> block (c.offset + c.count + 9, 0.5f);
        TapePages::zero (block.data() + c.offset, c.count);

        EXPECT_EQ (firstNonZero (block.data() + c.offset, c.count), c.count);
        EXPECT_EQ (block[c.offset - 1], 0.5f);
        EXPECT_EQ (block[c.offset + c.count], 0.5f);

        // Mapping the pages in again changes nothing that is there.
        block[c.offset + c.count / 2] = 0.25f;
        TapePages::touchIn (block.data() + c.offset, c.count, 0);
        TapePages::waitUntilTouched();

        EXPECT_EQ (block[c.offset + c.count / 2], 0.25f);
        EXPECT_EQ (firstNonZero (block.data() + c.offset, c.count), c.count / 2);
        EXPECT_EQ (block[c.offset - 1], 0.5f);
    }
}

TEST (TapePages, RecordingWhileThePassRunsKeepsWhatWasRecorded)
{
    // A tape the pass is still mapping in, written all over as a recording
    // would: the pass maps pages without writing, so nothing written is lost.
    TapeTrack track;
    track.prepare (48000.0, 120.0);
    auto& tape = track.getTapeBuffer();
    auto* samples = tape.getWritePointer (0);
    const auto n = tape.getNumSamples();

    for (int i = 0; i < n; i += 97)
        samples[i] = (float) (i % 1000) * 0.001f + 0.001f;

    TapePages::waitUntilTouched();
    int wrong = 0;

    for (int i = 0; i < n; ++i)
        if (samples[i] != (i % 97 == 0 ? (float) (i % 1000) * 0.001f + 0.001f : 0.0f))
            ++wrong;

    EXPECT_EQ (wrong, 0);
}
