#include "editor/MachineStatus.h"

#include <gtest/gtest.h>

TEST (MachineStatus, CounterShowsMinutesAndSecondsFromTheZeroPoint)
{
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

    EXPECT_EQ (MachineStatus::windDelta (500.0, 10.0), 0.0);
    EXPECT_DOUBLE_EQ (MachineStatus::windDelta (10.6, 10.0), 0.6);
}

TEST (MachineStatus, SaveCaptionNamesTheSlotButNeverCoversASaveOutcome)
{
    const char* captions[] = { "SAVE REEL", "SAVE (AUTO-SAVE)", "SAVE (SLOT 2)", "SAVE (SLOT 3)",
                               "SAVE (SLOT 4)" };

    for (int slot = 0; slot <= 4; ++slot)
        EXPECT_EQ (MachineStatus::saveCaption (slot), juce::String (captions[slot])) << slot;

    EXPECT_TRUE (MachineStatus::mayReplaceSaveCaption ("SAVE REEL", "SAVE (SLOT 3)"));
    EXPECT_FALSE (MachineStatus::mayReplaceSaveCaption ("SAVE REEL", "SAVE REEL"));

    for (auto* outcome : { "SAVED!", "NO TAPE!", "READ ONLY!" })
        EXPECT_FALSE (MachineStatus::mayReplaceSaveCaption (outcome, "SAVE REEL")) << outcome;
}

TEST (MachineStatus, FormatCaptionsByThePlainValue)
{
    const std::pair<float, const char*> cases[] = { { 0.0f, "1\" MSTR" },   { 1.0f, "1/2\" STD" },
                                                    { 2.7f, "1/4\" HOME" }, { 3.0f, "CASSETTE" },
                                                    { 4.0f, "FORMAT" },     { -1.0f, "FORMAT" } };

    for (const auto& [value, caption] : cases)
        EXPECT_EQ (MachineStatus::formatCaption (value), juce::String (caption)) << value;
}

TEST (MachineStatus, LiveBounceBlinksAndRepaintCoversWhatMoves)
{
    EXPECT_EQ (MachineStatus::liveBounceColour (0), 0xffff0000u);
    EXPECT_EQ (MachineStatus::liveBounceColour (500), 0xff330000u);
    EXPECT_EQ (MachineStatus::liveBounceColour (1000), 0xffff0000u);

    using R = juce::Rectangle<int>;
    EXPECT_EQ (MachineStatus::repaintArea (1600, 900, true, 1, 1.0, false, 0.0),
               R (800, 300, 800, 200));
    EXPECT_EQ (MachineStatus::repaintArea (1600, 900, false, 1, 1.0, false, 0.0),
               R (400, 0, 1200, 900));
    EXPECT_EQ (MachineStatus::repaintArea (1600, 900, false, 0, 0.0, false, 0.01),
               R (400, 0, 1200, 900));
    EXPECT_EQ (MachineStatus::repaintArea (1600, 900, false, 0, 0.05, false, 0.0),
               R (800, 300, 300, 200));
    EXPECT_DOUBLE_EQ (MachineStatus::zoomForSpan (30.0), 0.0);
    EXPECT_DOUBLE_EQ (MachineStatus::zoomForSpan (2.0), 1.0);
}
