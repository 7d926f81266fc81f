#pragma once

#include "engine/BrevoxaAudioProcessor.h"
#include "look/ScreenContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's context for screens and looks tested without the editor: the
    engine, a look and flags the test sets, and a record of what the screens
    asked of the editor. */
struct TestScreenContext : ScreenContext
{
    explicit TestScreenContext (BrevoxaAudioProcessor& e) : engine (e) {}

    BrevoxaAudioProcessor& getEngine() noexcept override { return engine; }
    juce::LookAndFeel& getCurrentLook() noexcept override { return *look; }
    bool isModernUI() const noexcept override { return modernUI; }
    bool isMaskingTapeShown() const noexcept override { return maskingTape; }
    void toggleMaskingTape() override { maskingTape = ! maskingTape; }
    void refreshConsole() override { ++consoleRefreshes; }

    /** As the editor answers: the engine's learn target, only among the
        controls inside `learnArea` when one is set. */
    bool isBeingLearned (const juce::Component& control) const override
    {
        const auto& id = control.getComponentID();
        return id.isNotEmpty() && engine.isMidiLearnActive() && engine.getMidiLearnTarget() == id
               && (learnArea == nullptr || learnArea->isParentOf (&control));
    }

    const juce::StringArray& getShortcutActions() const override { return shortcutActions; }
    juce::String getShortcutKeyText (const juce::String&) const override { return "None"; }
    void beginShortcutCapture (const juce::String& action, std::function<void()>) override
    {
        pendingCapture = action;
    }
    void cancelShortcutCapture() override { pendingCapture = {}; }
    void resetDefaultShortcuts() override {}
    void openAudioSettings (std::function<void()>) override {}

    BrevoxaAudioProcessor& engine;
    juce::LookAndFeel_V4 plainLook;
    juce::LookAndFeel* look = &plainLook;
    bool modernUI = false;
    bool maskingTape = true; // the strips' labels stay as they were made
    int consoleRefreshes = 0;
    const juce::Component* learnArea = nullptr;
    juce::StringArray shortcutActions;
    juce::String pendingCapture;
};
