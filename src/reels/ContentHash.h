#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

/** A fast 64-bit fingerprint of memory (FNV-1a over 8-byte words), for telling
    whether data has changed since it was last written; not for security. Any
    thread. */
namespace ContentHash
{
static constexpr juce::uint64 start = 0xcbf29ce484222325ull;

inline juce::uint64 add (juce::uint64 hash, const void* data, size_t bytes) noexcept
{
    constexpr juce::uint64 prime = 0x100000001b3ull;
    const auto* p = static_cast<const char*> (data);

    for (; bytes >= 8; bytes -= 8, p += 8)
    {
        juce::uint64 word;
        std::memcpy (&word, p, 8);
        hash = (hash ^ word) * prime;
    }

    for (; bytes > 0; --bytes, ++p)
        hash = (hash ^ (juce::uint8) *p) * prime;

    return hash;
}

inline juce::uint64 add (juce::uint64 hash, juce::uint64 value) noexcept
{
    return add (hash, &value, sizeof (value));
}
} // namespace ContentHash
