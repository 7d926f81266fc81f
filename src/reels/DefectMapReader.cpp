#include "DefectMapReader.h"

#include "devices/NumericGuards.h"

#include <cstring>

juce::Result DefectMapReader::read (std::vector<std::unique_ptr<TapeTrack>>& tracks,
                                    juce::InputStream& compressed)
{
    juce::GZIPDecompressorInputStream zlib (&compressed, false,
                                            juce::GZIPDecompressorInputStream::zlibFormat);
    juce::HeapBlock<char> bytes (bytesPerCell);

    for (size_t t = 0; t < tracks.size(); ++t)
    {
        auto& track = tracks[t];

        if (zlib.isExhausted())
            break;

        char header[4];
        const auto got = zlib.read (header, 4);
        const auto n = got == 4 ? (int) juce::ByteOrder::littleEndianInt (header) : 0;

        auto& channel = track->getChannel();
        const auto cells = channel.getCellCount();

        if (n < 1 || cells <= 0)
        {
            channel.clearDefects();
            continue;
        }

        const auto toRead = juce::jmin (n, cells);
        int c = 0;

        for (; c < toRead; ++c)
        {
            if (zlib.read (bytes.getData(), bytesPerCell) != bytesPerCell)
                break;

            auto& cell = channel.getDefectCell (c);

            for (int b = 0; b < TapeChannel::numBands; ++b)
            {
                const auto v = juce::ByteOrder::littleEndianInt (bytes.getData() + 4 * b);
                float value;
                std::memcpy (&value, &v, sizeof (value));
                // A damaged map must not feed NaN into the play head.
                cell.set (b, finiteOrZero (value));
            }
        }

        if (c < toRead)
            break; // the stream ran dry; the rest stays zeroed

        // A count past the map is no map of ours: where the next one starts is
        // anybody's guess, and getting there could mean inflating gigabytes
        // of a crafted or damaged file. Its map keeps the cells read; the rest
        // of the file is left unread.
        if (n > cells)
        {
            const auto after = (int) (t + 1);
            const auto rest = (int) tracks.size() - after;
            return juce::Result::fail (
                "track " + juce::String (after) + "'s map claims " + juce::String (n)
                + " cells, more than the " + juce::String (cells)
                + " a map holds; its own cells were read and the rest of the file left unread"
                + (rest == 0   ? juce::String()
                   : rest == 1 ? ", so the map of track " + juce::String (after + 1) + " is empty"
                               : ", so the maps of tracks " + juce::String (after + 1) + " to "
                                     + juce::String ((int) tracks.size()) + " are empty"));
        }
    }

    return juce::Result::ok();
}
