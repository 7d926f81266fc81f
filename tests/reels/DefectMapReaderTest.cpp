#include "reels/DefectMapReader.h"

#include <gtest/gtest.h>

#include <limits>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace DefectMapReaderTests
{
namespace
{
using Tracks = std::vector<std::unique_ptr<TapeTrack>>;

Tracks preparedTracks (int count)
{
    Tracks tracks;

    for (int t = 0; t < count; ++t)
    {
        tracks.push_back (std::make_unique<TapeTrack>());
        tracks.back()->prepare (44100.0, 1.0);
    }

    return tracks;
}

/** The value the maps below hold in a cell's band. */
float cellValue (int track, int cell, int band)
{
    return band == cell % TapeChannel::numBands
               ? 0.5f + (float) (cell % 100) + 100.0f * (float) track
               : 0.0f;
}

/** One map in the file's layout: its count, then `cells` cells. */
void writeMap (juce::OutputStream& out, int track, int count, int cells)
{
    out.writeInt (count); // little-endian, as the writer's

    for (int c = 0; c < cells; ++c)
        for (int b = 0; b < TapeChannel::numBands; ++b)
            out.writeFloat (cellValue (track, c, b));
}

/** `inflated` as a zlib stream, as the writer compresses it. */
juce::MemoryBlock compress (const juce::MemoryBlock& inflated)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, -1, 0);
        zlib.write (inflated.getData(), inflated.getSize());
    }
    return compressed.getMemoryBlock();
}

/** Bytes the compressor cannot shrink. */
void writeNoise (juce::OutputStream& out, int numBytes)
{
    juce::Random random (77);

    for (int i = 0; i < numBytes; ++i)
        out.writeByte ((char) random.nextInt (256));
}
} // namespace

TEST (DefectMapReader, ACountPastTheMapIsReadOnlyAsFarAsTheMap)
{
    auto tracks = preparedTracks (2);
    const auto cells = tracks[0]->getChannel().getCellCount();
    ASSERT_GT (cells, 0);

    // Track 1 claims every cell a count can name; behind its map's cells lies
    // a megabyte that the reader would have to inflate to get past them.
    juce::MemoryOutputStream head, whole;
    writeMap (head, 0, std::numeric_limits<juce::int32>::max(), cells);
    whole.write (head.getData(), head.getDataSize());
    writeNoise (whole, 1 << 20);
    writeMap (whole, 1, cells, cells);
    const auto headBytes = compress (head.getMemoryBlock()).getSize();
    const auto file = compress (whole.getMemoryBlock());

    juce::MemoryInputStream source (file, false);
    const auto r = DefectMapReader::read (tracks, source);

    // At once: no further into the file than the map and one read ahead.
    EXPECT_LT (source.getPosition(), (juce::int64) headBytes + (64 << 10))
        << "of " << file.getSize() << " bytes";
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("2147483647")) << r.getErrorMessage();
    EXPECT_TRUE (r.getErrorMessage().contains (juce::String (cells))) << r.getErrorMessage();

    // The map's own cells are kept; what lies behind is not guessed at.
    for (int c : { 0, 1, 7, cells / 2, cells - 1 })
        for (int b = 0; b < TapeChannel::numBands; ++b)
            ASSERT_EQ (tracks[0]->getChannel().getDefectCell (c).get (b), cellValue (0, c, b))
                << c << " " << b;

    EXPECT_EQ (tracks[1]->getChannel().getDefectCell (1).get (1), 0.0f);
}

TEST (DefectMapReader, MapsOfTheirOwnCountAndShortFilesSayNothing)
{
    struct Case
    {
        const char* name;
        int firstCells; // written of track 1's map, whose count is the whole map
        bool second;    // track 2's map follows
        int cellsOfSecond;
    };

    auto tracks = preparedTracks (2);
    const auto cells = tracks[0]->getChannel().getCellCount();
    const Case cases[] = { { "whole", cells, true, cells },
                           { "cut inside the first map", 100, false, 0 },
                           { "the second map missing", cells, false, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tracks = preparedTracks (2);
        juce::MemoryOutputStream inflated;
        writeMap (inflated, 0, cells, c.firstCells);

        if (c.second)
            writeMap (inflated, 1, cells, c.cellsOfSecond);

        const auto file = compress (inflated.getMemoryBlock());
        juce::MemoryInputStream source (file, false);
        const auto r = DefectMapReader::read (tracks, source);

        EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
        EXPECT_EQ (tracks[0]->getChannel().getDefectCell (1).get (1), cellValue (0, 1, 1));
        EXPECT_EQ (tracks[1]->getChannel().getDefectCell (1).get (1),
                   c.second ? cellValue (1, 1, 1) : 0.0f);
    }
}
} // namespace DefectMapReaderTests
