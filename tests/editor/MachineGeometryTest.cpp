/*
 * Checks the plain arithmetic behind the machine's picture: the tape packs on both reels, the
 * length of a reel, the play head's place, the turn between two phases and the way from editor
 * pixels to deck units. The expected values are written out as numbers, so a changed constant in
 * the geometry shows here.
 */
#include "editor/MachineGeometry.h"

#include <gtest/gtest.h>

namespace G = MachineGeometry;

TEST (MachineGeometry, PacksFollowTheTapeAndStopAtTheReelsEnds)
{
    struct Case
    {
        const char* name;
        double seconds, length;
        float left, right;
    };

    // The left pack shrinks from 75 to 25 while the right one grows by the same amount: 300 of 600
    // s moves 25 across and leaves 50 on both. Places outside the reel count as its nearest end.
    for (const auto& c : { Case{ "at the zero point", 0.0, 600.0, 75.0f, 25.0f },
                           Case{ "half way", 300.0, 600.0, 50.0f, 50.0f },
                           Case{ "past the end", 900.0, 600.0, 25.0f, 75.0f },
                           Case{ "before zero", -20.0, 600.0, 75.0f, 25.0f } })
    {
        SCOPED_TRACE (c.name);
        const auto packs = G::packRadii (c.seconds, c.length);
        EXPECT_FLOAT_EQ (packs.x, c.left);
        EXPECT_FLOAT_EQ (packs.y, c.right);
    }

    // No samples or no rate gives the default of 600 s; otherwise 960000 samples / 48000 = 20 s.
    EXPECT_DOUBLE_EQ (G::reelSeconds (0.0, 48000.0), 600.0);
    EXPECT_DOUBLE_EQ (G::reelSeconds (48000.0 * 20.0, 0.0), 600.0);
    EXPECT_DOUBLE_EQ (G::reelSeconds (48000.0 * 20.0, 48000.0), 20.0);
}

TEST (MachineGeometry, PunchModesPutThePlayHeadLeftmost)
{
    EXPECT_FLOAT_EQ (G::playHeadX (1240.0f, 500.0f, false), 1236.0f + 33.0f);
    EXPECT_FLOAT_EQ (G::playHeadX (1240.0f, 500.0f, true), 1236.0f);
}

TEST (MachineGeometry, APhaseJumpAcrossTheWrapTurnsTheShortWay)
{
    const auto pi = juce::MathConstants<double>::pi;
    // The difference is -2 pi + 0.2, almost a whole turn back, which is the same as 0.2 forward.
    EXPECT_NEAR (G::shorterTurn ((-pi + 0.1) - (pi - 0.1)), 0.2, 1e-9);
    EXPECT_NEAR (G::shorterTurn ((pi - 0.1) - (-pi + 0.1)), -0.2, 1e-9);
    EXPECT_NEAR (G::wrapAngle (-0.5), 2.0 * pi - 0.5, 1e-9);
    EXPECT_EQ (G::shorterTurn (std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST (MachineGeometry, MapsEditorPixelsToDeckUnits)
{
    struct Case
    {
        int width, height;
        juce::Point<float> pixel, deck;
    };

    // Both sizes fit by their height and are centred across.
    const auto s = 566.0f / 1133.0f, t = 906.0f / 1133.0f;

    for (const auto& c : { Case{ 1699, 1133, { 102.0f, 65.0f }, { 0.0f, 0.0f } },
                           Case{ 1360,
                                 906,
                                 { (1360.0f - 1699.0f * t) / 2.0f + t * 1342.0f, t * 225.0f },
                                 { 1240.0f, 160.0f } },
                           Case{ 850,
                                 566,
                                 { (850.0f - 1699.0f * s) / 2.0f + s * 1242.0f, s * 225.0f },
                                 { 1140.0f, 160.0f } } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto deck = G::toDeck (c.pixel, c.width, c.height);
        EXPECT_NEAR (deck.x, c.deck.x, 0.01f);
        EXPECT_NEAR (deck.y, c.deck.y, 0.01f);
    }
}
