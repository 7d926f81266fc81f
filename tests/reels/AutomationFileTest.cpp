#include "reels/AutomationFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr int lanePoints = 100;

struct Lanes
{
    juce::AudioBuffer<float> curves{ AutomationFile::numLanes, lanePoints };
    AutomationFile::Modes modes{};

    Lanes() { curves.clear(); }
};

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
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (static_cast<char*> (block.getData()) + i * 4, &bits, 4);
    }

    return block.toBase64Encoding();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}
} // namespace

TEST (AutomationFile, CurveTextIsTheFrameworksMemoryBlockText)
{
    for (const auto count : { 0, 1, 2, 3, 1000 })
    {
        SCOPED_TRACE (count);
        const auto points = seededPoints (count, 7 + count);
        const auto text = AutomationFile::encodeCurve (points.data(), count);
        EXPECT_EQ (text, frameworkText (points));
        EXPECT_TRUE (AutomationFile::checkCurveText (text).wasOk());

        std::vector<float> decoded ((size_t) count + 1, -5.0f);
        EXPECT_EQ (AutomationFile::decodeCurve (text, decoded.data(), count + 1), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (decoded[(size_t) i], points[(size_t) i]) << "point " << i;
        EXPECT_EQ (decoded[(size_t) count], -5.0f);
    }
}

TEST (AutomationFile, WritesTheReelsTracksThenBothAuxReturns)
{
    Lanes lanes;
    for (int lane = 0; lane < AutomationFile::numLanes; ++lane)
    {
        lanes.modes[(size_t) lane] = lane % 5;
        lanes.curves.setSample (lane, 3, 0.25f + lane * 0.01f);
    }

    const auto element = AutomationFile::createElement (lanes.curves, lanes.modes, 8,
                                                        AutomationFile::PauseBetweenLanes::no);
    ASSERT_TRUE (element->hasTagName ("AUTOMATION"));

    const int expectedIds[] = { 0, 1, 2, 3, 4, 5, 6, 7, 24, 25 };
    ASSERT_EQ (element->getNumChildElements(), 10);

    for (int i = 0; i < 10; ++i)
    {
        const auto* child = element->getChildElement (i);
        SCOPED_TRACE (i);
        EXPECT_TRUE (child->hasTagName ("TRACK"));
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "mode");
        EXPECT_EQ (child->getAttributeName (2), "data");
        EXPECT_EQ (child->getIntAttribute ("id"), expectedIds[i]);
        EXPECT_EQ (child->getIntAttribute ("mode"), expectedIds[i] % 5);

        juce::MemoryBlock block;
        ASSERT_TRUE (block.fromBase64Encoding (child->getStringAttribute ("data")));
        ASSERT_EQ (block.getSize(), (size_t) lanePoints * 4);
        const auto bits =
            juce::ByteOrder::littleEndianInt (static_cast<char*> (block.getData()) + 12);
        float third;
        std::memcpy (&third, &bits, 4);
        EXPECT_EQ (third, 0.25f + expectedIds[i] * 0.01f);
    }
}

TEST (AutomationFile, LanesWithoutPointsWriteNoData)
{
    juce::AudioBuffer<float> none;
    AutomationFile::Modes modes{};
    const auto element =
        AutomationFile::createElement (none, modes, 24, AutomationFile::PauseBetweenLanes::no);
    EXPECT_EQ (element->getNumChildElements(), 26);

    for (auto* child : element->getChildIterator())
        EXPECT_FALSE (child->hasAttribute ("data"));
}

TEST (AutomationFile, ReadsEveryChildInOrder)
{
    const auto ten = frameworkText (std::vector<float> (10, 0.5f));
    const auto four = frameworkText (std::vector<float> (4, 0.75f));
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
        Lanes lanes;
        const auto element = parse (c.xml);
        ASSERT_NE (element, nullptr);
        ASSERT_TRUE (AutomationFile::validate (*element).wasOk());
        AutomationFile::apply (*element, lanes.curves, lanes.modes);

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
                ASSERT_EQ (lanes.curves.findMinMax (lane, 0, lanePoints), juce::Range<float>())
                    << "lane " << lane;
            }
    }
}

TEST (AutomationFile, RefusesMalformedCurveTexts)
{
    const auto good = frameworkText (std::vector<float> (3, 0.5f)); // "12." and 16 characters
    const auto body = good.fromFirstOccurrenceOf (".", false, false);

    struct Case
    {
        const char* name;
        juce::String text;
    };

    const Case cases[] = {
        { "no byte count", body },
        { "a negative count", "-12." + body },
        { "a count that is no number", "1x2." + body },
        { "an empty count", "." + body },
        { "a count too large for any file", "99999999999999." + body },
        { "truncated text", good.dropLastCharacters (1) },
        { "text longer than its count", good + "A" },
        { "a count that is not whole points", "6."
                                                  + frameworkText ({ 0.5f, 0.5f })
                                                        .fromFirstOccurrenceOf (".", false, false)
                                                        .substring (0, 8) },
        { "a count that disagrees with the text", "8." + body },
        { "a character outside the encoding", "12." + body.replaceSection (3, 1, "/") },
        { "white space in the text", "12." + body.replaceSection (3, 1, " ") },
        { "a character beyond ASCII",
          "12."
              + body.replaceSection (3, 1, juce::String::charToString ((juce::juce_wchar) 0xe9)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (AutomationFile::checkCurveText (c.text).failed()) << c.text;

        const auto element = parse ("<AUTOMATION><TRACK id=\"0\" mode=\"1\" data=\"ok\"/><TRACK "
                                    "id=\"3\" mode=\"1\"/></AUTOMATION>");
        element->getChildElement (0)->setAttribute ("data", good);
        element->getChildElement (1)->setAttribute ("data", c.text);
        const auto result = AutomationFile::validate (*element);
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("automation.xml"))
            << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains ("lane 3")) << result.getErrorMessage();
    }

    EXPECT_TRUE (AutomationFile::checkCurveText (good).wasOk());
}

TEST (AutomationFile, DamagedPointsNeverReachAFader)
{
    const std::vector<float> points{ std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), -0.5f, 1.5f, 0.3f };
    std::vector<float> decoded (points.size(), -1.0f);
    ASSERT_EQ (
        AutomationFile::decodeCurve (frameworkText (points), decoded.data(), (int) points.size()),
        5);
    EXPECT_EQ (decoded, (std::vector<float>{ 0.0f, 0.0f, 0.0f, 1.0f, 0.3f }));
}
