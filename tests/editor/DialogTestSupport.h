#pragma once

#include "EditorFixture.h"
#include "support/AlertWindows.h"

/** Drives the editor's dialogs as a user would: through their buttons and keys. */
class EditorDialogTest : public EditorTest
{
protected:
    void TearDown() override
    {
        // A failed test may leave a question open: it goes before the editor.
        closeEveryAlert();
        EditorTest::TearDown();
    }

    static void closeEveryAlert()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<SafeAlertWindow*> (desktop.getComponent (i)))
                alert->exitModalState (0);

        runMessageLoop (30);

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<SafeAlertWindow*> (desktop.getComponent (i)))
                delete alert;
    }

    /** A button's caption and its one key: 'R' Return, 'E' Escape, '-' none. */
    static juce::String buttonsOf (juce::AlertWindow& window)
    {
        juce::StringArray buttons;

        // The buttons are the window's button children, in the order added.
        for (auto* child : window.getChildren())
        {
            auto* button = dynamic_cast<juce::TextButton*> (child);

            if (button == nullptr)
                continue;

            const auto key =
                button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)) ? "R"
                : button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey))
                    ? "E"
                    : "-";
            buttons.add (button->getButtonText() + "/" + key);
        }

        return buttons.joinIntoString (", ");
    }

    /** The component of `id` anywhere below `parent`, or null. */
    static juce::Component* findDeep (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                return child;

            if (auto* found = findDeep (*child, id))
                return found;
        }

        return nullptr;
    }

    static juce::String bodyOf (juce::AlertWindow& window)
    {
        return window.getProperties()["bodyText"].toString();
    }

    /** Clicks `caption` on the dialog titled `title`; fails when either is missing. */
    static void answer (const juce::String& title, const juce::String& caption)
    {
        answerAlert (title, caption);
    }

    static void press (const juce::String& title, int keyCode) { pressOnAlert (title, keyCode); }

    static void type (const juce::String& title, const juce::String& field,
                      const juce::String& text)
    {
        auto* window = findAlert (title);
        ASSERT_NE (window, nullptr) << title;
        auto* editor = window->getTextEditor (field);
        ASSERT_NE (editor, nullptr) << field;
        editor->setText (text);
    }

    /** Runs the message loop until `done` holds, at most about ten seconds. */
    static bool waitFor (const std::function<bool()>& done, int seconds = 10)
    {
        for (int i = 0; i < seconds * 20 && ! done(); ++i)
            runMessageLoop (50);

        return done();
    }

    /** Waits for the editor's reel load (which runs on its own thread) to end. */
    static bool loadEnded (BrevoxaAudioProcessorEditor& e)
    {
        // A busy machine can take long over a reel of many tracks.
        return waitFor ([&e] { return ! e.isLoadingReel(); }, 60);
    }
};
