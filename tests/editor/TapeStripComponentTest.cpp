/*
 * Drives a TapeStripComponent with hand-made mouse events, wheel moves and timer ticks, then
 * checks the strip, the engine and the pixels drawn. makeStrip() builds the strip over the
 * fixture's engine and replaces two of its hooks: the clock, which press() moves on, and
 * paintDefect, which records strokes unless a test points it at the engine. The strip shows a 30 s
 * cycle of tape, and the expected numbers follow from that. Scrub speed, the window following the
 * tape and partial repaints come about in runTimerTick(), which the tests call themselves.
 */
#include "editor/TapeStripComponent.h"
#include "support/EngineFixture.h"
#include "support/PictureCompare.h"
#include "support/Screenshots.h"

#include "look/ModernLookAndFeel.h"

namespace
{
// Builds a single-click event at a point of the component. The mouse-down position is that same
// point even for a drag, so the event itself shows no distance from the press. Drags are told
// apart by the x of successive events.
juce::MouseEvent mouseAt (juce::Component& c, float x, float y,
                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods,
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, { x, y }, now, 1, false);
}

// One recorded call of paintDefect. The fields stand in the order of the call's arguments, which
// the brace initialisers rely on.
struct Stroke
{
    float position;
    int band, kind;
    float size, strength;
};
} // namespace

class TapeStripTest : public EngineFixture
{
protected:
    /** A strip of `width` x 80 over an engine with `tracks` tracks, prepared
        (ten minutes of tape each) only for the tests that move or paint the tape. */
    TapeStripComponent& makeStrip (int tracks = 2, int width = 600, bool prepared = false)
    {
        // The tracks come before prepare(), which has to find them to give them tape.
        engine->createTapeTracks (tracks);

        if (prepared)
            prepare();

        // With both points at zero and the loop off there is no flag to grab, so a press scrubs or
        // paints until a test sets loop points. Tests that want flags must set them after
        // makeStrip().
        engine->setLoopPoints (0.0, 0.0, false);
        strip = std::make_unique<TapeStripComponent> (*engine);
        strip->setSize (width, 80);
        // Time stands still between presses, so double clicks depend on clockMs and not on how
        // fast the test runs.
        strip->clock = [this] { return clockMs; };
        strip->paintDefect = [this] (float p, int band, int kind, float size, float strength) {
            strokes.push_back ({ p, band, kind, size, strength });
        };
        return *strip;
    }

    void TearDown() override
    {
        // The strip was built on the engine, so it has to go before the base class tears the
        // fixture down.
        strip.reset();
        EngineFixture::TearDown();
    }

    /** A press that is never the second of a double click. */
    void press (float x, float y)
    {
        clockMs += 1000;
        strip->mouseDown (mouseAt (*strip, x, y));
    }

    std::unique_ptr<TapeStripComponent> strip;
    std::vector<Stroke> strokes;
    juce::uint32 clockMs = 100000;
};

TEST_F (TapeStripTest, SetViewRangeKeepsTheFocusAtItsPlace)
{
    // The focus keeps its relative place: start = focus - newSpan * (focus - oldStart) / oldSpan,
    // then the window is pushed back inside 0..30 s. For "left third" that is 10 - 15 * 10 / 30 =
    // 5. Spans are held between 2 and 30 s, so "too narrow" becomes 15 - 2 * 0.5 = 14. A focus of
    // -5 lies outside the window and is centred, giving -10, which is moved up to 0.
    struct Case
    {
        const char* name;
        double span, focus;
        double start, newSpan;
    };

    // Each from the full cycle (start 0, span 30).
    for (const auto& c :
         { Case{ "middle", 10.0, 15.0, 10.0, 10.0 }, Case{ "left third", 15.0, 10.0, 5.0, 15.0 },
           Case{ "too narrow", 1.0, 15.0, 14.0, 2.0 }, Case{ "too wide", 40.0, 15.0, 0.0, 30.0 },
           Case{ "near the end", 10.0, 29.0, 29.0 - 10.0 * 29.0 / 30.0, 10.0 },
           Case{ "before the cycle", 10.0, -5.0, 0.0, 10.0 } })
    {
        SCOPED_TRACE (c.name);
        // The old strip goes before makeStrip() recreates the tracks beneath it, and the new one
        // starts from the full view again.
        strip.reset();
        auto& s = makeStrip();
        s.setViewRange (c.span, c.focus);
        EXPECT_DOUBLE_EQ (s.getViewStartSeconds(), c.start);
        EXPECT_DOUBLE_EQ (s.getViewSpanSeconds(), c.newSpan);
    }

    // A focus outside the window is centred.
    auto& s = *strip;
    s.setViewRange (30.0, 0.0);
    s.setViewRange (10.0, 15.0); // 10..20 s
    // Centred on 1 s, a 4 s window would start at -1, so it is moved to 0. It then covers 0..4 s,
    // which puts the next focus of 20 s outside as well: 20 - 2 = 18.
    s.setViewRange (4.0, 1.0);
    EXPECT_DOUBLE_EQ (s.getViewStartSeconds(), 0.0);
    s.setViewRange (4.0, 20.0);
    EXPECT_DOUBLE_EQ (s.getViewStartSeconds(), 18.0);
}

TEST_F (TapeStripTest, EachBrushPaintsItsKindSizeAndStrength)
{
    struct Case
    {
        const char* name;
        int brush;
        std::vector<Stroke> expected;
    };

    // At the full view (s = 1), a press at x = 150 of 600 at the top edge:
    // a quarter of the cycle, band 7.
    std::vector<Stroke> splices;
    // A splice goes right across the tape: one press gives eight strokes, from band 0 up to band
    // 7, whatever the height of the mouse.
    for (int band = 0; band < 8; ++band)
        splices.push_back ({ 0.25f, band, 2, 0.04f, 1.0f });

    for (const auto& c :
         { Case{ "dropout", 1, { { 0.25f, 7, 1, 0.12f, 0.08f } } }, Case{ "splice", 2, splices },
           Case{ "flutter", 3, { { 0.25f, 7, 3, 0.12f, 0.08f } } },
           Case{ "crinkle", 4, { { 0.25f, 7, 4, 0.025f, 1.0f } } },
           Case{ "drag", 5, { { 0.25f, 7, 5, 0.2f, 0.015f } } } })
    {
        SCOPED_TRACE (c.name);
        strip.reset();
        // The strokes belong to the fixture and outlive the strip, so those of the previous brush
        // must be cleared.
        strokes.clear();
        auto& s = makeStrip();
        s.setBrush (c.brush);
        press (150.0f, 0.0f);

        ASSERT_EQ (strokes.size(), c.expected.size());
        for (size_t i = 0; i < strokes.size(); ++i)
        {
            EXPECT_FLOAT_EQ (strokes[i].position, c.expected[i].position);
            EXPECT_EQ (strokes[i].band, c.expected[i].band);
            EXPECT_EQ (strokes[i].kind, c.expected[i].kind);
            EXPECT_FLOAT_EQ (strokes[i].size, c.expected[i].size);
            EXPECT_FLOAT_EQ (strokes[i].strength, c.expected[i].strength);
        }

        // With a brush chosen, a press paints and leaves the transport alone.
        EXPECT_FALSE (s.isScrubbing());
        EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
    }

    // Zoomed to 15 s the brush narrows with the window; the bottom is band 0.
    strokes.clear();
    // The window becomes 7.5..22.5 s, so x = 300 is 15 s, or 0.5 of the cycle. The size shrinks
    // with the span: 0.12 * 15 / 30 = 0.06. The stroke comes from a drag without a press, since
    // dragging paints too.
    strip->setViewRange (15.0, 15.0);
    strip->setBrush (1);
    strip->mouseDrag (mouseAt (*strip, 300.0f, 79.0f));
    ASSERT_EQ (strokes.size(), 1u);
    EXPECT_FLOAT_EQ (strokes[0].position, 0.5f);
    EXPECT_EQ (strokes[0].band, 0);
    EXPECT_FLOAT_EQ (strokes[0].size, 0.06f);
}

TEST_F (TapeStripTest, TheTopEdgePaintsIntoBandSevenOfTheEngine)
{
    auto& s = makeStrip (1, 600, true);
    s.paintDefect = [this] (float p, int band, int kind, float size, float strength)
    { engine->paintTapeDefect (p, band, kind, size, strength); };
    s.setBrush (4);
    press (300.0f, 0.0f);

    const auto& channel = engine->getTapeTrack (0)->getChannel();
    // The middle of the strip is 15 s into the cycle, and the tape is in its first cycle, so this
    // is the cell at 15 s of tape.
    const auto cell = 15 * TapeStripComponent::cellsPerSecond;
    EXPECT_GE (channel.getDefectCell (cell).get (7), 20.0f);
    // Exactly zero: a stroke at the top edge must not spill into the neighbouring band.
    EXPECT_EQ (channel.getDefectCell (cell).get (6), 0.0f);
}

// At 20 px per second the flags for 10 and 20 s stand at x = 200 and 400. A press 30 px from the
// in flag still grabs it, while one 100 px from the out flag scrubs. With flags at 200 and 240, x
// = 235 goes to the nearer one, the out flag.
TEST_F (TapeStripTest, APressNearAFlagGrabsItOtherwiseScrubs)
{
    struct Case
    {
        const char* name;
        double loopStart, loopEnd;
        bool autoPunch;
        float pressX;
        bool in, out, scrub;
    };

    // 600 px for 30 s: 20 px per second.
    for (const auto& c : {
             Case{ "near in", 10.0, 20.0, false, 230.0f, true, false, false },
             Case{ "near out", 10.0, 20.0, false, 380.0f, false, true, false },
             Case{ "nearer out", 10.0, 12.0, false, 235.0f, false, true, false },
             Case{ "far from both", 10.0, 20.0, false, 500.0f, false, false, true },
             Case{ "no loop points", 0.0, 0.0, false, 5.0f, false, false, true },
             // Both flags at 0 s: on a tie the out flag wins.
             Case{ "auto punch at zero", 0.0, 0.0, true, 5.0f, false, true, false },
         })
    {
        SCOPED_TRACE (c.name);
        strip.reset();
        auto& s = makeStrip();
        // After makeStrip(), which clears the loop points. The parameter below is set in both
        // directions because the engine carries it over from case to case.
        engine->setLoopPoints (c.loopStart, c.loopEnd, false);
        setParameter (*engine, "AUTO_PUNCH", c.autoPunch ? 1.0f : 0.0f);

        press (c.pressX, 40.0f);
        EXPECT_EQ (s.isDraggingIn(), c.in);
        EXPECT_EQ (s.isDraggingOut(), c.out);
        EXPECT_EQ (s.isScrubbing(), c.scrub);
        // A scrub puts the transport into hand and sets handOnReel. Grabbing a flag touches
        // neither.
        EXPECT_EQ (engine->getTransportState(),
                   c.scrub ? BrevoxaAudioProcessor::hand : BrevoxaAudioProcessor::stopped);
        EXPECT_EQ (engine->getTransport().handOnReel.load(), c.scrub);

        s.mouseUp (mouseAt (s, c.pressX, 40.0f));
        EXPECT_FALSE (s.isScrubbing() || s.isDraggingIn() || s.isDraggingOut());
    }
}

TEST_F (TapeStripTest, DraggedFlagsMoveTheLoopPointsAndStopAtTheCycleEnds)
{
    auto& s = makeStrip (1, 600, true);
    // The strip shows the 30 s cycle the tape is in, here 60..90 s, while loop points count from
    // the start of the tape. The in flag at 70 s is therefore 10 s into the strip, at x = 200, and
    // a drag to x = 300 gives 60 + 15 = 75 s.
    engine->getTapeTrack (0)->setPositionSeconds (65.0); // cycle base 60 s
    engine->setLoopPoints (70.0, 80.0, true);

    press (200.0f, 10.0f); // the in flag at 10 s of the cycle
    ASSERT_TRUE (s.isDraggingIn());
    s.mouseDrag (mouseAt (s, 300.0f, 10.0f));
    EXPECT_DOUBLE_EQ (engine->getLoopStart(), 75.0);
    EXPECT_DOUBLE_EQ (engine->getLoopEnd(), 80.0);
    EXPECT_TRUE (engine->isLoopActive());
    s.mouseUp (mouseAt (s, 300.0f, 10.0f));

    press (400.0f, 70.0f); // the out flag at 20 s
    ASSERT_TRUE (s.isDraggingOut());
    // x = 900 would be 45 s into the cycle, and the drag is held at its end, 90 s. The drag to the
    // left is likewise held at 60 s, so the in point at 75 s doesn't stop the out flag.
    s.mouseDrag (mouseAt (s, 900.0f, 70.0f));
    EXPECT_DOUBLE_EQ (engine->getLoopEnd(), 90.0);
    s.mouseDrag (mouseAt (s, -300.0f, 70.0f));
    EXPECT_DOUBLE_EQ (engine->getLoopEnd(), 60.0);
    s.mouseUp (mouseAt (s, 0.0f, 70.0f));
}

TEST_F (TapeStripTest, ScrubDrivesTheHandSpeedAndReleaseAlwaysStops)
{
    auto& s = makeStrip();

    // Starting from playing shows that the release doesn't bring back the earlier state: it ends
    // in stopped either way.
    for (const auto before : { BrevoxaAudioProcessor::stopped, BrevoxaAudioProcessor::playing })
    {
        engine->setTransportState (before);
        press (100.0f, 40.0f);
        ASSERT_TRUE (s.isScrubbing());
        EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::hand);

        s.mouseDrag (mouseAt (s, 140.0f, 40.0f));
        s.runTimerTick();
        // Each tick mixes 0.6 of the old speed with 0.4 of the distance moved since the last tick
        // times 0.25. Here 40 px give 0.4 * 40 * 0.25 = 4 from rest. The next tick has no
        // distance, which leaves 0.6 * 4 = 2.4.
        EXPECT_FLOAT_EQ (s.getScrubSpeed(), 0.4f * 40.0f * 0.25f);
        EXPECT_FLOAT_EQ (engine->getTransport().shuttleSpeed.load(), s.getScrubSpeed());
        s.runTimerTick(); // no move: the speed dies away
        EXPECT_FLOAT_EQ (s.getScrubSpeed(), 0.6f * 4.0f);

        s.mouseUp (mouseAt (s, 140.0f, 40.0f));
        EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
        EXPECT_FALSE (engine->getTransport().handOnReel.load());
        EXPECT_EQ (engine->getTransport().shuttleSpeed.load(), 0.0f);
        // A tick after the release must find no speed left over, or the next scrub would start
        // with the old one.
        s.runTimerTick();
        EXPECT_EQ (s.getScrubSpeed(), 0.0f);
    }

    // Low CPU Mode leaves the hand speed alone.
    setParameter (*engine, "LIGHT_GUI", 1.0f);
    press (100.0f, 40.0f);
    s.mouseDrag (mouseAt (s, 200.0f, 40.0f));
    s.runTimerTick();
    EXPECT_EQ (engine->getTransport().shuttleSpeed.load(), 0.0f);
    s.mouseUp (mouseAt (s, 200.0f, 40.0f));
}

TEST_F (TapeStripTest, WheelZoomsAboutTheMouseAndScrolls)
{
    auto& s = makeStrip();
    juce::MouseWheelDetails wheel{};

    // Zooming in at the right edge keeps its time until the window meets the end.
    s.setViewRange (10.0, 15.0); // 10..20 s
    // The span is multiplied by 1 - 1.5 * deltaY, here 0.7, so 10 s become 7. The mouse at the
    // right edge is at 20 s, so the window becomes 13..20 s.
    wheel.deltaY = 0.2f;
    s.mouseWheelMove (mouseAt (s, 600.0f, 40.0f), wheel);
    EXPECT_NEAR (s.getViewSpanSeconds(), 7.0, 1e-6);
    EXPECT_NEAR (s.getViewStartSeconds() + s.getViewSpanSeconds(), 20.0, 1e-9);

    // Zooming out there would put the window before the cycle's start.
    wheel.deltaY = -2.0f;
    // The factor is 1 + 1.5 * 2 = 4, so 7 s become 28. Keeping 20 s at the right edge would start
    // the window at -8, which is held at 0.
    s.mouseWheelMove (mouseAt (s, 600.0f, 40.0f), wheel);
    EXPECT_NEAR (s.getViewSpanSeconds(), 28.0, 1e-5);
    EXPECT_DOUBLE_EQ (s.getViewStartSeconds(), 0.0);

    wheel.deltaY = 0.0f;
    // A sideways turn scrolls by half the span per unit: 0.1 * 28 / 2 = 1.4 s. A negative deltaX
    // moves the window to later times.
    wheel.deltaX = -0.1f;
    s.mouseWheelMove (mouseAt (s, 300.0f, 40.0f), wheel);
    EXPECT_NEAR (s.getViewStartSeconds(), 1.4, 1e-5);
    // This would add 14 s, but a 28 s window can start no later than 2 s.
    wheel.deltaX = -1.0f;
    s.mouseWheelMove (mouseAt (s, 300.0f, 40.0f), wheel);
    EXPECT_NEAR (s.getViewStartSeconds(), 30.0 - s.getViewSpanSeconds(), 1e-9);
}

TEST_F (TapeStripTest, ARunningTapeCarriesTheWindowAlong)
{
    auto& s = makeStrip (1, 600, true);
    s.setViewRange (10.0, 5.0);
    const auto before = s.getViewStartSeconds();
    // 50 s of tape is 20 s into the second cycle, outside the window of about 3.3..13.3 s. A
    // stopped tape still leaves the window where the user put it.
    engine->getTapeTrack (0)->setPositionSeconds (50.0);

    s.runTimerTick();
    EXPECT_DOUBLE_EQ (s.getViewStartSeconds(), before);

    engine->setTransportState (BrevoxaAudioProcessor::playing);
    s.runTimerTick();
    EXPECT_DOUBLE_EQ (s.getViewStartSeconds(), 15.0); // 20 s of the cycle in the middle

    // 29 s into the cycle would centre the window on 24..34 s, so it is held at the last place
    // that fits, 20..30 s.
    engine->getTapeTrack (0)->setPositionSeconds (89.0);
    s.runTimerTick();
    EXPECT_DOUBLE_EQ (s.getViewStartSeconds(), 20.0);
    engine->setTransportState (BrevoxaAudioProcessor::stopped);
}

TEST_F (TapeStripTest, HoverTracksTheBandAndLeavingClearsIt)
{
    auto& s = makeStrip();
    // Eight bands of 10 px each, counted from the bottom: y = 45 is in the fifth row from the top,
    // which is band 7 - 4 = 3. After the mouse has left, -1 stands for no band.
    const std::pair<float, int> cases[] = { { 0.0f, 7 }, { 5.0f, 7 }, { 45.0f, 3 }, { 79.9f, 0 } };

    for (const auto& [y, band] : cases)
    {
        s.mouseMove (mouseAt (s, 10.0f, y));
        EXPECT_EQ (s.getHoverBand(), band) << y;
    }

    s.mouseExit (mouseAt (s, 10.0f, 0.0f));
    EXPECT_EQ (s.getHoverBand(), -1);
}

TEST_F (TapeStripTest, WaveformMenuNamesTheReelsTracksAndNeverAMissingOne)
{
    auto& s = makeStrip (8);
    // Track names count from 1 here, but the waveform track counts from 0. Menu item IDs are the
    // waveform index plus one, since JUCE returns 0 for a menu closed without a choice. Index 7 is
    // therefore ticked as ID 8, and choosing ID 3 sets index 2.
    engine->setTrackName (2, "Bass");
    engine->setWaveformTrack (7);

    auto menu = s.buildWaveformMenu();
    juce::StringArray items;
    int ticked = -1;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.itemID > 0)
        {
            items.add (item.text);
            if (item.isTicked)
                ticked = item.itemID;
        }
    }

    EXPECT_EQ (items.size(), 8);
    EXPECT_EQ (items[0], "Track 1");
    EXPECT_EQ (items[1], "Track 2 (Bass)");
    EXPECT_EQ (ticked, 8);

    s.waveformMenuChosen (3);
    EXPECT_EQ (engine->getWaveformTrack(), 2);
    // 0 is a dismissed menu and 9 is past the eighth track. Both leave the earlier choice in
    // place.
    s.waveformMenuChosen (0);
    s.waveformMenuChosen (9);
    EXPECT_EQ (engine->getWaveformTrack(), 2);

    // A smaller reel after the choice: nothing is ticked and nothing drawn.
    engine->setWaveformTrack (7);
    // Processing is suspended while the tracks are replaced, so that no audio block runs on them
    // meanwhile. The stored waveform index stays at 7, which no longer names a track.
    engine->suspendProcessing (true);
    engine->createTapeTracks (2);
    engine->suspendProcessing (false);
    setParameter (*engine, "SHOW_WAVE", 1.0f);
    ticked = -1;
    menu = s.buildWaveformMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    EXPECT_EQ (ticked, -1);

    // Taking the snapshot runs the painting with SHOW_WAVE on and an index beyond the two tracks.
    const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 600);
}

TEST_F (TapeStripTest, LowCpuModeShowsOnlyTheNotice)
{
    auto& s = makeStrip();
    setParameter (*engine, "LIGHT_GUI", 1.0f);
    engine->setLoopPoints (5.0, 10.0, true);

    const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
    // The flag at 5 s would be drawn at x = 100: the strip shows nothing there.
    EXPECT_EQ (image.getPixelAt (100, 40), image.getPixelAt (20, 40));
}

TEST_F (TapeStripTest, PaintsEveryDefectKindTheFlagsAndTheWaveformForReview)
{
    auto& s = makeStrip (2, 1000, true);
    s.paintDefect = [this] (float p, int band, int kind, float size, float strength)
    { engine->paintTapeDefect (p, band, kind, size, strength); };

    // One brush per stretch of the cycle, stroked back and forth over a few
    // bands as a user paints.
    const struct
    {
        int brush;
        float x;
        std::vector<float> ys;
    } painted[] = {
        { 1, 60.0f, { 5.0f, 15.0f, 75.0f } },
        { 3, 250.0f, { 5.0f, 65.0f, 75.0f } },
        { 4, 470.0f, { 5.0f, 75.0f } },
        { 5, 680.0f, { 5.0f, 15.0f, 75.0f } },
        { 2, 930.0f, { 40.0f } },
    };

    for (const auto& p : painted)
    {
        s.setBrush (p.brush);

        for (const auto y : p.ys)
        {
            press (p.x, y);

            // Six passes of 41 points, 2 px apart, make 246 strokes at each height. The splice
            // brush is left out because one press already covers every band.
            for (int pass = 0; pass < 6 && p.brush != 2; ++pass)
                for (float dx = 0.0f; dx <= 80.0f; dx += 2.0f)
                    s.mouseDrag (mouseAt (s, p.x + dx, y));

            s.mouseUp (mouseAt (s, p.x, y));
        }
    }

    // A tone that swells over the first 20 s on the waveform's track.
    auto& tape = engine->getTapeTrack (1)->getTapeBuffer();
    const auto rate = engine->getSampleRate();
    // A 3 Hz sine whose amplitude climbs from 0 to 0.45. It goes straight into the tape buffer,
    // and the waveform is drawn from the peaks, so refreshPeaks() has to follow before anything
    // shows.
    for (int i = 0; i < (int) (20.0 * rate); ++i)
        tape.setSample (
            0, i,
            (float) (0.45 * (i / (20.0 * rate))
                     * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * i / rate)));
    engine->getTapeTrack (1)->refreshPeaks(); // written here, with no block running
    engine->setWaveformTrack (1);
    setParameter (*engine, "SHOW_WAVE", 1.0f);
    setParameter (*engine, "AUTO_PUNCH", 1.0f);
    engine->setLoopPoints (4.0, 26.0, true);
    engine->getTapeTrack (0)->setPositionSeconds (12.0);
    s.setBrush (0);
    // Leaves no band hovered, so that no highlight gets into the picture.
    s.mouseExit (mouseAt (s, 0.0f, 0.0f));

    juce::Image image (juce::Image::ARGB, 1000, 80, true);
    {
        juce::Graphics g (image);
        // The strip is see-through, so it needs a solid ground for the colour checks below.
        g.fillAll (juce::Colour (0xff2a2622));
        s.paintEntireComponent (g, true);
    }

    // Drag is purple at the bottom row under x = 720; the in flag's box is at 4 s.
    const auto dragPixel = image.getPixelAt (720, 76);
    const auto dropoutPixel = image.getPixelAt (100, 76);
    EXPECT_GT (dropoutPixel.getRed(), 0x80);
    EXPECT_GT (dragPixel.getBlue(), dragPixel.getGreen());
    // At 1000 px for 30 s the in flag at 4 s stands at x = 133, so this pixel is just to its
    // right.
    const auto flagPixel = image.getPixelAt (137, 3);
    EXPECT_GT (flagPixel.getGreen(), 150);

    EXPECT_TRUE (Screenshots::save (image, "tape-strip-defects"));
}

TEST_F (TapeStripTest, TheTimerRepaintsOnlyWhatChangedAndThePictureStaysTheSame)
{
    auto& s = makeStrip (1, 600, true);
    setParameter (*engine, "SHOW_WAVE", 1.0f);
    engine->getTapeTrack (0)->setPositionSeconds (10.0);
    // The first tick takes in the state set up above. Without it the "still tape" case would see
    // those changes and repaint.
    s.runTimerTick();

    enum class Expect
    {
        nothing,
        part,
        whole
    };
    struct Case
    {
        const char* name;
        std::function<void()> change;
        Expect expect;
    };
    // The order matters: each case starts from what the one before left behind. The last one shows
    // that a tick settles after a full repaint instead of repainting again.
    const Case cases[] = {
        { "a still tape", [] {}, Expect::nothing },
        { "the tape moved on a second",
          [this] { engine->getTapeTrack (0)->setPositionSeconds (11.0); }, Expect::part },
        { "a defect appeared",
          [this] { engine->paintTapeDefect (0.5f, 3, TapeStripComponent::crinkle, 0.05f, 1.0f); },
          Expect::part },
        { "music was recorded",
          [this]
          {
              auto& tape = engine->getTapeTrack (0)->getTapeBuffer();
              for (int i = 0; i < 4800; ++i)
                  tape.setSample (0, 48000 * 20 + i, 0.5f);
              // The fold covers just the 4800 samples written, with the last one included in the
              // range. At 48 kHz that is a tenth of a second at 20 s, so a narrow part of the
              // strip is enough.
              engine->getTapeTrack (0)->getPeaks().fold (
                  tape.getReadPointer (0), tape.getNumSamples(), 48000 * 20, 48000 * 20 + 4799);
          },
          Expect::part },
        { "a loop was set", [this] { engine->setLoopPoints (5.0, 25.0, true); }, Expect::whole },
        { "the same again", [] {}, Expect::nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken before the change, as the picture the partial repaint is laid over.
        const auto before = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
        const auto repaints = s.getTimerRepaintCount();
        c.change();
        s.runTimerTick();

        if (c.expect == Expect::nothing)
        {
            EXPECT_EQ (s.getTimerRepaintCount(), repaints);
            continue;
        }

        ASSERT_EQ (s.getTimerRepaintCount(), repaints + 1);
        const auto area = s.getLastTimerRepaint();
        // For the partial cases it is enough that the area is smaller than the strip. Whether it
        // is large enough is settled by the pixel comparison below.
        EXPECT_EQ (area.getBounds() == s.getLocalBounds(), c.expect == Expect::whole)
            << area.getBounds().toString();

        // The strip is see-through: on screen what lies behind is drawn
        // first (nothing here).
        const auto after = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
        // Only the reported area is drawn again over the old picture. A pixel that changed outside
        // it would keep its old colour and count as a difference.
        EXPECT_EQ (differingPixels (repaintedPicture (before, s, area), after), 0);
    }
}

// The waveform comes from the tape's peaks, never from the tape itself. Where
// a column's level holds half a bin beyond its edges, it is drawn with the very
// pixels of the drawing that read the tape, kept here for reference: sixteen
// samples of each column, their highest magnitude as a bar about the middle.
TEST_F (TapeStripTest, TheWaveformDrawsThePixelsThatReadingTheTapeDrew)
{
    struct Case
    {
        const char* name;
        int width;
        double span, focus, tapeSeconds;
    };
    const Case cases[] = {
        { "the finest zoom at the cycle's start", 681, 2.0, 1.0, 29.5 },
        { "the finest zoom in the second cycle", 600, 2.0, 11.0, 59.5 },
        { "seven and a half seconds further in", 681, 7.5, 15.0, 29.9 },
        { "the whole cycle", 640, 30.0, 15.0, 12.0 },
        { "the whole second cycle", 681, 30.0, 15.0, 45.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The strip must go before createEngine() replaces the engine it was built on.
        strip.reset();
        createEngine();
        auto& s = makeStrip (2, c.width, true);
        const auto rate = engine->getSampleRate();
        const auto h = (float) s.getHeight();

        // A minute of stretches of one level each, the sign changing every sample.
        auto& tape = engine->getTapeTrack (1)->getTapeBuffer();
        const auto length = (juce::int64) tape.getNumSamples();
        auto* x = tape.getWritePointer (0);
        // The fixed seed gives the same tape on each run.
        juce::Random random (9);
        // 0.005 is below the drawing threshold of 0.01, and 1.25 is past full scale, so its bar
        // would be taller than the strip.
        const float levels[] = { 0.0f, 0.005f, 2.0f / 64.0f, 0.25f, 45.0f / 64.0f, 1.0f, 1.25f };

        // Stretches last from 2000 to 31999 samples. With the sign changing each time, all samples
        // of a stretch share one magnitude, so picking sixteen of them finds the same peak as
        // reading them all.
        for (int i = 0; i < (int) (60.0 * rate);)
        {
            const auto level = levels[random.nextInt ((int) std::size (levels))];
            const auto end = juce::jmin ((int) (60.0 * rate), i + 2000 + random.nextInt (30000));

            for (; i < end; ++i)
                x[i] = (i & 1) != 0 ? -level : level;
        }

        engine->getTapeTrack (1)->refreshPeaks(); // written here, with no block running
        engine->setWaveformTrack (1);
        engine->getTapeTrack (0)->setPositionSeconds (c.tapeSeconds);
        s.setViewRange (c.span, c.focus);

        const auto picture = [&s]
        {
            juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
            juce::Graphics g (image);
            s.paintEntireComponent (g, true);
            return image;
        };

        setParameter (*engine, "SHOW_WAVE", 1.0f);
        const auto drawn = picture();
        // The reference starts from the same strip without its waveform, so the bars added below
        // are the one thing that can differ.
        setParameter (*engine, "SHOW_WAVE", 0.0f);
        auto reference = picture();

        // The drawing that read the tape, over the strip without a waveform.
        const auto first = (juce::int64) (s.getViewStartSeconds() * rate)
                           + (juce::int64) (std::floor (c.tapeSeconds / 30.0) * 30.0 * rate);
        // Samples per column, usually not a whole number. 2 s over 600 px at 48 kHz give 160, but
        // over 681 px about 140.97. Both edges are rounded down in the same way, so a column ends
        // where the next one begins.
        const auto k = c.span * rate / c.width;
        const auto fromOf = [&] (int p) { return first + (juce::int64) (p * k); };
        const auto toOf = [&] (int p)
        { return juce::jmin (first + (juce::int64) ((p + 1) * k), length); };

        {
            juce::Graphics g (reference);
            g.setColour (juce::Colour (0xff00ffff).withAlpha (0.5f));

            for (int p = 0; p < c.width && fromOf (p) < length; ++p)
            {
                const auto from = fromOf (p), to = toOf (p);
                // At least 1, or a column with fewer than sixteen samples would leave the loop
                // below standing still. 160 samples give a step of 10.
                const auto stride = juce::jmax ((juce::int64) 1, (to - from) / 16);
                auto peak = 0.0f;

                for (auto i = from; i < to; i += stride)
                    peak = juce::jmax (peak, std::abs (x[i]));

                // The bar is centred: on a strip 80 px high, a peak of 0.25 gives a bar from y =
                // 30 to y = 50.
                if (peak > 0.01f)
                    g.fillRect (juce::Rectangle<float> ((float) p, h / 2.0f - peak * h / 2.0f, 1.0f,
                                                        peak * h));
            }
        }

        // The heads are drawn over the waveform, and under the reference's.
        const auto place = std::fmod (c.tapeSeconds, 30.0);
        // TIME is in milliseconds. The second head is drawn this much earlier on the strip than
        // the first, and columns within 4 px of either are left out.
        const auto gap = engine->parameters.getRawParameterValue ("TIME")->load() / 1000.0;
        const auto headX = [&] (double cycleTime)
        { return (cycleTime - s.getViewStartSeconds()) / c.span * c.width; };
        int compared = 0;

        for (int p = 0; p < c.width; ++p)
        {
            if (std::abs (p - headX (place)) < 4.0 || std::abs (p - headX (place - gap)) < 4.0)
                continue;

            // 2.0 is above the highest level used, so the first sample replaces it. A column with
            // no tape beneath it keeps 2.0 and 0.0 and is skipped as unequal.
            auto lowest = 2.0f, highest = 0.0f;

            // A peak bin can reach past the column's edges and bring in a neighbouring level,
            // which reading the tape by column wouldn't see. Widening the range by half a bin on
            // each side finds the columns where that could happen.
            for (auto i = juce::jmax ((juce::int64) 0, fromOf (p) - TapePeaks::binSamples / 2);
                 i < juce::jmin (length, toOf (p) + TapePeaks::binSamples / 2); ++i)
            {
                lowest = juce::jmin (lowest, std::abs (x[i]));
                highest = juce::jmax (highest, std::abs (x[i]));
            }

            if (lowest != highest)
                continue;

            ++compared;

            for (int y = 0; y < s.getHeight(); ++y)
                ASSERT_EQ (drawn.getPixelAt (p, y), reference.getPixelAt (p, y))
                    << "column " << p << ", row " << y << ", level " << highest;
        }

        // Keeps the test from passing because nearly all columns were skipped.
        EXPECT_GT (compared, c.width / 2);
    }
}
