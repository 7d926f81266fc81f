/*
 * Checks the functions that turn engine state into what the machine shows: the counter, the
 * transport lamps, the button captions, the blinking colours and the choice of deck parts to draw
 * again. They take plain values, with the clock as an argument where something blinks, so the
 * tests need neither editor nor engine and can name the exact moment of a change.
 */
#include "editor/MachineStatus.h"

#include <gtest/gtest.h>

TEST (MachineStatus, CounterShowsMinutesAndSecondsFromTheZeroPoint)
{
    // The fraction is dropped toward zero and the sign kept, so -0.5 shows as -00:00. Minutes run
    // on past 59 with no hours: 7380 / 60 = 123.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "00:00" },     { 65.4, "01:05" },   { -0.5, "-00:00" },
        { 7380.0, "123:00" }, { -65.0, "-01:05" }, { 427.9, "07:07" },
    };

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (MachineStatus::counterText (seconds), juce::String (text)) << seconds;
}

TEST (MachineStatus, TransportLampsFollowStateMotionAndTheBlinkClock)
{
    struct Case
    {
        const char* name;
        MachineStatus::TransportInputs in;
        MachineStatus::TransportLamps lamps; // ff, rew, stop, play, rec
    };

    // The inputs are the transport state, the tape's movement, record ready, track armed, auto
    // punch and the clock in ms. A blink is lit while ms / 300 is even: 299 gives 0, 300 gives 1,
    // 1200 gives 4. A movement of 0.6 lights a wind lamp even when the state is stopped, while the
    // 0.04 of normal play does not.
    const Case cases[] = {
        { "stopped", { 0, 0.0, false, false, false, 0 }, { false, false, true, false, false } },
        { "playing", { 1, 0.04, false, false, false, 0 }, { false, false, false, true, false } },
        { "fast forward",
          { 4, 0.0, false, false, false, 0 },
          { true, false, false, false, false } },
        { "rewind", { 3, 0.0, false, false, false, 0 }, { false, true, false, false, false } },
        { "tape moved forward by hand",
          { 0, 0.6, false, false, false, 0 },
          { true, false, false, false, false } },
        { "tape moved back by hand",
          { 5, -0.6, false, false, false, 0 },
          { false, true, false, false, false } },
        { "recording armed steady",
          { 2, 0.04, false, true, false, 300 },
          { false, false, false, true, true } },
        { "ready while stopped, even phase",
          { 0, 0.0, true, false, false, 299 },
          { false, false, true, false, true } },
        { "ready while stopped, odd phase",
          { 0, 0.0, true, false, false, 300 },
          { false, false, true, false, false } },
        { "recording unarmed blinks, odd phase",
          { 2, 0.04, false, false, false, 300 },
          { false, false, false, true, false } },
        { "recording unarmed blinks, even phase",
          { 2, 0.04, false, false, false, 1200 },
          { false, false, false, true, true } },
        { "playing ready with auto punch blinks",
          { 1, 0.04, true, true, true, 0 },
          { false, false, false, true, true } },
        { "playing ready without auto punch is dark",
          { 1, 0.04, true, true, false, 0 },
          { false, false, false, true, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (MachineStatus::transportLamps (c.in) == c.lamps);
    }

    // A jump of 490 s is too far for a wind and counts as no movement; 0.6 s is passed on.
    EXPECT_EQ (MachineStatus::windDelta (500.0, 10.0), 0.0);
    EXPECT_DOUBLE_EQ (MachineStatus::windDelta (10.6, 10.0), 0.6);
}

TEST (MachineStatus, SaveCaptionNamesTheSlotButNeverCoversASaveOutcome)
{
    const char* captions[] = { "SAVE REEL", "SAVE (AUTO-SAVE)", "SAVE (SLOT 2)", "SAVE (SLOT 3)",
                               "SAVE (SLOT 4)" };

    // Slot 0 has the plain caption and slot 1 is the auto-save; from 2 on the number is shown.
    for (int slot = 0; slot <= 4; ++slot)
        EXPECT_EQ (MachineStatus::saveCaption (slot), juce::String (captions[slot])) << slot;

    // The caption is replaced when it is a save caption and differs from the new one. An outcome
    // such as SAVED! stays.
    EXPECT_TRUE (MachineStatus::mayReplaceSaveCaption ("SAVE REEL", "SAVE (SLOT 3)"));
    EXPECT_FALSE (MachineStatus::mayReplaceSaveCaption ("SAVE REEL", "SAVE REEL"));

    for (auto* outcome : { "SAVED!", "NO TAPE!", "READ ONLY!" })
        EXPECT_FALSE (MachineStatus::mayReplaceSaveCaption (outcome, "SAVE REEL")) << outcome;
}

TEST (MachineStatus, FormatCaptionsByThePlainValue)
{
    // The value is cut to a whole number, so 2.7 is format 2 and not 3. Outside 0 to 3 the caption
    // is the neutral FORMAT.
    const std::pair<float, const char*> cases[] = { { 0.0f, "1\" MSTR" },   { 1.0f, "1/2\" STD" },
                                                    { 2.7f, "1/4\" HOME" }, { 3.0f, "CASSETTE" },
                                                    { 4.0f, "FORMAT" },     { -1.0f, "FORMAT" } };

    for (const auto& [value, caption] : cases)
        EXPECT_EQ (MachineStatus::formatCaption (value), juce::String (caption)) << value;
}

TEST (MachineStatus, LiveBounceBlinksAndZoomFollowsTheSpan)
{
    // Bright and dark take 500 ms each, slower than the record lamp's 300.
    EXPECT_EQ (MachineStatus::liveBounceColour (0), 0xffff0000u);
    EXPECT_EQ (MachineStatus::liveBounceColour (500), 0xff330000u);
    EXPECT_EQ (MachineStatus::liveBounceColour (1000), 0xffff0000u);
    EXPECT_EQ (MachineStatus::lightGuiArea (1600, 900), juce::Rectangle<int> (800, 300, 800, 200));
    EXPECT_DOUBLE_EQ (MachineStatus::zoomForSpan (30.0), 0.0);
    EXPECT_DOUBLE_EQ (MachineStatus::zoomForSpan (2.0), 1.0);
}

TEST (MachineStatus, OnlyTheDeckPartsThatLookDifferentAreDrawnAgain)
{
    using D = MachineStatus::DeckPicture;
    constexpr auto sides = MachineStatus::deckSides, band = MachineStatus::tapeBand;
    D still;
    still.leftPack = 75.0f;
    still.rightPack = 25.0f;
    still.reelPhase = 1.0;
    still.stripeOffset = 40;
    D running = still;
    running.moving = true;

    struct Case
    {
        const char* name;
        D shown, now;
        int parts;
    };
    // Takes the picture by value, so still and running stay as they are for the next case.
    const auto with = [] (D d, auto change)
    {
        change (d);
        return d;
    };
    // Parts are bits and the result must match exactly, so a part drawn for nothing fails as well
    // as a missing one. The stripe offset counts while the tape moves; a change of 0.5e-4 in the
    // arm's angle is too little, 0.01 is enough.
    const Case cases[] = {
        { "nothing changed", still, still, 0 },
        { "a stopped tape's place alone draws no stripes", still,
          with (still, [] (D& d) { d.stripeOffset = 41; }), 0 },
        { "a change too small to see waits", still,
          with (still, [] (D& d) { d.armAngle = 0.5e-4; }), 0 },
        { "the arm swings", still, with (still, [] (D& d) { d.armAngle = 0.01; }), sides },
        { "the reels turn", still, with (still, [] (D& d) { d.reelPhase = 1.1; }), sides },
        { "the packs grow", still, with (still, [] (D& d) { d.rightPack = 25.5f; }), sides },
        { "the tape starts", still, running, sides | band },
        { "the stripes travel", running, with (running, [] (D& d) { d.stripeOffset = 45; }),
          sides | band },
        { "the head gap changes", still, with (still, [] (D& d) { d.playHeadX = 3.0f; }),
          MachineStatus::playHead },
        { "reverse", still, with (still, [] (D& d) { d.reverse = true; }),
          MachineStatus::reverseSign },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MachineStatus::changedDeckParts (c.shown, c.now), c.parts);
    }
}
