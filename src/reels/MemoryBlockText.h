#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** The framework's memory-block base-64 text, as juce::MemoryBlock::toBase64Encoding
    writes it: the byte count in decimal, ".", then six bits per character, least
    significant bit first, in the framework's own 64-character alphabet (not RFC
    4648). Stored in reels, so the alphabet and the bit order never change.

    Encoded and decoded straight between bytes and character buffers: automation
    curves make texts of megabytes, which juce::String would build and convert
    character by character. Any thread. */
class MemoryBlockText
{
public:
    /** Characters after the "." for a block of numBytes bytes. */
    static constexpr std::int64_t charactersFor (std::int64_t numBytes) noexcept
    {
        return (numBytes * 8 + 5) / 6;
    }

    /** Longest byte count a reader accepts: ten digits, beyond any block a reel holds. */
    static constexpr int maximumCountDigits = 10;

    /** Writes the characters of `numBytes` bytes (charactersFor (numBytes) of them)
        to dest; the count and "." are the caller's. A block written in several
        runs must break at multiples of 3 bytes, where characters and bytes align. */
    static void encode (const std::uint8_t* bytes, size_t numBytes, char* dest) noexcept;

    enum class Fault
    {
        none,
        noByteCount,  // no "." at all
        badByteCount, // empty, not decimal digits, or too many of them
        badCharacter, // a character outside the alphabet after the "."
        wrongLength   // not exactly the characters the count needs
    };

    /** Reads a text handed over in chunks, checking it as it goes and writing
        the bytes it holds to dest, up to `capacity` bytes (a longer block is cut;
        what the count names beyond the text is not written). Nothing is ever
        allocated, whatever the count says. A text with a fault may have written
        some bytes: a caller that must not keep half a block decodes into scratch
        or checks the whole text first (dest null, capacity 0). */
    class Reader
    {
    public:
        Reader (void* dest, size_t capacity) noexcept;

        void feed (const char* text, size_t length) noexcept;

        /** True once a fault is certain from what has been fed: the count is bad
            or a character outside the alphabet came. */
        bool hasFaultSoFar() const noexcept { return badCount || badCharacter; }

        /** After the whole text: the first fault, in the order of the enum. */
        Fault finish() noexcept;

        /** The count before the "."; meaningful when the count is good. */
        std::int64_t getByteCount() const noexcept { return byteCount; }
        std::int64_t getNumCharacters() const noexcept { return numCharacters; }
        /** The count's text as read, at most a few characters, for messages. */
        juce::String getCountText() const;

    private:
        void feedCount (const char*& text, const char* end) noexcept;
        void putGroup (std::uint32_t bits, int numBytes) noexcept;

        std::uint8_t* dest;
        size_t capacity;
        std::int64_t limit = 0; // bytes to write: the count, at most the capacity
        std::int64_t written = 0;
        std::int64_t byteCount = 0;
        std::int64_t numCharacters = 0;
        int countDigits = 0;
        char countStart[12]{};
        std::uint32_t pendingBits = 0;
        int pendingCharacters = 0;
        bool inBody = false, badCount = false, badCharacter = false;
    };
};
