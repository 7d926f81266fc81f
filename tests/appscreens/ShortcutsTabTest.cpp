/*
 * Drives the shortcuts page as a user would, on an actual editor and engine, and checks what a key
 * capture leaves behind. The fixture builds engine, editor and page in that order, because each is
 * constructed from the one before, and takes them down in reverse. A click is delivered as a
 * message, so the tests run the message loop before they look at a result. A key press goes
 * straight to the editor, which holds the pending capture; its effect is then read from the
 * button, the editor and the XML file.
 */
#include "appscreens/ShortcutsTab.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "support/EngineFixture.h"

class ShortcutsTabTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        editor = std::make_unique<BrevoxaAudioProcessorEditor> (*engine);
        tab = std::make_unique<ShortcutsTab> (*editor);
        tab->setSize (500, 700);
    }

    void TearDown() override
    {
        tab.reset();
        editor.reset();
        EngineFixture::TearDown();
    }

    // Relies on the buttons having the same order as actionNames(). The name must match exactly:
    // an unknown one gives index -1 and there is no button to return.
    juce::TextButton& keyButton (const juce::String& action)
    {
        return *tab->keyButtons[ShortcutTable::actionNames().indexOf (action)];
    }

    // A file that can't be read gives an empty string, so a check that some text is absent means
    // more next to one that finds text present.
    juce::String fileText() const
    {
        return folders.appData.getChildFile ("shortcuts.xml").loadFileAsString();
    }

    static juce::Colour colourOf (juce::TextButton& button)
    {
        return button.findColour (juce::TextButton::buttonColourId);
    }

    std::unique_ptr<BrevoxaAudioProcessorEditor> editor;
    std::unique_ptr<ShortcutsTab> tab;
};

TEST_F (ShortcutsTabTest, ListsTheSeventeenActionsWithTheirKeys)
{
    EXPECT_EQ (tab->instruction.getText(), "Click a button, then press a key to bind.");
    EXPECT_EQ (tab->instruction.getBounds(), juce::Rectangle<int> (0, 10, 500, 20));
    EXPECT_EQ (tab->resetButton.getBounds(), juce::Rectangle<int> (190, 660, 120, 25));
    ASSERT_EQ (tab->rowLabels.size(), 17);
    ASSERT_EQ (tab->keyButtons.size(), 17);
    EXPECT_EQ (tab->rowLabels[0]->getText(), "Play / Stop");
    EXPECT_EQ (tab->rowLabels[16]->getText(), "Toggle Full Screen");
    EXPECT_EQ (tab->rowLabels[8]->getText(), "Load Auto-Save (Slot 1)");

    for (int i = 0; i < 17; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (tab->rowLabels[i]->getBounds(), juce::Rectangle<int> (30, 35 + 28 * i, 170, 24));
        EXPECT_EQ (tab->keyButtons[i]->getBounds(),
                   juce::Rectangle<int> (210, 35 + 28 * i, 100, 24));
        EXPECT_EQ (colourOf (*tab->keyButtons[i]), juce::Colour (0xff222222));
    }

    EXPECT_EQ (keyButton ("Play / Stop").getButtonText(),
               juce::KeyPress (juce::KeyPress::spaceKey).getTextDescription());
    EXPECT_EQ (keyButton ("Record Arm").getButtonText(), "R");
    EXPECT_EQ (keyButton ("Toggle Full Screen").getButtonText(), "F11");

    // Three of the 17 actions have a default key, which leaves 14 showing "None".
    auto unbound = 0;
    for (auto* button : tab->keyButtons)
        unbound += button->getButtonText() == "None" ? 1 : 0;
    EXPECT_EQ (unbound, 14);
}

TEST_F (ShortcutsTabTest, ACaptureShowsRedUntilTheEditorHasTheKey)
{
    auto& rtz = keyButton ("RTZ");
    auto& rewind = keyButton ("Rewind");
    rtz.triggerClick();
    runMessageLoop (20);
    EXPECT_EQ (rtz.getButtonText(), "Press Key...");
    EXPECT_EQ (colourOf (rtz), juce::Colour (0xffff0000));
    EXPECT_EQ (editor->getPendingCaptureAction(), "RTZ");

    // A second button takes the capture over; the first stays waiting.
    rewind.triggerClick();
    runMessageLoop (20);
    // Escape does not cancel a capture; it is bound like another key and stored as code 27.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rewind.getButtonText(), "escape");
    EXPECT_EQ (colourOf (rewind), juce::Colour (0xff222222));
    EXPECT_EQ (rtz.getButtonText(), "Press Key...");
    EXPECT_EQ (colourOf (rtz), juce::Colour (0xffff0000));
    EXPECT_TRUE (fileText().contains ("action=\"Rewind\" code=\"27\""));
    EXPECT_FALSE (fileText().contains ("action=\"RTZ\""));
}

TEST_F (ShortcutsTabTest, ResetWritesTheDefaultsAndLeavesAPendingCapture)
{
    auto& play = keyButton ("Play / Stop");
    play.triggerClick();
    runMessageLoop (20);
    editor->keyPressed (juce::KeyPress ('P'));
    EXPECT_EQ (play.getButtonText(), "P");
    EXPECT_TRUE (fileText().contains ("code=\"80\""));

    // Starts a second capture so that one is pending when the reset comes.
    play.triggerClick();
    runMessageLoop (20);
    tab->resetButton.triggerClick();
    runMessageLoop (20);
    EXPECT_EQ (play.getButtonText(),
               juce::KeyPress (juce::KeyPress::spaceKey).getTextDescription());
    // The reset puts the default text back but ends no capture, so the button stays red.
    EXPECT_EQ (colourOf (play), juce::Colour (0xffff0000));
    EXPECT_EQ (editor->getPendingCaptureAction(), "Play / Stop");
    EXPECT_FALSE (fileText().contains ("code=\"80\""));
    EXPECT_TRUE (fileText().contains ("code=\"32\""));
}

TEST_F (ShortcutsTabTest, ClosingThePageDropsAPendingCapture)
{
    keyButton ("Record Arm").triggerClick();
    runMessageLoop (20);
    tab.reset();
    EXPECT_TRUE (editor->getPendingCaptureAction().isEmpty());

    // The key acts as a shortcut again and nothing is bound.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('r')));
    // The press is a lower-case 'r' while the binding stays at 82, an upper-case 'R', so matching
    // ignores case. A capture still pending would have taken the key instead of arming.
    EXPECT_TRUE (engine->isRecordReady());
    EXPECT_EQ (editor->getKeyBinding ("Record Arm").getKeyCode(), 82);
}
