/*
 * Holds the automation file's writer and reader to the framework's own XML and base64 code, which
 * serves as the reference. Curves are encoded, written as an element or streamed as text, and read
 * back through apply() or readFile(). Lanes collects what a reader leaves, and Parsed gives the
 * reference result for a text or file. The later tests feed damaged curves, unusual layouts and
 * oversized files, and check both the outcome and that unrelated lanes stay as they were.
 */
#include "reels/AutomationFile.h"
#include "reels/XmlReadGate.h"
#include "support/CutShortXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Short enough to compare point by point, yet longer than the curves of 4 and 10 points, so the
// untouched rest of a lane can be checked too.
constexpr int lanePoints = 100;

struct Lanes
{
    juce::AudioBuffer<float> curves{ AutomationFile::numLanes, lanePoints };
    AutomationFile::Modes modes{};

    // The buffer's memory is not zeroed when it is allocated. The tests take 0 as the value of an
    // unread point, so the curves must be cleared first.
    Lanes() { curves.clear(); }

    std::vector<float> curve (int lane) const
    {
        // Two pointers select the vector's range constructor, which copies the whole lane so that
        // lanes can be compared with ==.
        return { curves.getReadPointer (lane), curves.getReadPointer (lane) + lanePoints };
    }
};

/** Lane by lane, mode and every point (a NaN is no point a reader leaves). */
void expectSameLanes (const Lanes& a, const Lanes& b)
{
    for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
    {
        EXPECT_EQ (a.modes[(size_t) lane].load(), b.modes[(size_t) lane].load()) << "lane " << lane;
        EXPECT_EQ (a.curve (lane), b.curve (lane)) << "lane " << lane;
    }
}

// The same seed gives the same points on every run, so a failure can be repeated. The values lie
// from 0 up to but not including 1.
std::vector<float> seededPoints (int count, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> points ((size_t) count);

    for (auto& p : points)
        p = random.nextFloat();

    return points;
}

// The framework's own encoder, fed little-endian floats: what the file must hold.
juce::String frameworkText (const std::vector<float>& points)
{
    juce::MemoryBlock block (points.size() * 4);

    for (size_t i = 0; i < points.size(); ++i)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &points[i], 4);
        // Fixes the byte order, so the expected text is the same on every machine.
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (static_cast<char*> (block.getData()) + i * 4, &bits, 4);
    }

    // The text is the byte count, a dot and then six bits per character: one point is 4 bytes,
    // "4." and 6 characters, while three points are 12 bytes, "12." and 16 characters.
    return block.toBase64Encoding();
}

juce::String textOf (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream out;
    element.writeTo (out, format);
    return out.toString();
}

juce::File fileWith (const TempFolder& folder, const juce::String& text)
{
    const auto file = folder / "automation.xml";
    file.replaceWithText (text);
    return file;
}

/** The reader's result when the framework parses a text or file and apply() reads it. */
struct Parsed
{
    explicit Parsed (std::unique_ptr<juce::XmlElement> element)
    {
        // When parsing fails the lanes stay at 0 and the faults stay empty, which is also what a
        // refused file is expected to leave behind.
        if (element != nullptr)
        {
            parsed = true;
            faults = AutomationFile::apply (*element, lanes.curves, lanes.modes);
        }
    }

    bool parsed = false;
    Lanes lanes;
    AutomationFile::LaneFaults faults;
};
} // namespace

TEST (AutomationFile, CurveTextIsTheFrameworksMemoryBlockText)
{
    // 1 to 3 points end on each remainder of 3 bytes; 3073 spans the writer's chunks.
    for (const auto count : { 0, 1, 2, 3, 1000, 3073 })
    {
        SCOPED_TRACE (count);
        const auto points = seededPoints (count, 7 + count);
        const auto text = AutomationFile::encodeCurve (points.data(), count);
        EXPECT_EQ (text, frameworkText (points));
        EXPECT_TRUE (AutomationFile::checkCurveText (text).wasOk());

        // One place more than needed, filled with a value the random points cannot have. If the
        // last place still holds -5, the decoder stopped at the text's own count although the
        // buffer had room.
        std::vector<float> decoded ((size_t) count + 1, -5.0f);
        EXPECT_EQ (AutomationFile::decodeCurve (text, decoded.data(), count + 1), count);
        EXPECT_TRUE (std::equal (points.begin(), points.end(), decoded.begin()));
        EXPECT_EQ (decoded[(size_t) count], -5.0f);
    }
}

TEST (AutomationFile, WritesTheReelsTracksThenBothAuxReturns)
{
    Lanes lanes;
    for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
    {
        // Mode and curve differ from lane to lane, so data stored under a wrong id shows up: lane
        // 24 has mode 4 and 0.49 at point 3, lane 25 has mode 0 and 0.50.
        lanes.modes[(size_t) lane] = lane % 5;
        lanes.curves.setSample (lane, 3, 0.25f + lane * 0.01f);
    }

    const auto element = AutomationFile::createElement (lanes.curves, lanes.modes, 8,
                                                        AutomationFile::PauseBetweenLanes::no);
    ASSERT_TRUE (element->hasTagName ("AUTOMATION"));

    // Eight tracks are followed directly by the aux lanes 24 and 25; lanes 8 to 23 are left out,
    // which makes ten children.
    const int expectedIds[] = { 0, 1, 2, 3, 4, 5, 6, 7, 24, 25 };
    ASSERT_EQ (element->getNumChildElements(), 10);

    for (int i = 0; i < 10; ++i)
    {
        const auto* child = element->getChildElement (i);
        SCOPED_TRACE (i);
        EXPECT_TRUE (child->hasTagName ("TRACK"));
        // The order of the attributes is checked too, not only their presence, since it is part of
        // the written text.
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "mode");
        EXPECT_EQ (child->getAttributeName (2), "data");
        EXPECT_EQ (child->getIntAttribute ("id"), expectedIds[i]);
        EXPECT_EQ (child->getIntAttribute ("mode"), expectedIds[i] % 5);
        EXPECT_EQ (child->getStringAttribute ("data"),
                   frameworkText (lanes.curve (expectedIds[i])));
    }
}

TEST (AutomationFile, LanesWithoutPointsWriteNoData)
{
    // A buffer without channels as well as without points: all 24 tracks and both aux lanes must
    // still be written, without touching a curve.
    juce::AudioBuffer<float> none;
    AutomationFile::Modes modes{};
    const auto element =
        AutomationFile::createElement (none, modes, 24, AutomationFile::PauseBetweenLanes::no);
    EXPECT_EQ (element->getNumChildElements(), 26);

    for (auto* child : element->getChildIterator())
        EXPECT_FALSE (child->hasAttribute ("data"));
}

TEST (AutomationFile, StreamedTextIsTheElementsTextAndReadsBack)
{
    for (const auto points : { 0, 1, 2, 3, 3073 })
        for (const auto tracks : { 0, 8, 24 })
        {
            SCOPED_TRACE (juce::String (points) + " points, " + juce::String (tracks) + " tracks");
            juce::AudioBuffer<float> curves (AutomationFile::numLanes, points);
            AutomationFile::Modes modes{};
            juce::Random random (points + tracks);

            for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
            {
                // The smallest int has the longest text, 11 characters with its sign, and no
                // positive counterpart, which makes it the hardest mode for a writer that formats
                // numbers itself.
                modes[(size_t) lane] = lane == 3 ? std::numeric_limits<int>::min() : lane % 5;
                for (int i = 0; i < points; ++i)
                    curves.setSample (lane, i, random.nextFloat());
            }

            juce::MemoryOutputStream streamed;
            AutomationFile::writeText (streamed, curves, modes, tracks,
                                       AutomationFile::PauseBetweenLanes::no);
            const auto element = AutomationFile::createElement (
                curves, modes, tracks, AutomationFile::PauseBetweenLanes::no);
            // Compares the complete text, so line ends, indentation and the declaration must agree
            // as well as the values.
            ASSERT_EQ (streamed.toString(), textOf (*element, {}));

            TempFolder folder;
            juce::AudioBuffer<float> read (AutomationFile::numLanes, points);
            read.clear();
            AutomationFile::Modes readModes{};
            AutomationFile::LaneFaults faults;
            ASSERT_TRUE (AutomationFile::readFile (fileWith (folder, streamed.toString()), read,
                                                   readModes, faults)
                             .wasOk());
            EXPECT_TRUE (faults.empty());

            for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
            {
                // With 8 tracks, lanes 8 to 23 are not in the file and must read as mode 0 and
                // points of 0, although the source buffer holds random values there.
                const auto written = lane < tracks || lane >= AutomationFile::firstAuxLane;
                EXPECT_EQ (readModes[(size_t) lane].load(),
                           written ? modes[(size_t) lane].load() : 0);
                for (int i = 0; i < points; ++i)
                    ASSERT_EQ (read.getSample (lane, i),
                               written ? curves.getSample (lane, i) : 0.0f)
                        << "lane " << lane << " point " << i;
            }
        }
}

TEST (AutomationFile, ReadsEveryChildInOrder)
{
    const auto ten = frameworkText (std::vector<float> (10, 0.5f));
    const auto four = frameworkText (std::vector<float> (4, 0.75f));
    // 120 points for lanes of 100, so a reader that trusts the text's count would write past the
    // lane.
    const auto tooLong = frameworkText (std::vector<float> (lanePoints + 20, 0.125f));

    struct Case
    {
        const char* name;
        juce::String xml;
        int lane, mode;
        int pointsAt;     // the first point that keeps 0 (lanePoints: none)
        float value;      // the points before it
        float valueAfter; // from pointsAt on, up to the next 0
        int valueAfterTo;
    };

    // The expected lane is described in up to three stretches. For the two children on lane 2,
    // points 0 to 3 are 0.75 from the later one, points 4 to 9 keep 0.5 from the earlier one, and
    // the rest are 0.
    const Case cases[] = {
        { "a lane beyond 25 is ignored, mode included",
          "<AUTOMATION><TRACK id=\"26\" mode=\"2\" data=\"" + ten + "\"/></AUTOMATION>", 25, 0, 0,
          0.0f, 0.0f, 0 },
        { "a negative lane is ignored", "<AUTOMATION><TRACK id=\"-1\" mode=\"2\"/></AUTOMATION>", 0,
          0, 0, 0.0f, 0.0f, 0 },
        { "a child without id goes to lane 0",
          "<AUTOMATION><TRACK mode=\"3\" data=\"" + ten + "\"/></AUTOMATION>", 0, 3, 10, 0.5f, 0.0f,
          10 },
        { "a mode without data leaves the curve at 0",
          "<AUTOMATION><TRACK id=\"5\" mode=\"4\"/></AUTOMATION>", 5, 4, 0, 0.0f, 0.0f, 0 },
        { "a longer curve is cut at the lane length",
          "<AUTOMATION><TRACK id=\"24\" mode=\"1\" data=\"" + tooLong + "\"/></AUTOMATION>", 24, 1,
          lanePoints, 0.125f, 0.0f, lanePoints },
        { "the later of two children wins and overwrites from the start",
          "<AUTOMATION><TRACK id=\"2\" mode=\"1\" data=\"" + ten
              + "\"/><TRACK id=\"2\" mode=\"2\" data=\"" + four + "\"/></AUTOMATION>",
          2, 2, 4, 0.75f, 0.5f, 10 },
        { "the root's and the children's names play no part",
          "<SOMETHING><LANE id=\"7\" mode=\"2\" data=\"" + four + "\"/></SOMETHING>", 7, 2, 4,
          0.75f, 0.0f, 4 },
        { "an empty data text is no data",
          "<AUTOMATION><TRACK id=\"9\" mode=\"1\" data=\"\"/></AUTOMATION>", 9, 1, 0, 0.0f, 0.0f,
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Parsed parsed (juce::parseXML (c.xml));
        ASSERT_TRUE (parsed.parsed);
        EXPECT_TRUE (parsed.faults.empty());
        const auto& lanes = parsed.lanes;

        EXPECT_EQ (lanes.modes[(size_t) c.lane].load(), c.mode);
        for (int i = 0; i < lanePoints; ++i)
        {
            const auto expected = i < c.pointsAt       ? c.value
                                  : i < c.valueAfterTo ? c.valueAfter
                                                       : 0.0f;
            ASSERT_EQ (lanes.curves.getSample (c.lane, i), expected) << "point " << i;
        }

        // Nothing else moves.
        for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
            if (lane != c.lane)
            {
                // A default range runs from 0 to 0, so it equals the lane's minimum and maximum
                // only if every point is 0.
                ASSERT_EQ (lanes.curves.findMinMax (lane, 0, lanePoints), juce::Range<float>())
                    << "lane " << lane;
            }
    }
}

TEST (AutomationFile, ADamagedCurveCostsOnlyItsOwnLane)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const auto good = frameworkText (std::vector<float> (3, 0.5f)); // "12." and 16 characters
    // The 16 characters after the count, to be joined with other counts below.
    const auto body = good.fromFirstOccurrenceOf (".", false, false);

    enum class Outcome
    {
        refused,  // lane 5 keeps 0, its mode read, named among the faults
        repaired, // lane 5 read with its non-finite points at 0, named
        ignored   // the child plays no part
    };

    struct Case
    {
        const char* name;
        juce::String data;
        Outcome outcome;
        int id = 5;
    };

    // The dot is also a character of this base64 alphabet, so the first case replaces the dots in
    // the body; otherwise one of them could pass for the end of a count. The "6." case takes 8
    // characters, exactly 6 bytes, so count and length agree and only the rule of 4 bytes per
    // point is broken. The slash used as a foreign character belongs to standard base64 but not to
    // this alphabet.
    const Case cases[] = {
        { "no byte count", body.replaceCharacter ('.', 'A'), Outcome::refused },
        { "a negative count", "-12." + body, Outcome::refused },
        { "a count that is no number", "1x2." + body, Outcome::refused },
        { "an empty count", "." + body, Outcome::refused },
        { "a huge count", "9999999996." + body, Outcome::refused },
        { "a count of more digits than any block", "99999999999999." + body, Outcome::refused },
        { "a count larger than the text", "1440000." + body, Outcome::refused },
        { "a truncated text", good.dropLastCharacters (1), Outcome::refused },
        { "a text longer than its count", good + "A", Outcome::refused },
        { "a count that is not whole points",
          "6."
              + frameworkText ({ 0.5f, 0.5f })
                    .fromFirstOccurrenceOf (".", false, false)
                    .substring (0, 8),
          Outcome::refused },
        { "a character outside the alphabet", "12." + body.replaceSection (3, 1, "/"),
          Outcome::refused },
        { "white space", "12." + body.replaceSection (3, 1, " "), Outcome::refused },
        { "a character beyond ASCII",
          "12." + body.replaceSection (3, 1, juce::String::charToString ((juce::juce_wchar) 0xe9)),
          Outcome::refused },
        { "points that are no finite number",
          frameworkText ({ nan, 0.25f, infinity, -infinity, -0.5f, 1.5f }), Outcome::repaired },
        { "a lane beyond 25", "no count", Outcome::ignored, 26 },
        { "a negative lane", "no count", Outcome::ignored, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::XmlElement element ("AUTOMATION");
        const auto addLane = [&element] (int id, int mode, const juce::String& data)
        {
            auto* child = element.createNewChildElement ("TRACK");
            child->setAttribute ("id", id);
            child->setAttribute ("mode", mode);
            child->setAttribute ("data", data);
        };
        // Good curves stand before and after the damaged one, so the test also shows that the
        // reader carries on past a fault.
        addLane (2, 1, frameworkText (std::vector<float> (10, 0.5f)));
        addLane (c.id, 3, c.data);
        addLane (7, 2, frameworkText (std::vector<float> (4, 0.75f)));

        Lanes expected;
        expected.modes[2] = 1;
        expected.modes[7] = 2;
        for (int i = 0; i < 10; ++i)
            expected.curves.setSample (2, i, 0.5f);
        for (int i = 0; i < 4; ++i)
            expected.curves.setSample (7, i, 0.75f);

        // A child's mode is read even if its curve is refused; only a child with a lane outside
        // the range leaves nothing at all.
        if (c.outcome != Outcome::ignored)
            expected.modes[5] = 3;

        // Values outside 0..1 are read as they stand; only non-numbers become 0.
        if (c.outcome == Outcome::repaired)
            for (const auto& [at, value] :
                 { std::pair (1, 0.25f), std::pair (4, -0.5f), std::pair (5, 1.5f) })
                expected.curves.setSample (5, at, value);

        const auto expectRead =
            [&c, &expected] (const Lanes& lanes, const AutomationFile::LaneFaults& faults)
        {
            expectSameLanes (lanes, expected);

            if (c.outcome == Outcome::ignored)
            {
                // A lane number outside the range is not a fault, even though the data beside it
                // is malformed.
                EXPECT_TRUE (faults.empty());
                return;
            }

            // Guards the access to faults[0]. An assertion inside the lambda leaves only the
            // lambda, so the remaining ways of reading are still tried.
            ASSERT_EQ (faults.size(), 1u);
            // Lanes count from 0 and tracks from 1, which is why the message names lane 5 as track
            // 6.
            EXPECT_EQ (faults[0].lane, 5);
            EXPECT_EQ (faults[0].curveRead, c.outcome == Outcome::repaired);
            EXPECT_TRUE (
                faults[0].message.startsWith ("automation.xml: the curve of lane 5 (track 6)"))
                << faults[0].message;
        };

        const Parsed parsed (juce::parseXML (textOf (element, {})));
        ASSERT_TRUE (parsed.parsed);
        expectRead (parsed.lanes, parsed.faults);

        // The same element as a file: in the writer's layout (streamed) and on a
        // single line (parsed by the framework).
        for (const auto& format :
             { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
        {
            TempFolder folder;
            // Fresh lanes for each format, so that nothing read from the first file can hide a gap
            // in the second.
            Lanes lanes;
            AutomationFile::LaneFaults faults;
            ASSERT_TRUE (AutomationFile::readFile (fileWith (folder, textOf (element, format)),
                                                   lanes.curves, lanes.modes, faults)
                             .wasOk());
            expectRead (lanes, faults);
        }

        // The check judges the shape of the text, not its values: a curve with non-finite points
        // passes, while every refused text fails.
        EXPECT_EQ (AutomationFile::checkCurveText (c.data).wasOk(), c.outcome == Outcome::repaired);
    }
}

TEST (AutomationFile, AFileInAnotherLayoutIsReadAsTheParserReadsIt)
{
    const auto four = frameworkText (std::vector<float> (4, 0.75f));
    const auto declaration = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n");
    // The writer's layout spelled out by hand, with CRLF line ends; most cases are made from it by
    // a single replacement. Four points are 16 bytes, which is why the entity case can look for
    // "16." at the start of the curve.
    const auto written = declaration + "<AUTOMATION>\r\n  <TRACK id=\"3\" mode=\"2\" data=\"" + four
                         + "\"/>\r\n</AUTOMATION>\r\n";

    struct Case
    {
        const char* name;
        juce::String text;
        bool refused = false; // cut short or not well-formed, which the framework's parser
                              // alone may take for whole
    };

    std::vector<Case> cases = {
        { "the writer's layout", written },
        { "no children", declaration + "<AUTOMATION/>\r\n" },
        { "line feeds only", written.replace ("\r\n", "\n") },
        { "attributes in another order",
          "<AUTOMATION><TRACK data=\"" + four + "\" mode=\"2\" id=\"3\"/></AUTOMATION>" },
        { "single quotes", written.replace ("\"", "'") },
        { "an entity in the curve", written.replace ("16.", "16&#46;") },
        { "an entity in the id", written.replace ("id=\"3\"", "id=\"&#51;\"") },
        { "a comment between the lanes",
          written.replace ("</AUTOMATION>", "<!-- a note -->\r\n</AUTOMATION>") },
        { "a byte-order mark", juce::String::fromUTF8 ("\xef\xbb\xbf") + written },
        { "a root with an attribute",
          written.replace ("<AUTOMATION>", "<AUTOMATION version=\"2\">") },
        { "a child with a closing tag", written.replace ("\"/>", "\"></TRACK>") },
        { "an id with a sign and leading zeros", written.replace ("id=\"3\"", "id=\"+03\"") },
        { "more after the root", written + "<AUTOMATION/>", true },
        { "a value out of quotes", written.replace ("mode=\"2\"", "mode=2"), true },
        { "cut in the middle of a curve", written.substring (0, written.indexOf ("data=") + 14) },
        { "no XML at all", "not a file of ours" },
    };

    // The cut forms are added with the refused flag, so the gate must reject each of them,
    // whatever the plain parser makes of it.
    for (const auto& form :
         CutShortXml::formsOf (written.replace ("<AUTOMATION>", "<AUTOMATION version=\"2\">")))
        cases.push_back ({ form.name, form.text, true });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder folder;
        Lanes lanes;
        AutomationFile::LaneFaults faults;
        const auto file = folder / "automation.xml";
        // Writes the exact bytes. Writing as text could rewrite the line ends and would turn the
        // case with line feeds only into the CRLF layout.
        file.replaceWithData (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());
        // The parser behind the gate that keeps every file we read whole.
        const Parsed expected (XmlReadGate::parseFile (file, XmlReadGate::automation));
        if (c.refused)
        {
            EXPECT_FALSE (expected.parsed);
        }
        else
        {
            // This does not claim that the file parses, only that the gate and the plain parser
            // agree about it.
            EXPECT_EQ (expected.parsed, juce::parseXML (file) != nullptr);
        }
        const auto result = AutomationFile::readFile (file, lanes.curves, lanes.modes, faults);

        // readFile() must succeed exactly when the gated parser does. For a refused file the
        // expected lanes are all 0, so the next check also shows that no part of it reached the
        // lanes.
        EXPECT_EQ (result.wasOk(), expected.parsed) << result.getErrorMessage();
        expectSameLanes (lanes, expected.lanes);
        EXPECT_EQ (faults.size(), expected.faults.size());
    }
}

TEST (AutomationFile, AFileTheParserCouldNotSurviveIsRefused)
{
    // The parser recurses per level (40,000 overflow its stack); a file beyond
    // an hour of 26 lanes is refused before it is read (a sparse file here).
    TempFolder folder;
    const auto deep = folder / "deep.xml";
    deep.replaceWithText ("<AUTOMATION>" + juce::String::repeatedString ("<TRACK>", 40000));
    const auto huge = folder / "huge.xml";
    huge.replaceWithText ("<AUTOMATION/>");
    // Grows the file to 97 MiB (101,711,872 bytes) without writing that much. It still begins with
    // a complete small document, so it is the size that has to stop it.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 97 << 20);

    for (const auto& [file, reason] : { std::pair (deep, "nested more than"),
                                        std::pair (huge, "larger than any automation file") })
    {
        SCOPED_TRACE (reason);
        Lanes lanes;
        AutomationFile::LaneFaults faults;
        const auto result = AutomationFile::readFile (file, lanes.curves, lanes.modes, faults);

        // The message is compared, not just the failure: the unclosed tags of the deep file would
        // be an error anyway, and the test must show that the depth was the reason.
        EXPECT_TRUE (result.getErrorMessage().contains (reason)) << result.getErrorMessage();
        // Takes the largest magnitude over all lanes, so a single point written before the refusal
        // would show.
        EXPECT_EQ (lanes.curves.getMagnitude (0, lanes.curves.getNumSamples()), 0.0f);
        EXPECT_TRUE (faults.empty());
    }
}
