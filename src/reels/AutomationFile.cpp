#include "AutomationFile.h"

#include "MemoryBlockText.h"
#include "XmlReadGate.h"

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

// The reader's stream buffer.
constexpr int readBufferBytes = 1 << 16;

// The framework's standard text format (XmlElement::TextFormat()), which the
// reel's XML files use: declaration, blank line, two-space indent, CR LF, and a
// new line before an attribute once a tag's attributes pass 60 characters.
constexpr const char* newLine = "\r\n";
constexpr const char* declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
constexpr int lineWrapLength = 60;
constexpr int childIndent = 2;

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

/** One attribute as XmlElement::writeElementAsText writes it; the values
    written here (numbers, base-64 text) need no escapes. */
template <typename WriteValue>
void writeAttribute (juce::OutputStream& out, int& lineLength, const char* name,
                     WriteValue&& writeValue)
{
    if (lineLength > lineWrapLength)
    {
        out << newLine;
        out.writeRepeatedByte (' ',
                               (size_t) childIndent + std::strlen (AutomationFile::laneTag) + 1);
        lineLength = 0;
    }

    const auto before = out.getPosition();
    out << ' ' << name << "=\"";
    writeValue();
    out << '"';
    lineLength += (int) (out.getPosition() - before);
}

//==============================================================================
/** Reads a file in the layout writeText gives. read() is false at the first
    byte outside it, a byte the framework's parser would read otherwise
    included; the lanes then hold part of the file. */
class StreamedReader
{
public:
    StreamedReader (juce::InputStream& streamToUse, juce::AudioBuffer<float>& curvesToUse,
                    AutomationFile::Modes& modesToUse, AutomationFile::LaneFaults& faultsToUse)
        : stream (streamToUse), curves (curvesToUse), modes (modesToUse), faults (faultsToUse),
          lanePoints (lanePointsOf (curvesToUse))
    {
    }

    bool read()
    {
        if (! expect (declaration) || ! expect ("<") || ! expect (AutomationFile::rootTag))
            return false;

        if (expect ("/>"))
            return expect (newLine) && atEnd();

        if (! expect (">"))
            return false;

        for (;;)
        {
            if (! expect (newLine))
                return false;

            if (peek() == '<')
                return expect ("</") && expect (AutomationFile::rootTag) && expect (">")
                       && expect (newLine) && atEnd();

            if (! readChild())
                return false;
        }
    }

private:
    bool readChild()
    {
        int lane = 0, mode = 0;

        if (! expect ("  <") || ! expect (AutomationFile::laneTag) || ! expect (" id=\"")
            || ! readInteger (lane) || ! expect ("\" mode=\"") || ! readInteger (mode)
            || ! expect ("\""))
            return false;

        const auto used = juce::isPositiveAndBelow (lane, AutomationFile::numLanes);

        if (used)
            modes[(size_t) lane].store (mode);

        if (peek() == ' ')
        {
            if (! expect (" data=\"") || ! readCurve (used ? lane : -1))
                return false;
        }

        return expect ("/>");
    }

    /** Decodes into scratch, so that a text refused at its end leaves the lane
        as it was. */
    bool readCurve (int lane)
    {
        if (lane >= 0 && lanePoints > 0 && scratch == nullptr)
            scratch.malloc ((size_t) lanePoints);

        MemoryBlockText::Reader reader (lane >= 0 ? scratch.get() : nullptr,
                                        (size_t) lanePoints * bytesPerPoint);
        std::int64_t length = 0;

        for (;;)
        {
            if (position == available && ! refill())
                return false;

            const auto* start = buffer + position;
            const auto* quote = static_cast<const char*> (
                std::memchr (start, '"', (size_t) (available - position)));
            const auto* end = quote != nullptr ? quote : buffer + available;

            reader.feed (start, (size_t) (end - start));
            length += end - start;
            position = (int) (end - buffer);

            // Only a damaged text can hold what the parser would read otherwise.
            if (reader.hasFaultSoFar() && holdsMarkup (start, end))
                return false;

            if (quote != nullptr)
            {
                ++position;
                break;
            }
        }

        if (lane < 0 || length == 0)
            return true; // an empty text is no curve

        if (const auto why = curveFault (reader); why.isNotEmpty())
        {
            faults.push_back (refusedCurve (lane, why));
            return true;
        }

        if (const auto numPoints = pointsToWrite (reader.getByteCount(), lanePoints); numPoints > 0)
        {
            auto* curve = curves.getWritePointer (lane);
            std::memcpy (curve, scratch.get(), (size_t) numPoints * sizeof (float));
            acceptPoints (curve, numPoints, lane, faults);
        }

        return true;
    }

    /** Entities, line breaks, controls and bytes beyond ASCII, which the parser
        would turn into other characters or refuse. */
    static bool holdsMarkup (const char* start, const char* end) noexcept
    {
        for (auto* c = start; c < end; ++c)
            if (*c == '&' || (unsigned char) *c < ' ' || (unsigned char) *c > '~')
                return true;

        return false;
    }

    bool readInteger (int& value)
    {
        // Up to nine digits, so the value is exact; anything else is left to the
        // parser's reading.
        auto negative = expect ("-");
        int digits = 0;
        value = 0;

        while (peek() >= '0' && peek() <= '9' && digits < 9)
        {
            value = value * 10 + (buffer[position++] - '0');
            ++digits;
        }

        if (negative)
            value = -value;

        return digits > 0 && (peek() < '0' || peek() > '9');
    }

    bool expect (const char* literal)
    {
        for (; *literal != 0; ++literal)
        {
            if (peek() != *literal)
                return false;

            ++position;
        }

        return true;
    }

    /** The next byte, or -1 at the end. */
    int peek()
    {
        if (position == available && ! refill())
            return -1;

        return (unsigned char) buffer[position];
    }

    bool atEnd() { return peek() < 0; }

    bool refill()
    {
        const auto got = stream.read (buffer, readBufferBytes);
        position = 0;
        available = juce::jmax (0, got);
        return available > 0;
    }

    juce::InputStream& stream;
    juce::AudioBuffer<float>& curves;
    AutomationFile::Modes& modes;
    AutomationFile::LaneFaults& faults;
    const int lanePoints;

    juce::HeapBlock<char> buffer{ (size_t) readBufferBytes };
    int position = 0, available = 0;
    juce::HeapBlock<float> scratch;
};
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

void AutomationFile::writeText (juce::OutputStream& out, const juce::AudioBuffer<float>& curves,
                                const Modes& modes, int trackCount, PauseBetweenLanes pause)
{
    const auto lanePoints = lanePointsOf (curves);
    const auto count = juce::String ((unsigned int) lanePoints * bytesPerPoint) + ".";
    auto anyChild = false;

    out << declaration << '<' << rootTag;

    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (! isWritten (lane, trackCount))
            continue;

        out << (anyChild ? "" : ">") << newLine;
        out.writeRepeatedByte (' ', childIndent);
        out << '<' << laneTag;
        anyChild = true;

        int lineLength = 0;
        writeAttribute (out, lineLength, idAttribute, [&] { out << lane; });
        writeAttribute (out, lineLength, modeAttribute,
                        [&] { out << modes[(size_t) lane].load(); });

        if (lanePoints > 0)
            writeAttribute (out, lineLength, dataAttribute,
                            [&]
                            {
                                out << count;
                                encodeChunks (curves.getReadPointer (lane), lanePoints,
                                              [&out] (const char* text, size_t length)
                                              { out.write (text, length); });
                            });

        out << "/>";

        if (lanePoints > 0 && pause == PauseBetweenLanes::yes)
            juce::Thread::sleep (pauseMs);
    }

    if (anyChild)
        out << newLine << "</" << rootTag << '>';
    else
        out << "/>";

    out << newLine;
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

juce::Result AutomationFile::readFile (const juce::File& file, juce::AudioBuffer<float>& curves,
                                       Modes& modes, LaneFaults& faults)
{
    faults.clear();

    // Larger than an hour of 26 lanes: refused before a byte is read.
    if (file.getSize() > XmlReadGate::automation.maximumBytes)
        return juce::Result::fail ("Refused " + file.getFullPathName()
                                   + ": it is larger than any automation file");

    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return juce::Result::fail ("Could not read " + file.getFullPathName() + ": "
                                       + in.getStatus().getErrorMessage());

        if (StreamedReader (in, curves, modes, faults).read())
            return juce::Result::ok();
    }

    // Not the streamed layout: start again from cleared lanes with the parser,
    // behind the gate that keeps its recursion and memory bounded.
    curves.clear();

    for (auto& mode : modes)
        mode.store (0);

    faults.clear();
    std::unique_ptr<juce::XmlElement> element;

    if (auto r = XmlReadGate::read (file, XmlReadGate::automation, element); r.failed())
        return r;

    faults = apply (*element, curves, modes);
    return juce::Result::ok();
}
