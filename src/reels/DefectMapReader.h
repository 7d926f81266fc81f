#pragma once

#include "engine/tape/TapeTrack.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Reads a reel's `defects.gz` into its tracks' defect maps: a zlib stream
    (not gzip) holding, for each track in order, a little-endian int32 cell
    count and then that many cells of eight little-endian float32 values, one
    per calibration band. Plain functions, any thread (the tracks' owner's). */
namespace DefectMapReader
{
/** Bytes of one cell in the file. */
static constexpr int bytesPerCell = TapeChannel::numBands * (int) sizeof (float);

/** Fills the maps of `tracks` in order from the compressed stream; a value
    that is no finite number becomes 0, a track whose count is below 1 gets a
    cleared map, and tracks the stream does not reach keep what they hold (the
    reader clears them first). A count past the map's cells is refused at
    once: that map keeps the cells it holds and the rest of the stream is
    left unread, so no count makes the reader inflate more than the maps.
    Returns what was wrong with the stream, for the load's notice; ok when
    nothing was. */
juce::Result read (std::vector<std::unique_ptr<TapeTrack>>& tracks, juce::InputStream& compressed);
} // namespace DefectMapReader
