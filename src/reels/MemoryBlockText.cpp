#include "MemoryBlockText.h"

#include <cstring>

namespace
{
// The framework's alphabet (juce_MemoryBlock.cpp): index = the six bits' value.
constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
static_assert (sizeof (alphabet) == 65, "64 characters");

struct DecodeTable
{
    constexpr DecodeTable() : value()
    {
        for (auto& v : value)
            v = -1;

        for (int i = 0; i < 64; ++i)
            value[(unsigned char) alphabet[i]] = (std::int8_t) i;
    }

    std::int8_t value[256];
};

constexpr DecodeTable decodeTable;

/** Two characters for each 12 bits, first character first: a lookup writes two. */
struct PairTable
{
    constexpr PairTable() : pair()
    {
        for (int v = 0; v < 4096; ++v)
        {
            pair[v][0] = alphabet[v & 63];
            pair[v][1] = alphabet[v >> 6];
        }
    }

    char pair[4096][2];
};

constexpr PairTable pairTable;

inline int valueOf (char c) noexcept
{
    return decodeTable.value[(unsigned char) c];
}
} // namespace

//==============================================================================
void MemoryBlockText::encode (const std::uint8_t* bytes, size_t numBytes, char* dest) noexcept
{
    // Three bytes make four characters; bit k of the block is bit k % 8 of byte
    // k / 8, and each character takes the next six bits, lowest first. Six bytes
    // (48 bits, read as part of a little-endian 64-bit word) go at a time.
    size_t i = 0;

    for (; i + 8 <= numBytes; i += 6)
    {
        std::uint64_t word;
        std::memcpy (&word, bytes + i, sizeof (word));
        word = juce::ByteOrder::swapIfBigEndian (word);
        std::memcpy (dest, pairTable.pair[word & 4095], 2);
        std::memcpy (dest + 2, pairTable.pair[(word >> 12) & 4095], 2);
        std::memcpy (dest + 4, pairTable.pair[(word >> 24) & 4095], 2);
        std::memcpy (dest + 6, pairTable.pair[(word >> 36) & 4095], 2);
        dest += 8;
    }

    for (; i + 3 <= numBytes; i += 3)
    {
        const auto bits = (std::uint32_t) bytes[i] | ((std::uint32_t) bytes[i + 1] << 8)
                          | ((std::uint32_t) bytes[i + 2] << 16);
        std::memcpy (dest, pairTable.pair[bits & 4095], 2);
        std::memcpy (dest + 2, pairTable.pair[bits >> 12], 2);
        dest += 4;
    }

    // One byte left makes two characters, two make three; missing bits are 0.
    if (const auto left = numBytes - i; left > 0)
    {
        auto bits = (std::uint32_t) bytes[i];

        if (left == 2)
            bits |= (std::uint32_t) bytes[i + 1] << 8;

        dest[0] = alphabet[bits & 63];
        dest[1] = alphabet[(bits >> 6) & 63];

        if (left == 2)
            dest[2] = alphabet[(bits >> 12) & 63];
    }
}

//==============================================================================
MemoryBlockText::Reader::Reader (void* destToUse, size_t capacityToUse) noexcept
    : dest (static_cast<std::uint8_t*> (destToUse)),
      capacity (destToUse != nullptr ? capacityToUse : 0)
{
}

void MemoryBlockText::Reader::feedCount (const char*& text, const char* end) noexcept
{
    for (; text < end; ++text)
    {
        const auto c = *text;

        if (c == '.')
        {
            ++text;
            inBody = true;
            badCount = badCount || countDigits == 0;

            // The count is known: only what it names, and what fits, is written.
            limit = badCount ? 0 : juce::jmin (byteCount, (std::int64_t) capacity);
            return;
        }

        if (countDigits < (int) sizeof (countStart))
            countStart[countDigits] = c;

        ++countDigits;

        if (c < '0' || c > '9' || countDigits > maximumCountDigits)
            badCount = true;
        else
            byteCount = byteCount * 10 + (c - '0');
    }
}

void MemoryBlockText::Reader::putGroup (std::uint32_t bits, int numBytes) noexcept
{
    for (int b = 0; b < numBytes; ++b, bits >>= 8)
    {
        if (written < limit)
            dest[written] = (std::uint8_t) (bits & 0xffu);

        ++written;
    }
}

void MemoryBlockText::Reader::feed (const char* text, size_t length) noexcept
{
    const auto* end = text + length;

    if (! inBody)
        feedCount (text, end);

    // Finish a group begun in the last chunk.
    while (pendingCharacters > 0 && text < end)
    {
        const auto v = valueOf (*text++);
        badCharacter = badCharacter || v < 0;
        pendingBits |= (std::uint32_t) (v & 63) << (6 * pendingCharacters);
        ++numCharacters;

        if (++pendingCharacters == 4)
        {
            putGroup (pendingBits, 3);
            pendingBits = 0;
            pendingCharacters = 0;
        }
    }

    // Whole groups: the bulk of the text. Invalid characters make v negative,
    // which the OR keeps; their bits are masked off and the text is refused later.
    int invalid = 0;

    while (end - text >= 4)
    {
        const auto a = valueOf (text[0]), b = valueOf (text[1]), c = valueOf (text[2]),
                   d = valueOf (text[3]);
        invalid |= a | b | c | d;
        const auto bits = (std::uint32_t) (a & 63) | ((std::uint32_t) (b & 63) << 6)
                          | ((std::uint32_t) (c & 63) << 12) | ((std::uint32_t) (d & 63) << 18);

        if (written + 3 <= limit)
        {
            dest[written] = (std::uint8_t) (bits & 0xffu);
            dest[written + 1] = (std::uint8_t) ((bits >> 8) & 0xffu);
            dest[written + 2] = (std::uint8_t) (bits >> 16);
            written += 3;
        }
        else
        {
            putGroup (bits, 3);
        }

        text += 4;
        numCharacters += 4;
    }

    badCharacter = badCharacter || invalid < 0;

    for (; text < end; ++text)
    {
        const auto v = valueOf (*text);
        badCharacter = badCharacter || v < 0;
        pendingBits |= (std::uint32_t) (v & 63) << (6 * pendingCharacters);
        ++pendingCharacters;
        ++numCharacters;
    }
}

MemoryBlockText::Fault MemoryBlockText::Reader::finish() noexcept
{
    if (! inBody)
        return Fault::noByteCount;

    if (pendingCharacters > 0)
    {
        // Two characters hold one whole byte, three hold two.
        putGroup (pendingBits, pendingCharacters * 6 / 8);
        pendingBits = 0;
        pendingCharacters = 0;
    }

    if (badCount)
        return Fault::badByteCount;

    if (badCharacter)
        return Fault::badCharacter;

    if (numCharacters != charactersFor (byteCount))
        return Fault::wrongLength;

    return Fault::none;
}

juce::String MemoryBlockText::Reader::getCountText() const
{
    juce::String shown;

    // A damaged count may hold any byte: only printable ASCII is shown as it is.
    for (int i = 0; i < juce::jmin (countDigits, (int) sizeof (countStart)); ++i)
        shown += countStart[i] >= ' ' && countStart[i] <= '~' ? countStart[i] : '?';

    return shown;
}
