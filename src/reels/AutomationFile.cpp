#include "AutomationFile.h"

#include "MemoryBlockText.h"

#include <cstring>

namespace
{
constexpr int bytesPerPoint = 4;
constexpr int pauseMs = 5;

// Curves are encoded a chunk at a time through buffers on the stack; a chunk is a
// multiple of 3 points, so of 3 bytes, where the text's characters align.
constexpr int pointsPerChunk = 3 * 1024;
constexpr int bytesPerChunk = pointsPerChunk * bytesPerPoint;
constexpr auto charactersPerChunk = (int) MemoryBlockText::charactersFor (bytesPerChunk);
static_assert (bytesPerChunk % 3 == 0, "chunks end where characters do");

int lanePointsOf (const juce::AudioBuffer<float>& curves) noexcept
{
    return curves.getNumChannels() >= AutomationFile::numLanes ? curves.getNumSamples() : 0;
}

bool isWritten (int lane, int trackCount) noexcept
{
    return lane < trackCount || lane >= AutomationFile::firstAuxLane;
}

/** Copies points into little-endian bytes. The audio thread may be writing the
    curve meanwhile (touch, latch, write), so a curve saved during playback can
    mix points from before and after a block. */
void copyPoints (const float* points, int numPoints, std::uint8_t* bytes) noexcept
{
    std::memcpy (bytes, points, (size_t) numPoints * bytesPerPoint);

#if JUCE_BIG_ENDIAN
    for (int i = 0; i < numPoints; ++i)
    {
        auto* p = bytes + (size_t) i * bytesPerPoint;
        std::swap (p[0], p[3]);
        std::swap (p[1], p[2]);
    }
#endif
}

/** Encodes a curve chunk by chunk, handing each chunk's characters to `write`. */
template <typename Write>
void encodeChunks (const float* points, int numPoints, Write&& write)
{
    std::uint8_t bytes[bytesPerChunk];
    char characters[charactersPerChunk];

    for (int start = 0; start < numPoints; start += pointsPerChunk)
    {
        const auto count = juce::jmin (pointsPerChunk, numPoints - start);
        const auto numBytes = (size_t) count * bytesPerPoint;
        copyPoints (points + start, count, bytes);
        MemoryBlockText::encode (bytes, numBytes, characters);
        write (characters, (size_t) MemoryBlockText::charactersFor ((std::int64_t) numBytes));
    }
}

/** Turns decoded little-endian bytes into floats in place; a point that is no
    finite number becomes 0. Returns how many did. */
int finishPoints (float* points, int numPoints) noexcept
{
    int replaced = 0;

    for (int i = 0; i < numPoints; ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, points + i, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);

        // All exponent bits set: an infinity or a NaN.
        if ((bits & 0x7f800000u) == 0x7f800000u)
        {
            bits = 0;
            ++replaced;
        }

        std::memcpy (points + i, &bits, sizeof (bits));
    }

    return replaced;
}

juce::String laneName (int lane)
{
    if (lane >= AutomationFile::firstAuxLane)
        return "lane " + juce::String (lane) + " (aux return "
               + juce::String (lane - AutomationFile::firstAuxLane + 1) + ")";

    return "lane " + juce::String (lane) + " (track " + juce::String (lane + 1) + ")";
}

/** Why a fully fed text is refused; empty when it is accepted. */
juce::String curveFault (MemoryBlockText::Reader& reader)
{
    using Fault = MemoryBlockText::Fault;
    const auto fault = reader.finish();
    const auto count = reader.getByteCount();

    switch (fault)
    {
    case Fault::noByteCount:
        return "has no byte count";
    case Fault::badByteCount:
        return "has a bad byte count \"" + reader.getCountText() + "\"";
    case Fault::none:
    case Fault::badCharacter:
    case Fault::wrongLength:
        break;
    }

    if (count % bytesPerPoint != 0)
        return "holds " + juce::String (count) + " bytes, not a whole number of points";

    if (fault == Fault::badCharacter)
        return "holds a character outside the encoding";

    if (fault == Fault::wrongLength)
        return "has " + juce::String (reader.getNumCharacters()) + " characters for "
               + juce::String (count) + " bytes (needs "
               + juce::String (MemoryBlockText::charactersFor (count)) + ")";

    return {};
}

AutomationFile::LaneFault refusedCurve (int lane, const juce::String& why)
{
    return { lane, false,
             "automation.xml: the curve of " + laneName (lane) + " " + why + "; it was not read" };
}

AutomationFile::LaneFault repairedCurve (int lane, int replaced)
{
    return { lane, true,
             "automation.xml: the curve of " + laneName (lane) + " holds " + juce::String (replaced)
                 + (replaced == 1 ? " point that is" : " points that are")
                 + " not a finite number; read as 0" };
}

/** Hands a whole text to a reader. The framework counts a string's bytes a
    character at a time; the text is UTF-8 in memory, so its length is strlen's. */
void feedText (MemoryBlockText::Reader& reader, const juce::String& text) noexcept
{
    const auto* raw = text.toRawUTF8();
    reader.feed (raw, std::strlen (raw));
}

/** Points a checked text of `byteCount` bytes fills in a lane of lanePoints. */
int pointsToWrite (std::int64_t byteCount, int lanePoints) noexcept
{
    return (int) juce::jmin ((std::int64_t) lanePoints, byteCount / bytesPerPoint);
}

/** The lane's points once its text is accepted: the fixing of non-finite points
    and its fault, if any. */
void acceptPoints (float* curve, int numPoints, int lane, AutomationFile::LaneFaults& faults)
{
    if (const auto replaced = finishPoints (curve, numPoints); replaced > 0)
        faults.push_back (repairedCurve (lane, replaced));
}

} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement>
AutomationFile::createElement (const juce::AudioBuffer<float>& curves, const Modes& modes,
                               int trackCount, PauseBetweenLanes pause)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    const auto lanePoints = lanePointsOf (curves);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (! isWritten (lane, trackCount))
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

//==============================================================================
juce::String AutomationFile::encodeCurve (const float* points, int numPoints)
{
    numPoints = juce::jmax (0, numPoints);
    const auto numBytes = (size_t) numPoints * bytesPerPoint;
    const auto count = juce::String ((unsigned int) numBytes);
    const auto countLength = count.getNumBytesAsUTF8();
    const auto numCharacters = (size_t) MemoryBlockText::charactersFor ((std::int64_t) numBytes);

    // Written into the string's own buffer, as the framework's encoder does, so
    // the megabytes of a curve are made once and never copied or converted.
    juce::String text (count);
    text.preallocateBytes (countLength + 1 + numCharacters + 1);
    auto* d = const_cast<char*> (text.toRawUTF8());
    d[countLength] = '.';
    auto* next = d + countLength + 1;
    encodeChunks (points, numPoints,
                  [&next] (const char* characters, size_t length)
                  {
                      std::memcpy (next, characters, length);
                      next += length;
                  });
    *next = 0;
    return text;
}

juce::Result AutomationFile::checkCurveText (const juce::String& text)
{
    MemoryBlockText::Reader reader (nullptr, 0);
    feedText (reader, text);

    if (const auto why = curveFault (reader); why.isNotEmpty())
        return juce::Result::fail (why);

    return juce::Result::ok();
}

int AutomationFile::decodeCurve (const juce::String& text, float* dest, int maxPoints)
{
    if (dest == nullptr || maxPoints <= 0 || checkCurveText (text).failed())
        return 0;

    MemoryBlockText::Reader reader (dest, (size_t) maxPoints * bytesPerPoint);
    feedText (reader, text);
    reader.finish();
    const auto numPoints = pointsToWrite (reader.getByteCount(), maxPoints);
    finishPoints (dest, numPoints);
    return numPoints;
}

//==============================================================================
AutomationFile::LaneFaults AutomationFile::apply (const juce::XmlElement& element,
                                                  juce::AudioBuffer<float>& curves, Modes& modes)
{
    const auto lanePoints = lanePointsOf (curves);
    LaneFaults faults;

    for (auto* child : element.getChildIterator())
    {
        const auto lane = child->getIntAttribute (idAttribute);

        if (! juce::isPositiveAndBelow (lane, numLanes))
            continue;

        modes[(size_t) lane].store (child->getIntAttribute (modeAttribute));

        const auto& data = child->getStringAttribute (dataAttribute);

        if (data.isEmpty())
            continue;

        // The whole text is checked before a point is written.
        if (const auto checked = checkCurveText (data); checked.failed())
        {
            faults.push_back (refusedCurve (lane, checked.getErrorMessage()));
            continue;
        }

        if (lanePoints > 0)
        {
            auto* curve = curves.getWritePointer (lane);
            MemoryBlockText::Reader reader (curve, (size_t) lanePoints * bytesPerPoint);
            feedText (reader, data);
            reader.finish();
            acceptPoints (curve, pointsToWrite (reader.getByteCount(), lanePoints), lane, faults);
        }
    }

    return faults;
}
