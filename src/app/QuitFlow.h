#pragma once

#include "engine/AliveGuard.h"
#include "engine/RenderHolds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;
class SafeAlertWindow;

/** The way out of the application: closes the tool windows; while an
    export, a stem export, a bounce or an import print runs, first asks
    whether to stop it, naming it. Stop and Quit stops it (an export keeps
    the file it would have replaced, an import stops as the engine's end
    stops it) and waits for its end with the app answering; a question
    whose work ends first goes, and the quit goes on as if nothing ran.
    Then it quits at once when nothing named is unsaved, else asks "Save
    Changes?" and saves, drops the changes (and the recovery copy) or stays.
    Message thread. */
class QuitFlow : private juce::Timer
{
public:
    /** `editor` gives the main window's editor (or nullptr); `quitApplication`
        ends the message loop. */
    QuitFlow (BrevoxaAudioProcessor& engine, std::function<BrevoxaAudioProcessorEditor*()> editor,
              std::function<void()> quitApplication);
    ~QuitFlow() override;

    void requestQuit();

    /** The open question, while it is shown. */
    SafeAlertWindow* getQuestion() const noexcept { return question.getComponent(); }

    /** Whether a Stop and Quit waits for the stopped work to end. */
    bool isWaitingForStop() const noexcept { return waitingForStop; }

    /** The question's text for a reel. */
    static juce::String questionText (const juce::String& reelName);

    /** The question's title and text while `work` runs: "Export Running",
        "An export is running. Stop it and quit?" and the like. */
    static juce::String renderQuestionTitle (RenderHolds::Work work);
    static juce::String renderQuestionText (RenderHolds::Work work);

private:
    /** Asks whether to stop the running work. */
    void askAboutRender (RenderHolds::Work work);
    /** The quit past the render question: the save question, or the quit. */
    void quitPastRenders();
    void answer (int choice);
    /** Follows the running work while its question shows, or while a Stop
        and Quit waits for it. */
    void timerCallback() override;

    BrevoxaAudioProcessor& engine;
    std::function<BrevoxaAudioProcessorEditor*()> editor;
    std::function<void()> quitApplication;
    juce::Component::SafePointer<SafeAlertWindow> question;
    bool renderQuestionShown = false, waitingForStop = false;
    AliveGuard alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitFlow)
};
