/*
 * Checks what the editor does on its periodic tick, which the tests call by hand so that they need
 * not wait for a timer. runStatusTick brings the editor's labels, lamps and faders up to the
 * engine's state, runTick also moves the tape strip and the console, and runTickerWakeUp lets a
 * resting machine put off the whole tick. Blinking and the slow rate at rest depend on clockMs,
 * the fixture's clock, so a test must advance it itself. Repaint counters read before and after
 * show whether a tick drew anything.
 */
#include "EditorFixture.h"
#include "engine/MidiIntake.h"
#include "support/PictureCompare.h"

TEST_F (EditorTest, TimerWritesPlayedBackAutomationIntoTheFaders)
{
    auto& e = makeEditor();
    // Slot 0 belongs to VOL_1 and slot 25 to AUX2_RETURN. The tick moves a waiting value into its
    // parameter and puts -1 back, so that a later tick does not write the same value again.
    auto& pending = engine->getLanes().pendingFaderValue;
    pending[0].store (0.5f);
    pending[25].store (1.5f);

    e.runStatusTick();

    EXPECT_NEAR (engine->parameters.getRawParameterValue ("VOL_1")->load(), 0.5f, 1.0e-4f);
    EXPECT_NEAR (engine->parameters.getRawParameterValue ("AUX2_RETURN")->load(), 1.5f, 1.0e-4f);
    EXPECT_EQ (pending[0].load(), -1.0f);
    EXPECT_EQ (pending[25].load(), -1.0f);
}

TEST_F (EditorTest, TimerTakesAnUntitledReelOnTheMachineForAnEjectedOne)
{
    auto& e = makeEditor();
    // makeEditor has named the reel Session and shown the machine, so the new name is what sends
    // the tick back to the tape room.
    engine->setCurrentReelName ("Untitled");

    e.runStatusTick();

    EXPECT_TRUE (e.isTapeRoomShowing());
    EXPECT_TRUE (e.getTapeRoom()->isVisible());
    EXPECT_EQ (notices, juce::StringArray ("Reel Ejected"));
}

TEST_F (EditorTest, TimerFollowsTheCounterFormatAndSaveCaptionUnlessSuspended)
{
    auto& e = makeEditor (1, true);
    engine->getTapeTrack (0)->setPositionSeconds (65.4);
    setParameter (*engine, "FORMAT", 3.0f);

    // A suspended engine must leave the labels as they were. The format is already 3 here, so a
    // tick that ignored the suspension would show CASSETTE.
    engine->suspendProcessing (true);
    e.runStatusTick();
    EXPECT_EQ (e.counterLabel.getText(), "00:00");
    EXPECT_EQ (e.formatButton.getButtonText(), "1\" MASTER");

    engine->suspendProcessing (false);
    e.runStatusTick();
    EXPECT_EQ (e.counterLabel.getText(), "01:05");
    EXPECT_EQ (e.formatButton.getButtonText(), "CASSETTE");
    EXPECT_EQ (e.saveButton.getButtonText(), "SAVE REEL");

    e.saveButton.setButtonText ("SAVED!");
    e.runStatusTick();
    EXPECT_EQ (e.saveButton.getButtonText(), "SAVED!");
}

TEST_F (EditorTest, TimerBlinksRecordReadyOnTheInjectedClock)
{
    auto& e = makeEditor (1, true);
    engine->recordButtonPressed();
    ASSERT_TRUE (engine->isRecordReady());

    // The lamp changes every 300 ms and is lit while clockMs / 300 is even: 899 / 300 gives 2 and
    // is lit, 900 / 300 gives 3 and is dark. STOP stays lit throughout because the transport has
    // not started.
    for (const auto& [ms, lit] : { std::pair<juce::uint32, bool>{ 0, true },
                                   { 300, false },
                                   { 600, true },
                                   { 899, true },
                                   { 900, false } })
    {
        clockMs = ms;
        e.runStatusTick();
        EXPECT_EQ (e.recButton.getToggleState(), lit) << ms;
        EXPECT_TRUE (e.stopButton.getToggleState());
    }
}

TEST_F (EditorTest, OneTickServesTheTapeStripAndTheConsoleToo)
{
    // The strip and the console have no timers of their own: the editor's tick
    // moves them, so one wake-up paints the whole machine at once.
    auto& e = makeEditor (1, true);
    engine->getTapeTrack (0)->setArmed (true);
    const auto stripRepaints = e.getTapeStrip().getTimerRepaintCount();
    auto& arm = e.getConsole()->getStrip (0)->armButton;
    ASSERT_FALSE (arm.getToggleState());

    e.runStatusTick();
    EXPECT_EQ (e.getTapeStrip().getTimerRepaintCount(), stripRepaints);
    EXPECT_FALSE (arm.getToggleState());

    e.runTick();
    EXPECT_EQ (e.getTapeStrip().getTimerRepaintCount(), stripRepaints + 1)
        << "a first tick draws the strip";
    EXPECT_TRUE (arm.getToggleState()) << "the console's strips follow the engine";
}

TEST_F (EditorTest, TimerRepaintsNothingWhileTheMachineStandsStill)
{
    auto& e = makeEditor (1, true);
    run (4800);
    e.runTick();
    const auto editorRepaints = e.getTimerRepaintCount();
    const auto stripRepaints = e.getTapeStrip().getTimerRepaintCount();
    const auto consoleRepaints = e.getConsole()->getTimerRepaintCount();

    // Ten steps of 41 ms take the clock from 0 to 410, past the 300 ms at which a record lamp
    // would blink, so the passing of time by itself must cause no repaint.
    for (int tick = 0; tick < 10; ++tick)
    {
        clockMs += 41;
        e.runTick();
    }

    EXPECT_EQ (e.getTimerRepaintCount(), editorRepaints);
    EXPECT_EQ (e.getTapeStrip().getTimerRepaintCount(), stripRepaints);
    EXPECT_EQ (e.getConsole()->getTimerRepaintCount(), consoleRepaints);
}

TEST_F (EditorTest, ASwingingArmRepaintsOnlyTheDeckAndThePictureStaysTheSame)
{
    auto& e = makeEditor (1, true);
    run (4800);
    e.runStatusTick();
    const auto before = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    const auto repaints = e.getTimerRepaintCount();

    // The user pulls the arm: it swings, nothing else moves.
    setParameter (*engine, "ARM_GRAB", 1.0f);
    setParameter (*engine, "ARM_ANGLE", 0.6f);
    run (9600);
    e.runStatusTick();

    // An assertion, since without a new repaint getLastTimerRepaint would not describe this tick
    // and the checks below would mean nothing.
    ASSERT_EQ (e.getTimerRepaintCount(), repaints + 1);
    const auto area = e.getLastTimerRepaint();
    const auto deck = area.getBounds();
    EXPECT_FALSE (
        area.intersects (e.getLocalArea (&e.counterLabel, e.counterLabel.getLocalBounds())));
    EXPECT_FALSE (
        area.intersects (e.getLocalArea (e.getConsole(), e.getConsole()->getLocalBounds())));
    EXPECT_LT (deck.getWidth() * deck.getHeight(), e.getWidth() * e.getHeight() / 4);

    // The old picture with the repainted area drawn again is the new picture.
    const auto after = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    // Guards the last check: if the arm had not moved, the two pictures would match whatever area
    // was repainted.
    EXPECT_GT (differingPixels (before, after), 100) << "the arm did not swing";
    EXPECT_EQ (differingPixels (repaintedPicture (before, e, area), after), 0);
}

TEST_F (EditorTest, TheTickDeliversTheEnginesPostedWorkInsteadOfItsOwnTimer)
{
    struct Recorded : EngineNotices
    {
        void showNotice (const juce::String& title, const juce::String&) override
        {
            titles.add (title);
        }
        juce::StringArray titles;
    } shown;

    engine->setNotices (&shown);
    EXPECT_TRUE (engine->isPollingPostedWork());

    auto& e = makeEditor();
    EXPECT_FALSE (engine->isPollingPostedWork()) << "one wake-up serves both";
    EXPECT_FALSE (e.getTicker().followsDisplayRefresh()) << "off a window a timer ticks";

    // With the editor open, a posted notice waits in the engine until the next tick delivers it.
    engine->postNotice ("Posted", "From a worker.");
    EXPECT_TRUE (shown.titles.isEmpty());
    e.runTick();
    EXPECT_EQ (shown.titles, juce::StringArray ("Posted"));

    editor.reset();
    EXPECT_TRUE (engine->isPollingPostedWork()) << "without the editor the engine polls again";
    // shown is a local that dies before the fixture's engine, so the engine must let go of it
    // here.
    engine->setNotices (nullptr);
}

TEST_F (EditorTest, AMachineStoppedOverMusicRepaintsNothingTickAfterTick)
{
    // The heads rest on recorded tape, the tape model running under them: the
    // levels tremble by less than the meters can show.
    auto& e = makeEditor (1, true);
    auto& tape = engine->getTapeTrack (0)->getTapeBuffer();
    const auto rate = engine->getTapeTrack (0)->getSampleRate();

    // Four seconds of a 440 Hz tone, or less on a shorter tape. Position 2.0 lies in the middle,
    // so the heads rest on sound and not on silence.
    for (int i = 0; i < juce::jmin (tape.getNumSamples(), (int) (4.0 * rate)); ++i)
        tape.setSample (0, i,
                        0.5f * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

    engine->getTapeTrack (0)->setPositionSeconds (2.0);
    setParameter (*engine, "WOW", 0.5f);
    setParameter (*engine, "FLUTTER", 0.5f);
    run (48000);

    // The first forty ticks let the meters settle and draw what they must. The counts are taken
    // after them, so the second forty have to add nothing.
    for (int tick = 0; tick < 40; ++tick)
    {
        run (2048);
        clockMs += 41;
        e.runTick();
    }

    const auto editorRepaints = e.getTimerRepaintCount();
    const auto stripRepaints = e.getTapeStrip().getTimerRepaintCount();
    const auto consoleRepaints = e.getConsole()->getTimerRepaintCount();
    const auto meterRepaints = e.getConsole()->getStrip (0)->getTimerRepaintCount();

    for (int tick = 0; tick < 40; ++tick)
    {
        run (2048);
        clockMs += 41;
        e.runTick();
    }

    EXPECT_EQ (e.getTimerRepaintCount(), editorRepaints);
    EXPECT_EQ (e.getTapeStrip().getTimerRepaintCount(), stripRepaints);
    EXPECT_EQ (e.getConsole()->getTimerRepaintCount(), consoleRepaints);
    EXPECT_EQ (e.getConsole()->getStrip (0)->getTimerRepaintCount(), meterRepaints);
}

TEST_F (EditorTest, AMachineAtRestOnlyWatchesTheEngineAndWakesAtOnceWhenItMoves)
{
    struct Case
    {
        const char* name;
        std::function<void (BrevoxaAudioProcessor&)> move;
    };
    const Case cases[] = {
        { "play", [] (auto& e) { e.setTransportState (BrevoxaAudioProcessor::playing); } },
        { "a record arm", [] (auto& e) { e.getTapeTrack (0)->setArmed (true); } },
        { "input monitoring", [] (auto& e) { setParameter (e, "DIRECT_MON", 1.0f); } },
        { "a remote command", [] (auto&) { MidiIntake::RemoteCommandQueue::instance().push (1); } },
    };

    auto& e = makeEditor (1, true);
    run (4800);
    // Goes through runTickerWakeUp, since that is the path on which a resting editor may skip the
    // whole tick.
    const auto wakeUp = [&]
    {
        clockMs += 41;
        e.runTickerWakeUp();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (int tick = 0; tick < 20; ++tick)
            wakeUp();

        ASSERT_TRUE (e.isResting()) << "a stopped machine that draws nothing comes to rest";

        // At rest a wake-up leaves the whole tick (here: the format's caption)
        // to the slow rate...
        const auto caption = e.formatButton.getButtonText();
        setParameter (*engine, "FORMAT", 1.0f);
        wakeUp();
        EXPECT_EQ (e.formatButton.getButtonText(), caption);

        // Six more wake-ups make seven since the change, 7 * 41 = 287 ms, which is longer than the
        // 250 ms of the slow rate, so a whole tick must fall among them.
        for (int tick = 0; tick < 6; ++tick)
            wakeUp();

        EXPECT_EQ (e.formatButton.getButtonText(), "1/2\" STD") << "a setting shows within 250 ms";

        // ...until the engine moves: the very next wake-up ticks whole.
        c.move (*engine);
        wakeUp();
        EXPECT_FALSE (e.isResting());

        // Each case must find a stopped machine again. The command queue is a shared instance, so
        // what is left in it is drained, and FORMAT returns to 0 so that the next case has a
        // caption change to see.
        engine->setTransportState (BrevoxaAudioProcessor::stopped);
        engine->getTapeTrack (0)->setArmed (false);
        setParameter (*engine, "DIRECT_MON", 0.0f);
        for (std::uint16_t word = 0; MidiIntake::RemoteCommandQueue::instance().pop (word);)
            ;
        setParameter (*engine, "FORMAT", 0.0f);
    }
}
