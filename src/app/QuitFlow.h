#pragma once

#include "engine/AliveGuard.h"
#include "engine/RenderHolds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;
class QuitSaveThread;
class SafeAlertWindow;

/** The way out of the application: closes the tool windows; while an
    export, a stem export, a bounce or an import print runs, first asks
    whether to stop it, naming it. Stop and Quit stops it (an export keeps
    the file it would have replaced, an import stops as the engine's end
    stops it) and waits for its end with the app answering; a question
    whose work ends first goes, and the quit goes on as if nothing ran.
    Then it quits at once when nothing named is unsaved, else asks "Save
    Changes?" and saves, drops the changes (and the recovery copy) or stays.

    It never begins the shutdown while a save, a render or a print still
    writes: a quit that comes while a save runs (its own, a menu save, an
    auto-save copy) asks nothing and waits for it behind a "Waiting to Quit"
    window. The wait for stopped work names it and offers "Quit Anyway" after
    quitAnywayDelayMs, which leaves at once, saying what is lost.
    Message thread. */
class QuitFlow : private juce::Timer
{
public:
    /** `editor` gives the main window's editor (or nullptr); `quitApplication`
        ends the message loop; `quitAtOnce` (by default leaveAtOnce for the
        engine's session lock) is Quit Anyway's, which must not return. */
    QuitFlow (BrevoxaAudioProcessor& engine, std::function<BrevoxaAudioProcessorEditor*()> editor,
              std::function<void()> quitApplication, std::function<void()> quitAtOnce = {});
    ~QuitFlow() override;

    void requestQuit();

    /** SIGINT or SIGTERM: the recovery copy at once, then the first goes the
        window close's way, a later one leaves (once no save writes) with
        status 0. */
    void quitOnSignal();

    /** The open question, while it is shown. */
    SafeAlertWindow* getQuestion() const noexcept { return question.getComponent(); }

    /** The window of a wait for stopped work or for a save, while it shows. */
    SafeAlertWindow* getWaitWindow() const noexcept { return waitWindow.getComponent(); }

    /** Whether a Stop and Quit waits for the stopped work to end. */
    bool isWaitingForStop() const noexcept { return waitingForStop; }

    /** Whether the quit waits for a save (its own or another) to end. */
    bool isWaitingForSave() const noexcept { return savingForQuit || waitingForSave; }

    /** Ends the process at once with status 0, after removing the session
        lock in `appData`: no destructor runs, so nothing still running is
        waited for. Never returns. Any thread. */
    [[noreturn]] static void leaveAtOnce (const juce::File& appData);

    /** How long the wait for stopped work shows before Quit Anyway may be pressed. */
    static constexpr int quitAnywayDelayMs = 3000;

    /** What the wait for stopped `work` says, and what Quit Anyway loses. */
    static juce::String stopWaitTitle (RenderHolds::Work work);
    static juce::String stopWaitText (RenderHolds::Work work);

    /** The question's text for a reel. */
    static juce::String questionText (const juce::String& reelName);

    /** The question's title and text while `work` runs: "Export Running",
        "An export is running. Stop it and quit?" and the like. */
    static juce::String renderQuestionTitle (RenderHolds::Work work);
    static juce::String renderQuestionText (RenderHolds::Work work);

private:
    /** Asks whether to stop the running work. */
    void askAboutRender (RenderHolds::Work work);
    /** Shows the wait for the stopped work. */
    void showStopWait (RenderHolds::Work work);
    /** The quit past the render question: the save question, or the quit. */
    void quitPastRenders();
    /** Quits once no save writes, or waits for it first and then goes on
        with `next`. */
    void quitOnceNothingWrites (std::function<void()> next);
    void answer (int choice);
    void leaveOnceNoSaveRuns();
    /** Follows the running work while its question shows, or while a Stop
        and Quit waits for it, and a save the quit waits for. */
    void timerCallback() override;
    juce::LookAndFeel* look() const;

    BrevoxaAudioProcessor& engine;
    std::function<BrevoxaAudioProcessorEditor*()> editor;
    std::function<void()> quitApplication, quitAtOnce;
    juce::Component::SafePointer<SafeAlertWindow> question, waitWindow;
    /** The quit's own save, while its window lives. */
    QuitSaveThread* ownSave = nullptr;
    juce::Component::SafePointer<juce::AlertWindow> saveWindow;
    std::function<void()> afterSave;
    int signalsHeard = 0;
    bool renderQuestionShown = false, waitingForStop = false, waitingForSave = false,
         savingForQuit = false;
    juce::uint32 stopWaitStart = 0;
    RenderHolds::Work stoppedWork = RenderHolds::Work::mixdown;
    AliveGuard alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitFlow)
};
