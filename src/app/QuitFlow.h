#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;
class SafeAlertWindow;

/** The way out of the application: closes the tool windows; while an
    export, a stem export, a bounce or an import print runs, first asks
    whether to stop it (the engine's end then stops it and keeps the file it
    would have replaced); then quits at once when nothing named is unsaved,
    else asks "Save Changes?" and saves, drops the changes (and the recovery
    copy) or stays. Message thread. */
class QuitFlow
{
public:
    /** `editor` gives the main window's editor (or nullptr); `quitApplication`
        ends the message loop. */
    QuitFlow (BrevoxaAudioProcessor& engine, std::function<BrevoxaAudioProcessorEditor*()> editor,
              std::function<void()> quitApplication);
    ~QuitFlow();

    void requestQuit();

    /** The open question, while it is shown. */
    SafeAlertWindow* getQuestion() const noexcept { return question.getComponent(); }

    /** The question's text for a reel. */
    static juce::String questionText (const juce::String& reelName);

    /** The question's text while a render runs. */
    static constexpr const char* renderQuestionText = "An export is running. Stop it and quit?";

private:
    /** One of the questions, answered through `answered` while this lives. */
    void ask (const juce::String& title, const juce::String& text,
              const std::vector<std::pair<juce::String, juce::KeyPress>>& buttons,
              std::function<void (int)> answered);
    /** The quit past the render question: the save question, or the quit. */
    void quitPastRenders();
    void answer (int choice);

    BrevoxaAudioProcessor& engine;
    std::function<BrevoxaAudioProcessorEditor*()> editor;
    std::function<void()> quitApplication;
    juce::Component::SafePointer<SafeAlertWindow> question;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitFlow)
};
