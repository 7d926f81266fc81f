/*
 * Clicks the editor's transport, loop, click and paging buttons and checks the engine's answer.
 * Most tests place the first tape track at a known position or state, press a button through the
 * fixture's click helper and read the engine back. The order of clicks matters, since each button
 * acts on the position or state the previous step left.
 */
#include "EditorFixture.h"

TEST_F (EditorTest, LoopInNeverSwapsButLoopOutDoes)
{
    auto& e = makeEditor (1, true);
    auto* track = engine->getTapeTrack (0);

    track->setPositionSeconds (10.0);
    click (e.loopOutButton);
    track->setPositionSeconds (20.0);
    // In at 20 after out at 10 leaves the start behind the end, and the loop is stored that way.
    click (e.loopInButton);
    EXPECT_DOUBLE_EQ (engine->getLoopStart(), 20.0);
    EXPECT_DOUBLE_EQ (engine->getLoopEnd(), 10.0);

    click (e.loopClearButton);
    EXPECT_EQ (engine->getLoopStart(), 0.0);
    EXPECT_EQ (engine->getLoopEnd(), 0.0);

    track->setPositionSeconds (20.0);
    click (e.loopInButton);
    // Now out comes last and lies before in, so the two ends trade places: 20 and 10 become 10 and
    // 20.
    track->setPositionSeconds (10.0);
    click (e.loopOutButton);
    EXPECT_DOUBLE_EQ (engine->getLoopStart(), 10.0);
    EXPECT_DOUBLE_EQ (engine->getLoopEnd(), 20.0);
}

TEST_F (EditorTest, LoopPressedTwiceLeavesTheLoopAsItWasAndTheReelChanged)
{
    auto& e = makeEditor (1, true);
    // Compared with the state found, so the test holds whether the loop starts on or off.
    const auto before = engine->isLoopActive();

    click (e.loopButton);
    EXPECT_NE (engine->isLoopActive(), before);
    click (e.loopButton);
    EXPECT_EQ (engine->isLoopActive(), before);
    EXPECT_TRUE (engine->hasUnsavedChanges());
}

TEST_F (EditorTest, ClickWithoutTempoOrSignatureRunsAt120In4)
{
    auto& e = makeEditor (1, true);
    // A reel that never had a tempo or signature (as an old reel's properties give).
    engine->storeTempo (0.0, 0, 0);
    // Makes sure the zeros really were stored; otherwise the defaults checked below would prove
    // nothing.
    ASSERT_LE (engine->getProjectTempo(), 0.0);
    ASSERT_EQ (engine->getBeatsPerBar(), 0);

    click (e.clickButton);

    EXPECT_NE (engine->getClickTrack(), nullptr);
    EXPECT_DOUBLE_EQ (engine->getProjectTempo(), 120.0);
    EXPECT_EQ (engine->getBeatsPerBar(), 4);
    EXPECT_EQ (engine->getBeatUnit(), 4);

    click (e.clickButton);
    EXPECT_EQ (engine->getClickTrack(), nullptr);
}

TEST_F (EditorTest, TracksPagesThroughTheReelInEights)
{
    // Each caption follows one press from tracks 1-8. With 20 tracks the last page is cut short at
    // 20, and the next press wraps round.
    const std::pair<int, juce::StringArray> cases[] = {
        { 24, { "TRACKS 9-16", "TRACKS 17-24", "TRACKS 1-8" } },
        { 20, { "TRACKS 9-16", "TRACKS 17-20", "TRACKS 1-8" } },
    };

    for (const auto& [tracks, captions] : cases)
    {
        SCOPED_TRACE (tracks);
        // The previous editor goes before the next one is made with another track count.
        editor.reset();
        auto& e = makeEditor (tracks);
        EXPECT_TRUE (e.pageTracksButton.isVisible());

        for (int i = 0; i < captions.size(); ++i)
        {
            click (e.pageTracksButton);
            EXPECT_EQ (e.pageTracksButton.getButtonText(), captions[i]);
            EXPECT_EQ (e.getConsole()->getTrackPage(), e.getTrackPageOffset());
        }

        EXPECT_EQ (e.getTrackPageOffset(), 0);
    }
}

TEST_F (EditorTest, TransportKeysDriveTheEngine)
{
    auto& e = makeEditor (1, true);

    click (e.playButton);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::playing);
    click (e.stopButton);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
    click (e.recButton);
    EXPECT_TRUE (engine->isRecordReady());

    // The zero button takes the current tape position, 42 seconds, as the new zero point.
    engine->getTapeTrack (0)->setPositionSeconds (42.0);
    click (e.zeroButton);
    EXPECT_DOUBLE_EQ (engine->getZeroOffset(), 42.0);

    click (e.monitorButton);
    EXPECT_GT (engine->parameters.getRawParameterValue ("DIRECT_MON")->load(), 0.5f);
}
