/*
 * Exercises the console's channel strips against an engine, from paging, groups and menus to drag
 * and drop and the meter. The tests act through a strip's controls or its menu-choice methods and
 * then read the engine's parameters, lanes and tape tracks to see what arrived. Timer ticks and
 * audio blocks run only when a test asks for them, so meter steps can be counted exactly. Strip,
 * lane and tape indices count from 0, while parameter IDs and track names count from 1. Tests that
 * need audio set the input count before makeConsole, which prepares the engine with it.
 */
#include "ConsoleFixture.h"

#include "look/ModernLookAndFeel.h"
#include "look/SafeAlertWindow.h"

#include <functional>

using ChannelStrip = ConsoleFixture;

namespace
{
/** The modal question on screen, if any. */
juce::AlertWindow* currentQuestion()
{
    // Index 0 is the modal component in front. The cast gives null both when nothing is modal and
    // when the front one is no alert window, so callers assert on the result before using it.
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    return dynamic_cast<juce::AlertWindow*> (modal);
}
} // namespace

TEST_F (ChannelStrip, PagingRebindsIdsAttachmentsAndNames)
{
    auto& c = makeConsole (24);

    for (int n = 9; n <= 16; ++n)
        engine->setTrackName (n, "Name " + juce::String (n));

    // The argument is the 0-based index of the first track shown, so strip 0 now stands for track
    // 9.
    c.setTrackPage (8);

    auto& first = strip (0);
    EXPECT_EQ (first.volumeFader.getComponentID(), "VOL_9");
    EXPECT_EQ (first.trimKnob.getComponentID(), "TRIM_9");
    EXPECT_EQ (first.midFreqKnob.getComponentID(), "EQ_MID_FREQ_9");
    EXPECT_EQ (first.armButton.getComponentID(), "ARM_9");
    EXPECT_EQ (first.monitorButton.getComponentID(), "MON_9");
    EXPECT_EQ (first.preButton.getComponentID(), "EQ_PRE_9");

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (strip (i).nameLabel.getText(), "Name " + juce::String (9 + i));

    // The attachments moved with the IDs: track 9's fader drives VOL_9 only.
    const auto vol1 = value ("VOL_1");
    // The synchronous notification makes the attachment pass the value on before the next line
    // reads it.
    first.volumeFader.setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (engine->parameters.getRawParameterValue ("VOL_9")->load(), 0.25f, 1.0e-4f);
    // value() returns the normalised 0 to 1 value, unlike the raw value read above, so it is
    // compared only with another value() result.
    EXPECT_EQ (value ("VOL_1"), vol1);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (strip (i).isEnabled());
        EXPECT_EQ (strip (i).getAlpha(), 1.0f);
    }
}

TEST_F (ChannelStrip, StripsPastTheReelAreDisabledAndDimmed)
{
    auto& c = makeConsole (8);
    // The page starts at index 8 but the reel has only tracks 0 to 7, so all eight strips are left
    // without a track.
    c.setTrackPage (8);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FALSE (strip (i).isEnabled());
        EXPECT_NEAR (strip (i).getAlpha(), 0.3f, 0.01f); // kept as a byte
    }

    // Nothing to arm there, and nothing breaks.
    click (strip (0).armButton);
    EXPECT_EQ (strip (0).getMeterLevel(), 0.0f);
}

TEST_F (ChannelStrip, ValueTextsAreInstalledOnTheControls)
{
    makeConsole (8);
    auto& s = strip (0);
    // A gain of 0.001 is -60 dB, which is already shown as minus infinity. A gain of 2 is 20 *
    // log10 (2) = 6.02 dB, shown as +6.0.
    EXPECT_EQ (s.volumeFader.getTextFromValue (0.001), "-inf dB");
    EXPECT_EQ (s.trimKnob.getTextFromValue (2.0), "+6.0 dB");
    // Going back, -6 dB is 10 ^ (-6 / 20) = 0.501.
    EXPECT_NEAR (s.volumeFader.getValueFromText ("-6"), 0.501, 0.001);
    EXPECT_EQ (s.volumeFader.getValueFromText ("-inf"), 0.0);
    // A lower-case "l" is accepted and makes the value negative; a bare number, as in the aux pan
    // below, counts to the right.
    EXPECT_EQ (s.panKnob.getValueFromText ("l 25"), -0.25);
    EXPECT_EQ (s.midFreqKnob.getTextFromValue (800.0), "800 Hz");
    EXPECT_EQ (s.aux2Knob.getTextFromValue (0.5), "50 %");
    EXPECT_EQ (console->aux1Pan.getValueFromText ("40"), 0.4);
}

TEST_F (ChannelStrip, GroupsFollowOnlyWhatTheyLink)
{
    struct Case
    {
        const char* name;
        bool linkMuteSolo, linkPan, linkEqTrim;
        std::function<void (ConsoleFixture&, ChannelStripComponent&)> act;
        const char* checkedId; // on track 2, in the same group
        bool follows;
    };

    // setValue alone does not count as a hand on the knob, so the drag callbacks are called around
    // it. The case "a knob moved by no hand" leaves them out and expects the group to stay still.
    auto knobMove = [] (RightClickSlider& knob, double v)
    {
        knob.onDragStart();
        knob.setValue (v, juce::sendNotificationSync);
        knob.onDragEnd();
    };

    // Each case links only what it needs, or everything except what it needs, so a follower that
    // listens to the wrong link shows up. Aux 1 has no link of its own: it follows inside a group
    // even with all three links off.
    const Case cases[] = {
        { "mute without the mute link", false, true, true,
          [] (ConsoleFixture& f, ChannelStripComponent& s) { f.click (s.muteButton); }, "MUTE_2",
          false },
        { "mute with the mute link", true, false, false,
          [] (ConsoleFixture& f, ChannelStripComponent& s) { f.click (s.muteButton); }, "MUTE_2",
          true },
        { "solo with the link", true, false, false,
          [] (ConsoleFixture& f, ChannelStripComponent& s) { f.click (s.soloButton); }, "SOLO_2",
          true },
        { "pan under an EQ link", false, false, true,
          [&] (ConsoleFixture&, ChannelStripComponent& s) { knobMove (s.panKnob, 0.7); }, "PAN_2",
          false },
        { "pan under the pan link", false, true, false,
          [&] (ConsoleFixture&, ChannelStripComponent& s) { knobMove (s.panKnob, 0.7); }, "PAN_2",
          true },
        { "EQ under the EQ link", false, false, true,
          [&] (ConsoleFixture&, ChannelStripComponent& s) { knobMove (s.highKnob, 2.5); },
          "EQ_HIGH_2", true },
        { "aux 1 without any link", false, false, false,
          [&] (ConsoleFixture&, ChannelStripComponent& s) { knobMove (s.aux1Knob, 0.8); }, "AUX1_2",
          true },
        { "a knob moved by no hand", false, true, true,
          [] (ConsoleFixture&, ChannelStripComponent& s)
          { s.aux1Knob.setValue (0.8, juce::sendNotificationSync); },
          "AUX1_2", false },
        { "print EQ under the EQ link", false, false, true,
          [] (ConsoleFixture& f, ChannelStripComponent& s) { f.click (s.preButton); }, "EQ_PRE_2",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The console goes first because it works on the engine about to be replaced. A new engine
        // for each case puts the parameters back to their defaults, so no case sees the moves of
        // the one before.
        console.reset();
        createEngine();
        makeConsole (4);
        auto& lanes = engine->getLanes();
        const auto group = engine->createGroup ("Drums");
        lanes.groupLinkMuteSolo[(size_t) group] = c.linkMuteSolo;
        lanes.groupLinkPan[(size_t) group] = c.linkPan;
        lanes.groupLinkEqTrim[(size_t) group] = c.linkEqTrim;
        lanes.laneGroup[0] = group;
        lanes.laneGroup[1] = group;

        const auto before = value (c.checkedId);
        // Cutting after the last underscore keeps IDs that contain more than one intact:
        // "EQ_HIGH_2" becomes "EQ_HIGH_3".
        const auto outsider =
            value (juce::String (c.checkedId).upToLastOccurrenceOf ("_", true, false) + "3");
        c.act (*this, strip (0));

        const auto own = juce::String (c.checkedId).upToLastOccurrenceOf ("_", true, false) + "1";
        // Without this check a click that did nothing would pass the cases that expect no
        // following. The reference is track 2's earlier value, which serves for track 1 as long as
        // both start equal.
        EXPECT_NE (value (own), before) << "the strip's own control moved";
        EXPECT_EQ (value (c.checkedId) == value (own), c.follows);
        EXPECT_EQ (value (c.checkedId) != before, c.follows);
        EXPECT_EQ (value (juce::String (c.checkedId).upToLastOccurrenceOf ("_", true, false) + "3"),
                   outsider)
            << "track 3 is in no group";
    }
}

TEST_F (ChannelStrip, AltOnArmArmsEveryTrackOnEveryPage)
{
    makeConsole (24);

    for (int i = 0; i < 24; ++i)
        engine->getTapeTrack (i)->setArmed (false);

    // The button takes its state from the track on a timer tick. Without the tick it could still
    // show armed, and the click would then turn it the wrong way.
    strip (2).runTimerTick(); // the button follows the track
    ASSERT_FALSE (strip (2).armButton.getToggleState());
    click (strip (2).armButton, juce::ModifierKeys::altModifier);

    // The page shows eight strips, so tracks 9 to 24 can only have been armed through the engine.
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE (engine->getTapeTrack (i)->isArmed()) << i;

    // Without Alt the click toggles just its own track, and the neighbour stays armed.
    click (strip (2).armButton);
    EXPECT_FALSE (engine->getTapeTrack (2)->isArmed());
    EXPECT_TRUE (engine->getTapeTrack (3)->isArmed());
}

TEST_F (ChannelStrip, CtrlOnAMuteMutesEveryOtherTrack)
{
    makeConsole (12);
    click (strip (0).muteButton, juce::ModifierKeys::ctrlModifier);

    // The count starts at 1, so the clicked track's own mute must be on as well, and it runs past
    // the page to tracks 9 to 12.
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ (value ("MUTE_" + juce::String (n)), 1.0f) << n;
}

TEST_F (ChannelStrip, FaderTouchFollowsTheHandUnlessCtrlIsHeld)
{
    makeConsole (8);
    auto& touched = engine->getLanes().laneTouched[3];
    auto& fader = strip (3).volumeFader;

    // The drag callbacks read the global modifier state, so it is set directly here. It outlives
    // the call and has to be cleared before the plain drag below.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::ctrlModifier;
    fader.onDragStart();
    EXPECT_FALSE (touched.load());
    fader.onDragEnd();

    juce::ModifierKeys::currentModifiers = {};
    fader.onDragStart();
    EXPECT_TRUE (touched.load());
    fader.onDragEnd();
    EXPECT_FALSE (touched.load());
}

TEST_F (ChannelStrip, AutomationMenuSetsTheGroupAndDismissalChangesNothing)
{
    makeConsole (8);
    const auto group = engine->createGroup ({});
    engine->getLanes().laneGroup[0] = group;
    engine->getLanes().laneGroup[5] = group;
    engine->setAutomationMode (0, BrevoxaAudioProcessor::automationTouch);

    auto& s = strip (0);
    // A popup menu reports 0 when it is dismissed, so 0 must leave the mode alone.
    s.applyAutomationChoice (0);
    EXPECT_EQ (engine->getAutomationMode (0), BrevoxaAudioProcessor::automationTouch);

    // Lane 5 shares the group and changes too; lane 1 is in no group and stays off.
    s.applyAutomationChoice (4);
    EXPECT_EQ (engine->getAutomationMode (0), BrevoxaAudioProcessor::automationLatch);
    EXPECT_EQ (engine->getAutomationMode (5), BrevoxaAudioProcessor::automationLatch);
    EXPECT_EQ (engine->getAutomationMode (1), BrevoxaAudioProcessor::automationOff);
    EXPECT_EQ (s.autoButton.getButtonText(), "LTCH");
    EXPECT_TRUE (s.autoButton.getToggleState());

    // The menu ticks the lane's mode.
    auto menu = ChannelStripComponent::makeAutomationMenu (3);
    // Mode 3 ticks item 4: the item ID is one above the mode, which keeps 0 free for a dismissed
    // menu.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        EXPECT_EQ (it.getItem().isTicked, it.getItem().itemID == 4) << it.getItem().text;
}

TEST_F (ChannelStrip, RoutingChoicesMarkTheReelChangedAndShowOnTheButton)
{
    struct Case
    {
        const char* name;
        int result;
        const char* text;
        juce::uint32 colour;
    };

    // The 1000 and 1003 choices concern outputs, so the button keeps its input text and only turns
    // orange. The other two change the text and leave the colour white.
    for (const auto& c : { Case{ "main mix off", 1000, "IN 1", 0xffffa500 },
                           Case{ "aux 1 right in", 301, "AX1 R", 0xffffffff },
                           Case{ "disconnected", 999, "OFF", 0xffffffff },
                           Case{ "extra output", 1003, "IN 1", 0xffffa500 } })
    {
        SCOPED_TRACE (c.name);
        // The unsaved flag stays set once a choice is made, so each case needs a new engine to
        // start from a clean reel.
        console.reset();
        createEngine();
        makeConsole (8);
        auto& s = strip (0);
        ASSERT_FALSE (engine->hasUnsavedChanges());
        ASSERT_EQ (s.ioButton.getButtonText(), "IN 1");

        s.applyRoutingChoice (c.result, 0, 1);
        EXPECT_TRUE (engine->hasUnsavedChanges());
        EXPECT_EQ (s.ioButton.getButtonText(), c.text);
        EXPECT_EQ (s.ioButton.findColour (juce::TextButton::textColourOffId),
                   juce::Colour (c.colour));
    }

    // A dismissed menu changes nothing.
    console.reset();
    createEngine();
    makeConsole (8);
    strip (0).applyRoutingChoice (0, 0, 1);
    EXPECT_FALSE (engine->hasUnsavedChanges());
    EXPECT_EQ (engine->getConsole().outputMap[0].load(), 3);
}

TEST_F (ChannelStrip, NameLabelStoresTheNameAndMarksTheReelChanged)
{
    makeConsole (8);
    auto& label = strip (3).nameLabel;
    // The synchronous notification runs the label's change handler at once, as a finished edit
    // would. Strip 3 stores its text under track number 4.
    label.setText ("Vox", juce::sendNotificationSync);
    EXPECT_EQ (engine->getTrackName (4), "Vox");
    EXPECT_TRUE (engine->hasUnsavedChanges());
}

TEST_F (ChannelStrip, TabMovesNameEditingWithoutWrapping)
{
    makeConsole (8);
    auto& last = strip (7);
    // False moves forwards and true backwards. Forwards from the last strip and backwards from the
    // first both have no neighbour, so no editor may open.
    last.focusNeighbourName (false);
    runMessageLoop (20);
    EXPECT_FALSE (strip (0).nameLabel.isBeingEdited());

    strip (0).focusNeighbourName (true);
    runMessageLoop (20);

    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (strip (i).nameLabel.isBeingEdited()) << i;

    // A move in the middle opens the next strip's editor.
    strip (3).focusNeighbourName (false);
    runMessageLoop (20);
    EXPECT_TRUE (strip (4).nameLabel.isBeingEdited());
    // Closes the editor and discards its contents, so the open edit does not reach the teardown.
    strip (4).nameLabel.hideEditor (true);
}

TEST_F (ChannelStrip, ContextMenuOffersEnabledGroupsAndStoresTheChoice)
{
    makeConsole (8);
    // Clears the groups first, so that the one created next is the only one the menu can offer by
    // name.
    engine->resetGroups();
    const auto drums = engine->createGroup ("Drums");

    auto& s = strip (1);
    const auto menu = s.makeContextMenu();
    juce::StringArray texts;
    juce::Array<int> ids;

    // The second argument makes the iterator go into submenus as well; otherwise their items would
    // be missing from both lists.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        texts.add (it.getItem().text);
        ids.add (it.getItem().itemID);
    }

    EXPECT_TRUE (texts.contains ("Track 2"));
    EXPECT_TRUE (texts.contains ("Drums (Red)"));
    EXPECT_TRUE (texts.contains ("Erase Track (Clear Audio)"));
    EXPECT_TRUE (texts.contains ("Toggle Masking Tape (Scribble Strip)"));
    EXPECT_TRUE (ids.contains (100));
    // A group's item ID is 100 plus the group number, and applyContextChoice takes the same number
    // back.
    EXPECT_TRUE (ids.contains (100 + drums));
    EXPECT_FALSE (ids.contains (100 + drums + 1)); // not enabled, not offered

    s.applyContextChoice (100 + drums);
    EXPECT_EQ (engine->getLanes().laneGroup[1].load(), drums);
    EXPECT_TRUE (engine->hasUnsavedChanges());
}

TEST_F (ChannelStrip, EraseActsOnTheTrackTakenWhenTheMenuOpened)
{
    auto& c = makeConsole (16, true);

    // Index 4 is the track to erase and 5 its neighbour. Index 12 is what the same strip shows
    // once the page has moved: 8 + 4.
    for (int t : { 4, 5, 12 })
    {
        auto& tape = engine->getTapeTrack (t)->getTapeBuffer();
        tape.clear();
        for (int i = 0; i < 1000; ++i)
            tape.setSample (0, i, 0.5f);
        // Writing samples straight into the buffer does not go through a recording, so the extent
        // is set by hand. Clearing the dirty flag lets the checks below tell which tracks the
        // erase touched.
        engine->getTapeTrack (t)->setRecordedExtent (1000);
        engine->getTapeTrack (t)->setDirty (false);
    }

    strip (4).applyContextChoice (1); // "Erase Track (Clear Audio)" of track 5
    auto* question = currentQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Erase Track 5?");

    c.setTrackPage (8); // the strip now shows track 13
    // Blocks run while the question is still open, so the erase has to work on an engine that has
    // been processing in the meantime.
    runLevels ({}, 4 * shape.blockSize);
    // 1 is the confirming answer. The modal callback arrives through the message loop, so the
    // erase has happened only after the wait below.
    question->exitModalState (1);
    runMessageLoop (50);

    auto* erased = engine->getTapeTrack (4);
    EXPECT_EQ (erased->getTapeBuffer().getMagnitude (0, 0, erased->getTapeBuffer().getNumSamples()),
               0.0f);
    EXPECT_EQ (erased->getRecordedExtent(), 0);
    EXPECT_TRUE (erased->isDirty());
    // The erase must leave processing running; a suspended processor would put out no sound.
    EXPECT_FALSE (engine->isSuspended());

    // Track 13 would lose its audio here if the strip looked up its track when the answer came
    // instead of when the question was asked.
    for (int t : { 5, 12 })
    {
        EXPECT_EQ (engine->getTapeTrack (t)->getTapeBuffer().getSample (0, 10), 0.5f) << t;
        EXPECT_FALSE (engine->getTapeTrack (t)->isDirty()) << t;
    }
}

TEST_F (ChannelStrip, CancelledEraseLeavesTheAudio)
{
    makeConsole (4, true);
    engine->getTapeTrack (1)->getTapeBuffer().setSample (0, 5, 0.25f);
    strip (1).applyContextChoice (1);
    auto* question = currentQuestion();
    ASSERT_NE (question, nullptr);
    // 0 is the cancelling answer.
    question->exitModalState (0);
    runMessageLoop (50);
    EXPECT_EQ (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 5), 0.25f);
}

TEST_F (ChannelStrip, DroppingAStripOnAnotherSwapsTheTracks)
{
    makeConsole (8, true);
    engine->setTrackName (2, "Kick");
    engine->setTrackName (5, "Snare");
    setParameter (*engine, "VOL_2", 0.5f);
    setParameter (*engine, "VOL_5", 1.5f);
    engine->getTapeTrack (1)->getTapeBuffer().setSample (0, 100, 0.75f);

    auto& from = strip (1);
    auto& to = strip (4);
    // No mouse drag takes place, so the source strip gets the property that names its track, index
    // 1, by hand.
    from.getProperties().set (ChannelStripComponent::dragTrackProperty, 1);
    const juce::DragAndDropTarget::SourceDetails details (ChannelStripComponent::dragDescription,
                                                          &from, {});
    ASSERT_TRUE (to.isInterestedInDragSource (details));
    to.itemDragEnter (details);
    EXPECT_TRUE (to.isDragHovering());
    // JUCE may send no itemDragExit after a drop, so the drop itself has to clear the hover state.
    to.itemDropped (details);
    EXPECT_FALSE (to.isDragHovering());

    // The swap moves the audio, the names and the volumes together. Track 2 had 0.5 and track 5
    // had 1.5, and the faders must show the exchanged values without a page change.
    EXPECT_EQ (engine->getTapeTrack (4)->getTapeBuffer().getSample (0, 100), 0.75f);
    EXPECT_EQ (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 100), 0.0f);
    EXPECT_EQ (from.nameLabel.getText(), "Snare");
    EXPECT_EQ (to.nameLabel.getText(), "Kick");
    EXPECT_NEAR (engine->parameters.getRawParameterValue ("VOL_5")->load(), 0.5f, 1.0e-4f);
    EXPECT_NEAR (to.volumeFader.getValue(), 0.5, 1.0e-4);
    EXPECT_NEAR (from.volumeFader.getValue(), 1.5, 1.0e-4);
}

TEST_F (ChannelStrip, MeterRisesAtOnceAndFallsByFifteenPercent)
{
    shape.inputs = 8;
    makeConsole (8, true);
    auto& s = strip (1);

    // The first entry belongs to input channel 0, so track 2 gets 0.25 and track 1 gets silence.
    runLevels ({ 0.0f, 0.25f }, 16 * shape.blockSize); // past the fade-in
    s.runTimerTick();
    const auto level = s.getMeterLevel();
    EXPECT_NEAR (level, engine->getTrackMeterLevel (1), 1.0e-6f);
    EXPECT_GT (level, 0.4f); // the drive doubles the input

    // The meter falls by 15 % a tick while the engine's own falls more slowly.
    runLevels ({}, 8 * shape.blockSize);
    s.runTimerTick();
    // From about 0.5, one tick gives 0.5 * 0.85 = 0.425, even though the input is already silent.
    EXPECT_NEAR (s.getMeterLevel(), level * 0.85f, 1.0e-6f);
}

TEST_F (ChannelStrip, DrawsItsMeterInBothLooks)
{
    shape.inputs = 8;
    makeConsole (8, true);
    // The drive doubles the input, so 0.65 gives a level of 1.3, above full scale.
    runLevels ({ 0.65f, 0.0f }, 16 * shape.blockSize); // track 1 meters 1.3

    auto& s = strip (0);
    s.runTimerTick();
    ASSERT_GT (s.getMeterLevel(), 1.2f);

    {
        ModernLookAndFeel flat;
        flat.setDarkMode (true);
        juce::LookAndFeel::setDefaultLookAndFeel (&flat);
        // The strip keeps its size, so a change of look triggers no layout by itself; it is asked
        // for directly.
        s.resized();
        const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
        // A full red bar from the top of the box to its bottom.
        EXPECT_EQ (image.getPixelAt (s.getWidth() / 2, 6), juce::Colour (0xffe74c3c));
        EXPECT_EQ (image.getPixelAt (s.getWidth() / 2, 46), juce::Colour (0xffe74c3c));
        // The look lives only in this block. The default must let go of it before it is destroyed,
        // or later drawing would use a dead object.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    s.resized();
    const auto image = s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f);
    // The vintage peak lamp is lit.
    EXPECT_EQ (image.getPixelAt (s.getWidth() - 14 + 1, 11).getRed(), 0xff);

    // At rest the needle lies at the left end of the scale.
    strip (1).runTimerTick();
    const auto rest = strip (1).createComponentSnapshot (strip (1).getLocalBounds(), true, 1.0f);
    const auto cx = strip (1).getWidth() / 2;
    // The needle turns about a point at y = 74, is 40 long and rests at -0.6 radians. Its tip is
    // therefore 40 * sin (0.6) = 22.6 left of the centre, at y = 74 - 33.01, cut to 40.
    const auto tipX = (int) (cx + 40.0f * std::sin (-0.6f));
    const auto tipY = (int) (74.0f - 40.0f * std::cos (-0.6f));
    EXPECT_GT (rest.getPixelAt (tipX, tipY).getRed(), 0x80);
}

TEST_F (ChannelStrip, GroupDotsUseTheirOwnColours)
{
    EXPECT_EQ (ChannelStripComponent::groupColour (2), juce::Colour (0xff00ffff));
    EXPECT_EQ (ChannelStripComponent::groupColour (6), juce::Colour (0xff48ffff));
    EXPECT_EQ (ChannelStripComponent::groupColour (13), juce::Colours::white);
}

TEST_F (ChannelStrip, ContextMenuOpensOnARightClickOrASecondQuickPressOnTheMeter)
{
    makeConsole (8);
    auto& s = strip (2);
    juce::uint32 now = 0;
    // The strip measures the gap between presses with this clock, so a case sets the exact
    // millisecond and no test has to wait.
    s.setClock ([&] { return now; });

    struct Press
    {
        const char* name;
        juce::uint32 at;
        int y;
        bool right, opens;
    };

    // The second press comes 399 ms after the first and opens the menu, which also ends the pair:
    // the third, only 51 ms later, counts as a new first press. The fourth comes exactly 400 ms
    // after that one and is too late, so the limit itself is excluded.
    const Press presses[] = {
        { "a first left press", 1000, 20, false, false },
        { "a second one 399 ms later", 1399, 20, false, true },
        { "a third one right after", 1450, 20, false, false },
        { "a press 400 ms later", 1850, 20, false, false },
        { "a right click", 5000, 20, true, true },
        { "a right click below the meter", 9000, 60, true, false },
    };

    for (const auto& p : presses)
    {
        SCOPED_TRACE (p.name);
        now = p.at;
        const auto mods = p.right ? juce::ModifierKeys::rightButtonModifier
                                  : juce::ModifierKeys::leftButtonModifier;
        const auto when = juce::Time::getCurrentTime();
        const juce::Point<float> at (20.0f, (float) p.y);
        // The event always reports a single click, so the strip can't lean on the framework's own
        // click count.
        s.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                       0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &s, &s, when, at, when, 1,
                                       false));
        // Returns true if a menu was open and closes it, so this one call is both the check and
        // the clean-up for the next press.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), p.opens);
        runMessageLoop (10);
    }
}

TEST_F (ChannelStrip, LowCpuMeterWorksOnEveryFourthTickAndRepaintsOnlyNewTexts)
{
    shape.inputs = 8;
    makeConsole (8, true);
    setParameter (*engine, "LIGHT_GUI", 1.0f);
    auto& s = strip (0);
    runLevels ({ 0.25f }, 16 * shape.blockSize);

    const auto start = s.getTimerRepaintCount();
    for (int i = 0; i < 3; ++i)
        s.runTimerTick();
    // The first three ticks are skipped, so the meter has not yet seen the signal.
    EXPECT_EQ (s.getMeterLevel(), 0.0f);

    s.runTimerTick();
    // An input of 0.25 doubled is 0.5, and 20 * log10 (0.5) = -6.02, shown as -6.0.
    EXPECT_EQ (s.getProperties()["lastDb"].toString(), "-6.0");
    EXPECT_EQ (s.getTimerRepaintCount(), start + 1);

    // Eight ticks hold two that do the work; both find the same text and draw nothing.
    for (int i = 0; i < 8; ++i)
        s.runTimerTick(); // the same text: nothing to repaint
    EXPECT_EQ (s.getTimerRepaintCount(), start + 1);
}

TEST_F (ChannelStrip, MeterRepaintsOnlyVisibleStepsAndIsDrawnAtRest)
{
    shape.inputs = 8;
    makeConsole (8, true);
    auto& s = strip (1);

    runLevels ({ 0.0f, 0.25f }, 16 * shape.blockSize);
    s.runTimerTick();
    ASSERT_GT (s.getMeterLevel(), 0.4f);

    // The input goes; the meter falls by 15 % a tick down to rest.
    runLevels ({}, 64 * shape.blockSize);
    const auto start = s.getTimerRepaintCount();
    int ticks = 0, quietTicks = 0, longestQuiet = 0;

    // Multiplying by 0.85 alone would take very long to reach 0, so the strip has to end the fall
    // itself. The limit of 200 keeps the loop from hanging if it doesn't.
    while (s.getMeterLevel() > 0.0f && ticks < 200)
    {
        const auto before = s.getTimerRepaintCount();
        s.runTimerTick();
        ++ticks;
        // Counts ticks in a row without a repaint and starts again at each one that draws.
        quietTicks = s.getTimerRepaintCount() == before ? quietTicks + 1 : 0;
        longestQuiet = juce::jmax (longestQuiet, quietTicks);
    }

    // The editor slows its ticks after half a second (12 ticks) of nothing
    // drawn: a fall whose last steps are invisible must not creep on past that.
    EXPECT_LT (longestQuiet, 12) << "the fall ends while the ticks run at full rate";

    EXPECT_EQ (s.getMeterLevel(), 0.0f);
    // The drawn level can lag behind the actual one while steps are too small to see, so it is
    // checked separately: the last step to 0 must be drawn.
    EXPECT_EQ (s.getShownMeterLevel(), 0.0f) << "the needle is drawn at rest";
    EXPECT_GT (s.getTimerRepaintCount() - start, 10) << "the fall is drawn";
    EXPECT_LT (s.getTimerRepaintCount() - start, ticks) << "sub-pixel steps are not";

    const auto atRest = s.getTimerRepaintCount();
    for (int i = 0; i < 10; ++i)
        s.runTimerTick();
    EXPECT_EQ (s.getTimerRepaintCount(), atRest);
}
