/*
 * Checks what the user's entries in the editor do to the engine and to the editor's own controls,
 * from a time typed into the counter to the punch button. Values are set with synchronous
 * notification and their result is read straight back, while clicks, menus and closing windows
 * need the message loop to run first. Two tests destroy the editor early, one with a caption timer
 * still running and one with a window still open.
 */
#include "EditorFixture.h"

#include "editor/PunchWindow.h"

TEST_F (EditorTest, CounterEntryLocatesEveryTrackFromTheZeroPoint)
{
    auto& e = makeEditor (2, true);
    auto* one = engine->getTapeTrack (0);
    auto* two = engine->getTapeTrack (1);
    const auto tapeSeconds = one->getTapeBuffer().getNumSamples() / engine->getSampleRate();
    engine->setZeroOffset (10.0);

    struct Case
    {
        const char* text;
        double seconds;
    };

    // Each time counts from the zero point at 10 s: 90 gives 90 + 10 = 100, and 04:20 gives 260 +
    // 10 = 270. -0:30 would be -20 and stops at 0; 99:00 would be 5950 and stops at the end of the
    // tape. The empty text moves nothing, so it must come after 99:00 to find the tape still at
    // its end.
    for (const auto& c : { Case{ "-0:30", 0.0 }, Case{ "90", 100.0 }, Case{ "04:20", 270.0 },
                           Case{ "99:00", tapeSeconds }, Case{ "", tapeSeconds } })
    {
        SCOPED_TRACE (c.text);
        e.counterLabel.setText (c.text, juce::sendNotificationSync);
        EXPECT_NEAR (one->getPositionSeconds(), c.seconds, 1e-9);
        EXPECT_NEAR (two->getPositionSeconds(), c.seconds, 1e-9);
        EXPECT_FALSE (engine->isSuspended());
    }

    // The status timer's reading is no entry.
    one->setPositionSeconds (50.0);
    e.runStatusTick();
    EXPECT_EQ (e.counterLabel.getText(), "00:40");
    EXPECT_DOUBLE_EQ (one->getPositionSeconds(), 50.0);
}

TEST_F (EditorTest, MomentaryWindingLastsWhileTheButtonIsHeld)
{
    auto& e = makeEditor (1, true);
    constexpr auto ff = BrevoxaAudioProcessor::fastForwarding;

    // Without momentary transport a click starts the wind and leaves it running.
    click (e.ffButton);
    EXPECT_EQ (engine->getTransportState(), ff);
    e.ffButton.setState (juce::Button::buttonNormal);
    EXPECT_EQ (engine->getTransportState(), ff);
    click (e.stopButton);

    // From here a wind lasts from button down until the button leaves that state. The click on
    // STOP above gives it a stopped machine to start from.
    setParameter (*engine, "MOMENTARY_TRANSPORT", 1.0f);
    e.ffButton.setState (juce::Button::buttonDown);
    EXPECT_EQ (engine->getTransportState(), ff);
    e.ffButton.setState (juce::Button::buttonOver);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);

    // A wind from the keyboard stops when the mouse passes over the button.
    engine->setTransportState (ff);
    // The button is still in the over state from the release above, and setting the same state
    // again reports no change, so it goes to normal first.
    e.ffButton.setState (juce::Button::buttonNormal);
    e.ffButton.setState (juce::Button::buttonOver);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);

    // The other direction is left alone, and a click does nothing of its own.
    engine->setTransportState (BrevoxaAudioProcessor::rewinding);
    e.ffButton.setState (juce::Button::buttonNormal);
    e.windButtonClicked (ff);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::rewinding);
}

TEST_F (EditorTest, FormatZoomAndFaderTextsUseTheValueFunctions)
{
    auto& e = makeEditor();
    auto* format = engine->parameters.getParameter ("FORMAT");
    // 1.0 is the last of four formats in normalised form, so the click wraps to 0 and the next one
    // goes a single step on, to 1/3.
    format->setValueNotifyingHost (1.0f);
    click (e.formatButton);
    EXPECT_FLOAT_EQ (format->getValue(), 0.0f);
    click (e.formatButton);
    EXPECT_NEAR (format->getValue(), 1.0f / 3.0f, 1e-6);

    // The span runs in a straight line from 30 s at 0 to 2 s at 1, so 0.5 gives 30 - 14 = 16.
    e.zoomKnob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (e.getTapeStrip().getViewSpanSeconds(), 2.0);
    e.zoomKnob.setValue (0.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (e.getTapeStrip().getViewSpanSeconds(), 16.0);

    auto& fader = e.getMasterFader();
    EXPECT_EQ (fader.getTextFromValue (1.0), "0.0 dB");
    EXPECT_EQ (fader.getTextFromValue (0.0), "-inf dB");
    EXPECT_DOUBLE_EQ (fader.getValueFromText ("-inf"), 0.0);

    EXPECT_EQ (e.varispeedKnob.getTextFromValue (1.0), "100.0%");
    EXPECT_NEAR (e.varispeedKnob.getValueFromText ("3.5x"), 3.5, 1e-6);
    EXPECT_NEAR (e.varispeedKnob.getValueFromText ("150"), 1.5, 1e-6);
    EXPECT_FALSE (e.isMusicalVarispeedSnap());
}

TEST_F (EditorTest, BrushMenuChoosesTheStripsBrushAndADismissKeepsTheTool)
{
    auto& e = makeEditor();

    const auto menuTexts = [&e]
    {
        juce::StringArray texts;
        const auto menu = e.buildBrushMenu();
        // A ticked entry gets a star. The heading is an item too, and with the cursor in hand
        // nothing is ticked.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text + (it.getItem().isTicked ? "*" : ""));
        return texts;
    };

    EXPECT_EQ (menuTexts(), juce::StringArray ({ "Select Tape Brush", "Dropout", "Crinkle",
                                                 "Drag (Tension)", "Flutter", "Splice (Razor)" }));

    const auto dismissMenu = []
    {
        // The menu's result arrives as a message after the dismissal, so the loop runs before the
        // tools are checked.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (50);
    };

    // From the cursor, a dismissed menu goes back to the cursor.
    e.showBrushMenu();
    EXPECT_TRUE (e.brushToolButton.getToggleState());
    EXPECT_FALSE (e.cursorToolButton.getToggleState());
    dismissMenu();
    EXPECT_TRUE (e.cursorToolButton.getToggleState());
    EXPECT_FALSE (e.brushToolButton.getToggleState());

    // Flutter is the fourth brush listed but has number 3, so a brush's number is not its place
    // counted from one; 0 stands for the cursor.
    e.brushMenuChosen (3);
    EXPECT_EQ (e.getTapeStrip().getBrush(), 3);
    EXPECT_EQ (e.brushToolButton.getButtonText(), "Brush: Flutter");
    EXPECT_TRUE (menuTexts().contains ("Flutter*"));

    // With Flutter in hand a dismissed menu keeps it.
    e.showBrushMenu();
    dismissMenu();
    EXPECT_EQ (e.getTapeStrip().getBrush(), 3);
    EXPECT_TRUE (e.brushToolButton.getToggleState());
    EXPECT_FALSE (e.cursorToolButton.getToggleState());

    e.brushMenuChosen (9); // no such brush
    EXPECT_EQ (e.getTapeStrip().getBrush(), 3);

    click (e.cursorToolButton);
    EXPECT_EQ (e.getTapeStrip().getBrush(), 0);
    EXPECT_TRUE (e.cursorToolButton.getToggleState());
    EXPECT_FALSE (e.brushToolButton.getToggleState());
}

TEST_F (EditorTest, UndoShowsUndidForASecondAndOutlivesNoEditor)
{
    auto& e = makeEditor();
    e.acknowledgeUndo();
    EXPECT_EQ (e.undoButton.getButtonText(), "UNDID");
    runMessageLoop (1200);
    EXPECT_EQ (e.undoButton.getButtonText(), "UNDO");

    // The caption's timer finds the editor gone.
    e.acknowledgeUndo();
    editor.reset();
    runMessageLoop (1200);
}

TEST_F (EditorTest, PunchButtonOpensAndClosesThePunchWindow)
{
    auto& e = makeEditor();
    auto value = [this] (const char* id)
    { return engine->parameters.getRawParameterValue (id)->load(); };

    click (e.punchButton);
    EXPECT_EQ (value ("AUTO_PUNCH"), 1.0f);
    // A SafePointer turns null when its component is deleted, so the test can watch the window's
    // end without touching a dead one.
    juce::Component::SafePointer<juce::Component> window (e.getPunchWindow());
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (dynamic_cast<PunchWindow*> (window.getComponent())->getName(),
               "Auto-Punch Settings");

    click (e.punchButton);
    EXPECT_EQ (value ("AUTO_PUNCH"), 0.0f);
    EXPECT_EQ (value ("PUNCH_IN"), 0.0f);
    EXPECT_EQ (e.getPunchWindow(), nullptr);
    // The editor forgets the window at once; the component itself may go in a later message.
    runMessageLoop (50);
    EXPECT_EQ (window.getComponent(), nullptr);

    // Manual punching stays manual; the window goes with the editor.
    // (Called directly: the status timer lights PUNCH for manual punching too.)
    setParameter (*engine, "PUNCH_IN", 1.0f);
    // The handler is called without a click, so the button's lit state is set by hand first. With
    // PUNCH_IN already on, it opens the window but must not turn AUTO_PUNCH on.
    e.punchButton.setToggleState (true, juce::dontSendNotification);
    e.punchButtonClicked();
    EXPECT_EQ (value ("AUTO_PUNCH"), 0.0f);
    window = e.getPunchWindow();
    ASSERT_NE (window.getComponent(), nullptr);
    editor.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
}
