#include "DefectMapReader.h"

#include "devices/NumericGuards.h"

#include <cstring>

juce::Result DefectMapReader::read (std::vector<std::unique_ptr<TapeTrack>>& tracks,
                                    juce::InputStream& compressed)
{
    juce::GZIPDecompressorInputStream zlib (&compressed, false,
                                            juce::GZIPDecompressorInputStream::zlibFormat);
    juce::HeapBlock<char> bytes (bytesPerCell);

    for (auto& track : tracks)
    {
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

        if (n > cells)
            zlib.skipNextBytes ((juce::int64) (n - cells) * bytesPerCell);
    }

    return juce::Result::ok();
}
