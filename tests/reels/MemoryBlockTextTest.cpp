/*
 * Holds the MemoryBlockText codec against JUCE's own MemoryBlock text in both directions. The
 * first test encodes seeded bytes and compares the result with JUCE's text, then feeds that text
 * back through a Reader in chunks. The second hands a Reader broken texts and checks which fault
 * it names. A Reader gets its output buffer and room when built, takes the text through feed in
 * order, and gives its verdict from finish.
 */
#include "reels/MemoryBlockText.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The count seeds the generator, so a block of a given size has the same bytes on every run.
std::vector<std::uint8_t> seededBytes (size_t count)
{
    juce::Random random ((juce::int64) count + 3);
    std::vector<std::uint8_t> bytes (count);

    for (auto& b : bytes)
        b = (std::uint8_t) random.nextInt (256);

    return bytes;
}

juce::String frameworkText (const std::vector<std::uint8_t>& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding();
}
} // namespace

TEST (MemoryBlockText, WritesAndReadsTheFrameworksText)
{
    // Every remainder of 3 bytes, and blocks that span many groups.
    for (const size_t count : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 1000u, 1001u })
    {
        SCOPED_TRACE (count);
        const auto bytes = seededBytes (count);
        const auto expected = frameworkText (bytes);

        std::vector<char> characters ((size_t) MemoryBlockText::charactersFor ((int) count));
        MemoryBlockText::encode (bytes.data(), count, characters.data());
        EXPECT_EQ (juce::String (count) + "." + juce::String (characters.data(), characters.size()),
                   expected);

        // Handed over in chunks of any size, the text gives the same bytes.
        const auto* raw = expected.toRawUTF8();
        const auto length = expected.getNumBytesAsUTF8();

        // A chunk of 1 splits the count and the groups of characters across calls, so the reader
        // must keep its state between them. length + 1 hands over the text in one call.
        for (const size_t chunk : { (size_t) 1, (size_t) 2, (size_t) 5, length + 1 })
        {
            SCOPED_TRACE (chunk);
            std::vector<std::uint8_t> decoded (count + 2, 0xaa);
            MemoryBlockText::Reader reader (decoded.data(), count);

            for (size_t at = 0; at < length; at += chunk)
                reader.feed (raw + at, juce::jmin (chunk, length - at));

            EXPECT_EQ (reader.finish(), MemoryBlockText::Fault::none);
            EXPECT_EQ (reader.getByteCount(), (std::int64_t) count);
            EXPECT_TRUE (std::equal (bytes.begin(), bytes.end(), decoded.begin()));
            EXPECT_EQ (decoded[count], 0xaa);
        }
    }
}

TEST (MemoryBlockText, FindsTheFaultWithoutAllocatingOrWritingPastItsRoom)
{
    using Fault = MemoryBlockText::Fault;
    const auto body = frameworkText (seededBytes (12)).fromFirstOccurrenceOf (".", false, false);

    struct Case
    {
        const char* name;
        juce::String text;
        Fault fault;
    };

    // JUCE's alphabet contains the dot, so the body may hold dots of its own. The first case swaps
    // them for A, or one would be taken as the end of a count.
    const Case cases[] = {
        { "no byte count", body.replaceCharacter ('.', 'A'), Fault::noByteCount },
        { "an empty count", "." + body, Fault::badByteCount },
        { "a negative count", "-12." + body, Fault::badByteCount },
        { "a count that is no number", "1x2." + body, Fault::badByteCount },
        { "a count of more digits than any block", "99999999999999." + body, Fault::badByteCount },
        { "a huge count", "9999999996." + body, Fault::wrongLength },
        { "a count larger than the text", "16." + body, Fault::wrongLength },
        { "text longer than its count", "12." + body + "A", Fault::wrongLength },
        { "a character outside the alphabet", "12." + body.replaceSection (3, 1, "/"),
          Fault::badCharacter },
        { "white space", "12." + body.replaceSection (3, 1, " "), Fault::badCharacter },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The reader is told of 8 of these 12 bytes, while several cases declare 12. A write that
        // followed the declared count would change the 0xaa at index 8.
        std::vector<std::uint8_t> room (8 + 4, 0xaa);
        const auto* raw = c.text.toRawUTF8();
        const auto length = c.text.getNumBytesAsUTF8();

        // The guard starts after the text and the buffer exist and is read before the EXPECT
        // macros, so only the reader's own work is counted.
        AllocationGuard guard;
        MemoryBlockText::Reader reader (room.data(), 8);
        reader.feed (raw, length);
        const auto fault = reader.finish();
        const auto allocations = guard.count();

        EXPECT_EQ (fault, c.fault);
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (room[8], 0xaa);
        EXPECT_EQ (room[11], 0xaa);
    }
}
