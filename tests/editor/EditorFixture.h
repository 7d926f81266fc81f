#pragma once

#include "editor/BrevoxaAudioProcessorEditor.h"
#include "look/ModalQueue.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

/** Writes modern_theme.xml choosing the flat or the vintage look, and the
    flat look's dark or light theme. */
inline void writeTheme (const juce::File& appData, bool modern, bool dark = true)
{
    appData.createDirectory();
    juce::XmlElement theme ("THEME");
    theme.setAttribute ("useModernUI", modern);
    theme.setAttribute ("isDark", dark);
    ASSERT_TRUE (theme.writeTo (appData.getChildFile ("modern_theme.xml")));
}

class EditorTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        // A save the test began ends, with its window, before the machine
        // goes: its thread would otherwise outlive the engine it writes.
        // (A test about the engine going has already let it go.)
        if (engine != nullptr)
        {
            for (int i = 0; i < 3000 && (engine->isSaveRunning() || progressWindowShows()); ++i)
                runMessageLoop (20);

            EXPECT_FALSE (engine->isSaveRunning()) << "a save still ran at the test's end";
        }

        editor.reset();
        EngineFixture::TearDown();
    }

    /** Whether a progress window (a save's, a load's) is on the desktop. */
    static bool progressWindowShows()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
                window != nullptr && window->isVisible() && ModalQueue::isProgressWindow (*window))
                return true;

        return false;
    }

    /** An editor on the machine screen at the design size; notices recorded. */
    BrevoxaAudioProcessorEditor& makeEditor (int tracks = 1, bool prepared = false)
    {
        // Prepared tracks hold ten minutes of tape each: only tests that move
        // the tape pay for them.
        engine->createTapeTracks (tracks);

        if (prepared)
            prepare();

        engine->setCurrentReelName ("Session");
        editor = std::make_unique<BrevoxaAudioProcessorEditor> (*engine);
        editor->setNoticeFunction ([this] (const juce::String& title, const juce::String&)
                                   { notices.add (title); });
        editor->setClock ([this] { return clockMs; });
        editor->setSize (EditorLayout::designWidth, EditorLayout::designHeight);
        editor->showMachine();
        return *editor;
    }

    /** A click as the user makes it: the framework delivers it as a message. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        runMessageLoop (20);
    }

    std::unique_ptr<BrevoxaAudioProcessorEditor> editor;
    juce::StringArray notices;
    juce::uint32 clockMs = 0;
};
