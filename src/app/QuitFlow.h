#pragma once

#include "engine/AliveGuard.h"
#include "engine/RenderHolds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;
class SafeAlertWindow;

/** The way out of the application: closes the tool windows and any open menu;
    while an export, a stem export, a bounce or an import print runs, first
    asks whether to stop it, naming it. Stop and Quit stops it (an export
    keeps the file it would have replaced, an import stops as the engine's
    end stops it) and waits for its end with the app answering; a question
    whose work ends first goes, and the quit goes on as if nothing ran. Then
    it quits at once when nothing named is unsaved, else asks "Save Changes?"
    and saves, drops the changes (and the recovery copy) or stays.

    It never asks, nor begins the shutdown, while anything writes: a save of
    the reel (its own, a menu save, an auto-save copy), a recovery copy asked
    for, stopped work, or a job of the screens' own (RunningJob: a backup, a
    reel load). Such a wait shows, once it has lasted a moment, in a window
    that says what it waits for and, after quitAnywayDelayMs, offers Quit
    Anyway, which leaves at once, saying what is lost. Before the application
    ends, the auto-saver's copies end, so that the process ends with its
    window.

    SIGINT and SIGTERM come here too: the first of a quit asks the auto-saver
    for the recovery copy and goes the close's way; another while that quit is
    under way leaves, but only with the work kept: running work is stopped, a
    save that runs ends, the recovery copy is written, then the process ends
    with status 0. A quit answered with Cancel or Keep Working is over.
    Message thread. */
class QuitFlow : private juce::Timer
{
public:
    /** `editor` gives the main window's editor (or nullptr); `quitApplication`
        ends the message loop; `quitAtOnce` (by default leaveAtOnce for the
        engine's session lock) is Quit Anyway's and a signal's, which must not
        return. */
    QuitFlow (BrevoxaAudioProcessor& engine, std::function<BrevoxaAudioProcessorEditor*()> editor,
              std::function<void()> quitApplication, std::function<void()> quitAtOnce = {});
    ~QuitFlow() override;

    /** A window's close or the menu's Quit. */
    void requestQuit();

    /** SIGINT or SIGTERM. */
    void quitOnSignal();

    /** The open question, while it is shown. */
    SafeAlertWindow* getQuestion() const noexcept { return question.getComponent(); }

    /** The window of a wait, while it shows. */
    SafeAlertWindow* getWaitWindow() const noexcept { return waitWindow.getComponent(); }

    /** Whether a Stop and Quit waits for the stopped work to end. */
    bool isWaitingForStop() const;

    /** Ends the process at once with status 0, after removing the session
        lock in `appData` and the unfinished files of renders that still
        write: no destructor runs, so nothing still running is waited for.
        Never returns. Any thread. */
    [[noreturn]] static void leaveAtOnce (const juce::File& appData);

    /** How long a wait's window shows before Quit Anyway may be pressed. */
    static constexpr int quitAnywayDelayMs = 3000;

    /** What a quit waits for. */
    struct Waits
    {
        std::optional<RenderHolds::Work> stopping; // work asked to stop, still running
        bool save = false;                         // a save of the reel writes
        juce::StringArray jobs, jobLosses;         // the screens' jobs (RunningJob)
        bool recoveryCopy = false;                 // a recovery copy asked for
        bool unsaved = false;                      // the reel has unsaved changes

        bool any() const { return stopping || save || ! jobs.isEmpty() || recoveryCopy; }
        bool operator== (const Waits& other) const;
        bool operator!= (const Waits& other) const { return ! operator== (other); }
    };

    /** The wait's title: "Stopping the Export" while stopped work runs, else
        "Waiting to Quit". */
    static juce::String waitTitle (const Waits& waits);

    /** What the wait says: what it waits for, then what Quit Anyway loses. */
    static juce::String waitText (const Waits& waits);

    /** The question's text for a reel. */
    static juce::String questionText (const juce::String& reelName);

    /** The question's title and text while `work` runs: "Export Running",
        "An export is running. Stop it and quit?" and the like. */
    static juce::String renderQuestionTitle (RenderHolds::Work work);
    static juce::String renderQuestionText (RenderHolds::Work work);

private:
    /** Whether a quit is under way: a question, a wait or a save of its own. */
    bool isUnderWay() const;
    /** The quit from its start: the render question, or the wait and the rest. */
    void begin();
    /** Asks whether to stop the running work. */
    void askAboutRender (RenderHolds::Work work);
    /** The quit past the render question: the save question, or the quit. */
    void quitPastRenders();
    void answer (int choice);
    /** The quit's own save has ended. */
    void ownSaveEnded (bool saved, const juce::String& failure);
    /** A later signal: leave once the work is kept. */
    void leaveKeepingWork();
    void keepThenLeave();
    /** The last step: the copies end, then `leave` once nothing writes. */
    void finish (std::function<void()> leave);
    /** Runs `next` once nothing that the quit waits for runs. */
    void waitThen (std::function<void()> next);
    Waits currentWaits() const;
    /** Shows the wait's window once it is due, keeps its words, offers Quit
        Anyway once due. */
    void showWaits (const Waits& waits);
    /** Follows the running work while its question shows, and every wait. */
    void timerCallback() override;
    void followWhileNeeded();
    juce::LookAndFeel* look() const;

    BrevoxaAudioProcessor& engine;
    std::function<BrevoxaAudioProcessorEditor*()> editor;
    std::function<void()> quitApplication, quitAtOnce;
    juce::Component::SafePointer<SafeAlertWindow> question, waitWindow;
    std::function<void()> afterWait;
    /** What the work that Stop and Quit ended kept, in its own words: the
        save question tells it, as the work's Cancel would have. */
    juce::StringArray stopReports;
    Waits shownWaits;
    std::optional<juce::uint32> waitStart;
    juce::uint32 waitShownAt = 0;
    bool renderQuestionShown = false, savingForQuit = false, waitWindowWanted = false,
         leaving = false, copyAskedToLeave = false, copiesStopping = false;
    AliveGuard alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitFlow)
};
