#include "AutomationFile.h"

#include <cmath>
#include <cstring>

namespace
{
// The framework's own 64-character alphabet of MemoryBlock::toBase64Encoding.
constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr int bytesPerPoint = 4;
constexpr int pauseMs = 5;

int alphabetIndex (unsigned char c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return 1 + (int) (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 27 + (int) (c - 'a');
    if (c >= '0' && c <= '9')
        return 53 + (int) (c - '0');
    if (c == '.')
        return 0;
    if (c == '+')
        return 63;
    return -1;
}

juce::int64 charactersFor (juce::int64 numBytes) noexcept
{
    return (numBytes * 8 + 5) / 6;
}

juce::Result laneFault (int lane, const juce::String& why)
{
    return juce::Result::fail ("automation.xml: the curve of lane " + juce::String (lane) + " "
                               + why);
}
} // namespace

std::unique_ptr<juce::XmlElement>
AutomationFile::createElement (const juce::AudioBuffer<float>& curves, const Modes& modes,
                               int trackCount, PauseBetweenLanes pause)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    const auto lanePoints = curves.getNumChannels() >= numLanes ? curves.getNumSamples() : 0;

    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (lane >= trackCount && lane < firstAuxLane)
            continue;

        auto* child = root->createNewChildElement (laneTag);
        child->setAttribute (idAttribute, lane);
        child->setAttribute (modeAttribute, modes[(size_t) lane].load());

        if (lanePoints > 0)
        {
            child->setAttribute (dataAttribute,
                                 encodeCurve (curves.getReadPointer (lane), lanePoints));

            if (pause == PauseBetweenLanes::yes)
                juce::Thread::sleep (pauseMs);
        }
    }

    return root;
}

juce::String AutomationFile::encodeCurve (const float* points, int numPoints)
{
    juce::MemoryBlock block ((size_t) juce::jmax (0, numPoints) * bytesPerPoint);
    auto* bytes = static_cast<char*> (block.getData());

    // Point by point: the audio thread may be writing the curve meanwhile.
    for (int i = 0; i < numPoints; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, points + i, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (bytes + (size_t) i * bytesPerPoint, &bits, sizeof (bits));
    }

    return block.toBase64Encoding();
}

juce::Result AutomationFile::checkCurveText (const juce::String& text)
{
    // Byte offsets throughout: the alphabet is ASCII, so a valid text's bytes are
    // its characters, and any other byte fails the checks below.
    const auto* raw = text.toRawUTF8();
    const auto* dot = std::strchr (raw, '.');

    if (dot == nullptr)
        return juce::Result::fail ("has no byte count");

    const auto countText = juce::String::fromUTF8 (raw, (int) (dot - raw));

    if (countText.isEmpty() || ! countText.containsOnly ("0123456789") || countText.length() > 10)
        return juce::Result::fail ("has a bad byte count \"" + countText.substring (0, 12) + "\"");

    const auto numBytes = countText.getLargeIntValue();

    if (numBytes % bytesPerPoint != 0)
        return juce::Result::fail ("holds " + juce::String (numBytes)
                                   + " bytes, not a whole number of points");

    const auto* encoded = dot + 1;
    const auto numCharacters = (juce::int64) std::strlen (encoded);

    if (numCharacters != charactersFor (numBytes))
        return juce::Result::fail ("has " + juce::String (numCharacters) + " characters for "
                                   + juce::String (numBytes) + " bytes (needs "
                                   + juce::String (charactersFor (numBytes)) + ")");

    for (auto* c = encoded; *c != 0; ++c)
        if (alphabetIndex ((unsigned char) *c) < 0)
            return juce::Result::fail ("holds a character outside the encoding");

    return juce::Result::ok();
}

int AutomationFile::decodeCurve (const juce::String& text, float* dest, int maxPoints) noexcept
{
    const auto* raw = text.toRawUTF8();
    const auto* dot = std::strchr (raw, '.');

    if (dot == nullptr || dest == nullptr || maxPoints <= 0)
        return 0;

    const auto numPoints = (int) juce::jmin (
        (juce::int64) maxPoints,
        juce::String::fromUTF8 (raw, (int) (dot - raw)).getLargeIntValue() / bytesPerPoint);
    const auto numBytes = (juce::int64) numPoints * bytesPerPoint;

    juce::uint32 accumulator = 0;
    int bitsHeld = 0;
    juce::int64 byteIndex = 0;
    juce::uint8 point[bytesPerPoint]{};

    // Six bits per character, least significant first, as the framework packs them.
    for (auto* c = dot + 1; *c != 0 && byteIndex < numBytes; ++c)
    {
        accumulator |= (juce::uint32) juce::jmax (0, alphabetIndex ((unsigned char) *c))
                       << bitsHeld;
        bitsHeld += 6;

        while (bitsHeld >= 8 && byteIndex < numBytes)
        {
            point[byteIndex % bytesPerPoint] = (juce::uint8) (accumulator & 0xffu);
            accumulator >>= 8;
            bitsHeld -= 8;

            if (++byteIndex % bytesPerPoint == 0)
            {
                float value;
                const auto bits = juce::ByteOrder::littleEndianInt (point);
                std::memcpy (&value, &bits, sizeof (value));
                dest[byteIndex / bytesPerPoint - 1] =
                    std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
            }
        }
    }

    return (int) (byteIndex / bytesPerPoint);
}

juce::Result AutomationFile::validate (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
    {
        const auto lane = child->getIntAttribute (idAttribute);

        if (! juce::isPositiveAndBelow (lane, numLanes))
            continue;

        const auto& data = child->getStringAttribute (dataAttribute);

        if (data.isEmpty())
            continue;

        if (auto checked = checkCurveText (data); checked.failed())
            return laneFault (lane, checked.getErrorMessage());
    }

    return juce::Result::ok();
}

void AutomationFile::apply (const juce::XmlElement& element, juce::AudioBuffer<float>& curves,
                            Modes& modes) noexcept
{
    const auto lanePoints = curves.getNumChannels() >= numLanes ? curves.getNumSamples() : 0;

    for (auto* child : element.getChildIterator())
    {
        const auto lane = child->getIntAttribute (idAttribute);

        if (! juce::isPositiveAndBelow (lane, numLanes))
            continue;

        modes[(size_t) lane].store (child->getIntAttribute (modeAttribute));

        const auto& data = child->getStringAttribute (dataAttribute);

        if (data.isNotEmpty() && lanePoints > 0)
            decodeCurve (data, curves.getWritePointer (lane), lanePoints);
    }
}
