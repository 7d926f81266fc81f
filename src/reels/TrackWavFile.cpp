#include "TrackWavFile.h"

#include <cmath>
#include <cstring>
#include <limits>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

namespace
{
void putTag (char* at, const char* tag)
{
    std::memcpy (at, tag, 4);
}

void put32 (char* at, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (char) ((v >> (8 * i)) & 0xff);
}

void put16 (char* at, juce::uint16 v)
{
    at[0] = (char) (v & 0xff);
    at[1] = (char) (v >> 8);
}

/** The most channels a file the framework reads may have: a track keeps the
    first, and the framework's reader makes no progress once a frame is wider
    than its conversion buffer. */
constexpr unsigned int maximumChannels = 64;

/** The framework's reader allocates what each metadata chunk's header claims
    (up to 4 GB) before reading it; a chunk that claims more than the file
    holds after it is damage, refused before the reader sees the file. The walk
    follows the reader's: every chunk up to the end the RIFF header gives, the
    audio of an RF64 file as long as its ds64 chunk says. */
bool chunksFitTheFile (juce::InputStream& in)
{
    char head[12];

    // What is no WAV file at all the reader refuses by itself.
    if (! in.setPosition (0) || in.read (head, 12) != 12)
        return true;

    const auto rf64 = std::memcmp (head, "RF64", 4) == 0;

    if ((! rf64 && std::memcmp (head, "RIFF", 4) != 0) || std::memcmp (head + 8, "WAVE", 4) != 0)
        return true;

    const auto fileBytes = in.getTotalLength();
    const auto end =
        rf64
            ? fileBytes
            : juce::jmin (fileBytes, (juce::int64) juce::ByteOrder::littleEndianInt (head + 4) + 8);
    juce::int64 rf64DataBytes = 0;

    for (juce::int64 pos = 12; pos + 8 <= end;)
    {
        char chunk[16];

        if (! in.setPosition (pos) || in.read (chunk, 8) != 8)
            return false;

        auto length = (juce::int64) juce::ByteOrder::littleEndianInt (chunk + 4);
        const auto body = pos + 8;

        if (std::memcmp (chunk, "data", 4) == 0)
        {
            if (rf64 && rf64DataBytes > 0)
                length = rf64DataBytes;
        }
        else if (length > fileBytes - body)
        {
            return false;
        }
        else if (rf64 && std::memcmp (chunk, "ds64", 4) == 0 && length >= 28)
        {
            if (! in.setPosition (body + 8) || in.read (chunk, 8) != 8)
                return false;

            rf64DataBytes = (juce::int64) juce::ByteOrder::littleEndianInt64 (chunk);
        }

        pos = body + length + (length & 1);
    }

    return true;
}

/** The framework writer's rounding: full scale is 2^31 - 1 in double, rounded
    half to even, then the top 16 bits; anything from -1 down and 1 up is clipped,
    and NaN becomes silence. */
inline juce::int16 roundedInt16 (float sample) noexcept
{
    const double s = sample;
    int full = 0;

    if (s <= -1.0)
        full = std::numeric_limits<int>::min();
    else if (s >= 1.0)
        full = std::numeric_limits<int>::max();
    else if (s == s)
        full = juce::roundToInt (2147483647.0 * s);

    return (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) (full >> 16));
}
} // namespace

/** The header the framework's writer leaves on a finished mono 16-bit file;
    its RIFF size counts the 40-byte fmt and 36-byte ds64 it reserves room for. */
void TrackWavFile::makeHeader (char* h, double sampleRate, juce::int64 numSamples) noexcept
{
    const auto dataBytes = (juce::uint32) (numSamples * 2);
    std::memset (h, 0, headerBytes);
    putTag (h, "RIFF");
    put32 (h + 4, 4 + 8 + 40 + 8 + dataBytes + 8 + 28);
    putTag (h + 8, "WAVE");
    putTag (h + 12, "JUNK");
    put32 (h + 16, 52);
    putTag (h + 72, "fmt ");
    put32 (h + 76, 16);
    put16 (h + 80, 1); // PCM
    put16 (h + 82, 1); // mono
    put32 (h + 84, (juce::uint32) (int) sampleRate);
    put32 (h + 88, (juce::uint32) (int) (2.0 * sampleRate)); // bytes per second
    put16 (h + 92, 2);                                       // bytes per frame
    put16 (h + 94, 16);
    putTag (h + 96, "data");
    put32 (h + 100, dataBytes);
}

void TrackWavFile::toInt16 (const float* in, juce::int16* out, int count) noexcept
{
    int i = 0;
#if JUCE_USE_SSE_INTRINSICS
    // The same arithmetic four lanes at a time: cvtpd2dq rounds half to even
    // like the scalar path, and clamping in double gives the same clipping.
    const auto scale = _mm_set1_pd (2147483647.0);
    const auto low = _mm_set1_pd (-2147483648.0), high = _mm_set1_pd (2147483647.0);

    const auto convert = [&] (__m128d d)
    {
        d = _mm_mul_pd (d, scale);
        const auto ordered = _mm_cmpord_pd (d, d); // NaN lanes become 0
        d = _mm_and_pd (_mm_min_pd (_mm_max_pd (d, low), high), ordered);
        return _mm_cvtpd_epi32 (d);
    };

    const auto four = [&] (const float* at)
    {
        const auto f = _mm_loadu_ps (at);
        const auto a = convert (_mm_cvtps_pd (f));
        const auto b = convert (_mm_cvtps_pd (_mm_movehl_ps (f, f)));
        return _mm_srai_epi32 (_mm_unpacklo_epi64 (a, b), 16);
    };

    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i),
                          _mm_packs_epi32 (four (in + i), four (in + i + 4)));
#endif

    for (; i < count; ++i)
        out[i] = roundedInt16 (in[i]);
}

void TrackWavFile::toFloat (const juce::int16* in, float* out, int count) noexcept
{
    constexpr float scale = 1.0f / 32768.0f;
    int i = 0;
#if JUCE_USE_SSE_INTRINSICS
    const auto s = _mm_set1_ps (scale);

    for (; i + 8 <= count; i += 8)
    {
        const auto x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + i));
        const auto lo = _mm_srai_epi32 (_mm_unpacklo_epi16 (x, x), 16);
        const auto hi = _mm_srai_epi32 (_mm_unpackhi_epi16 (x, x), 16);
        _mm_storeu_ps (out + i, _mm_mul_ps (_mm_cvtepi32_ps (lo), s));
        _mm_storeu_ps (out + i + 4, _mm_mul_ps (_mm_cvtepi32_ps (hi), s));
    }
#endif

    for (; i < count; ++i)
        out[i] =
            (float) (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) in[i]) * scale;
}

bool TrackWavFile::probe (juce::InputStream& in, Layout& layout)
{
    char riff[12];

    if (in.read (riff, 12) != 12 || std::memcmp (riff, "RIFF", 4) != 0
        || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return false;

    const auto fileBytes = in.getTotalLength();
    bool haveFormat = false;

    for (juce::int64 pos = 12; pos + 8 <= fileBytes;)
    {
        char chunk[16];

        if (! in.setPosition (pos) || in.read (chunk, 8) != 8)
            return false;

        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (chunk + 4);
        const auto body = pos + 8;

        if (std::memcmp (chunk, "fmt ", 4) == 0)
        {
            if (length < 16 || in.read (chunk, 16) != 16)
                return false;

            if (juce::ByteOrder::littleEndianShort (chunk) != 1           // PCM
                || juce::ByteOrder::littleEndianShort (chunk + 2) != 1    // mono
                || juce::ByteOrder::littleEndianShort (chunk + 14) != 16) // bits
                return false;

            layout.sampleRate = (double) juce::ByteOrder::littleEndianInt (chunk + 4);
            haveFormat = true;
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            if (! haveFormat)
                return false;

            // A file cut short holds fewer samples than its header claims:
            // only what is there counts as recorded.
            layout.dataStart = body;
            layout.numSamples = juce::jmin (length, fileBytes - body) / 2;
            return true;
        }

        pos = body + length + (length & 1);
    }

    return false;
}

void TrackWavFile::Source::open (const juce::File& f)
{
    file = f;

    if (! f.existsAsFile())
        return;

    auto in = std::make_unique<juce::FileInputStream> (f);
    Layout layout;

    if (in->openedOk() && probe (*in, layout) && in->setPosition (layout.dataStart))
    {
        kind = Kind::plain;
        stream = std::move (in);
        length = layout.numSamples;
        sampleRate = layout.sampleRate;
    }
    else
    {
        if (! in->openedOk())
            return;

        if (! chunksFitTheFile (*in))
        {
            problem = "a chunk of its header claims more than the file holds";
            return;
        }

        in->setPosition (0);
        reader.reset (juce::WavAudioFormat().createReaderFor (in.release(), true));

        // A file that is there but is no WAV at all is damaged, not an empty take.
        if (reader == nullptr)
        {
            problem = "it is not a WAV file";
            return;
        }

        if (reader->numChannels < 1 || reader->lengthInSamples <= 0)
        {
            reader.reset();
            return;
        }

        if (reader->numChannels > maximumChannels)
        {
            problem = "its " + juce::String (reader->numChannels)
                      + " channels are more than a track file has";
            reader.reset();
            return;
        }

        // Only codings a recorder writes: integer PCM, or 32-bit float. Any other
        // claim (a float format code over 16-bit data, say) would be read as
        // nonsense that the tape would play.
        const auto bits = reader->bitsPerSample;
        const auto plausible = reader->usesFloatingPointData
                                   ? bits == 32
                                   : (bits == 8 || bits == 16 || bits == 24 || bits == 32);

        if (! plausible)
        {
            problem = "its coding (" + juce::String (bits) + "-bit "
                      + (reader->usesFloatingPointData ? "float" : "integer")
                      + ") is not one of a track's";
            reader.reset();
            return;
        }

        kind = Kind::framework;
        length = reader->lengthInSamples;
        sampleRate = reader->sampleRate;
    }

    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        sampleRate = 44100.0;
}

bool TrackWavFile::Source::read (float* dest, int count, juce::int16* block)
{
    if (kind == Kind::none)
        return false;

    if (kind == Kind::framework)
    {
        const auto ok = reader->read (&dest, 1, next, count);
        next += count;

        // Float files can hold what is not a number; the tape never does.
        if (reader->usesFloatingPointData)
            for (int i = 0; i < count; ++i)
                if (! std::isfinite (dest[i]))
                {
                    dest[i] = 0.0f;
                    ++nonFiniteSamples;
                }

        return ok;
    }

    for (int done = 0; done < count;)
    {
        const auto n = juce::jmin (blockSamples, count - done);
        const auto bytes = n * (int) sizeof (juce::int16);

        if (stream->read (block, bytes) != bytes)
            return false;

        toFloat (block, dest + done, n);
        done += n;
    }

    next += count;
    return true;
}
