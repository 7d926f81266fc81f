#include "QuitFlow.h"

#include "QuitSaveThread.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/AutoSaveThread.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/RenderFile.h"
#include "look/Question.h"
#include "look/RunningJob.h"

#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
constexpr int followIntervalMs = 50;
// Most waits end within a moment (work stops within a block): the window
// shows only for one that lasts.
constexpr int waitShowMs = 300;
// How long the way out gives the removal of unfinished render files, which
// the disk that stalled their render may stall too.
constexpr int unfinishedRemovalMs = 1000;

using AutoSaver = BrevoxaAudioProcessor::AutoSaveThread;
} // namespace

QuitFlow::QuitFlow (BrevoxaAudioProcessor& e, std::function<BrevoxaAudioProcessorEditor*()> ed,
                    std::function<void()> quit, std::function<void()> atOnce)
    : engine (e), editor (std::move (ed)), quitApplication (std::move (quit)),
      quitAtOnce (std::move (atOnce))
{
    if (quitAtOnce == nullptr)
        quitAtOnce = [appData = engine.getFolders().appData] { leaveAtOnce (appData); };
}

QuitFlow::~QuitFlow()
{
    alive.revoke();
    stopTimer();
    delete question.getComponent();
    delete waitWindow.getComponent();
}

void QuitFlow::leaveAtOnce (const juce::File& appData)
{
    // A render still writing (Quit Anyway under a stalled export) would leave
    // its unfinished file beside its target until the next render there.
    auto removed = std::make_shared<juce::WaitableEvent>();
    std::thread (
        [removed]
        {
            RenderFile::removeUnfinishedFiles();
            removed->signal();
        })
        .detach();
    removed->wait (unfinishedRemovalMs);

    // The lock says that a run crashed; this one chose to end.
    if (appData != juce::File())
        appData.getChildFile (BrevoxaAudioProcessor::sessionLockFileName).deleteFile();

    std::_Exit (0);
}

juce::LookAndFeel* QuitFlow::look() const
{
    auto* e = editor();
    return e != nullptr ? &e->getCurrentLook() : nullptr;
}

juce::String QuitFlow::questionText (const juce::String& reelName)
{
    return "Do you want to save changes to '" + reelName + "' before quitting?";
}

namespace
{
/** The running work's name as the quit's titles give it. */
juce::String workTitle (RenderHolds::Work work)
{
    switch (work)
    {
    case RenderHolds::Work::stems:
        return "Stem Export";
    case RenderHolds::Work::bounce:
        return "Bounce";
    case RenderHolds::Work::importPrint:
        return "Import";
    case RenderHolds::Work::mixdown:
        break;
    }

    return "Export";
}

/** What a quit that does not wait for stopped `work` loses of it. */
juce::String stoppedWorkLoss (RenderHolds::Work work)
{
    switch (work)
    {
    case RenderHolds::Work::stems:
        return "the stems not yet finished are not written";
    case RenderHolds::Work::bounce:
        return "the bounce is not written";
    case RenderHolds::Work::importPrint:
        return "the import's files not yet printed do not reach the tracks";
    case RenderHolds::Work::mixdown:
        break;
    }

    return "the export is not written (a file it would replace keeps what it held)";
}

/** "a", "a and b", "a, b and c". */
juce::String listed (const juce::StringArray& items)
{
    if (items.size() < 2)
        return items.joinIntoString ({});

    return items.joinIntoString (", ", 0, items.size() - 1) + " and " + items[items.size() - 1];
}
} // namespace

juce::String QuitFlow::renderQuestionTitle (RenderHolds::Work work)
{
    return workTitle (work) + " Running";
}

juce::String QuitFlow::renderQuestionText (RenderHolds::Work work)
{
    const auto what = RenderHolds::describe (work);
    return what.substring (0, 1).toUpperCase() + what.substring (1)
           + " is running. Stop it and quit?";
}

bool QuitFlow::Waits::operator== (const Waits& other) const
{
    return stopping == other.stopping && save == other.save && jobs == other.jobs
           && jobLosses == other.jobLosses && recoveryCopy == other.recoveryCopy
           && unsaved == other.unsaved;
}

juce::String QuitFlow::waitTitle (const Waits& waits)
{
    return waits.stopping ? "Stopping the " + workTitle (*waits.stopping) : "Waiting to Quit";
}

juce::String QuitFlow::waitText (const Waits& waits)
{
    juce::StringArray until, lost;

    if (waits.stopping)
    {
        until.add ("the " + workTitle (*waits.stopping).toLowerCase()
                   + " has stopped (it has been asked to)");
        lost.add (stoppedWorkLoss (*waits.stopping));
    }

    if (waits.save)
    {
        until.add ("the save of the reel has ended");
        lost.add ("the save is cut short, and the reel's files keep what they held before it");
    }

    for (const auto& job : waits.jobs)
        until.add (job + " has ended");

    lost.addArray (waits.jobLosses);

    if (waits.recoveryCopy)
        until.add ("the recovery copy of the reel is written");

    // Said only when there are such changes: a saved reel loses nothing.
    if (waits.unsaved)
        lost.add ("changes to the reel since its last recovery copy are lost");

    return "Tamberlo quits once " + listed (until) + ".\n\nQuit Anyway leaves now"
           + (lost.isEmpty() ? juce::String ("; nothing is lost.")
                             : ": " + lost.joinIntoString ("; ") + ".");
}

bool QuitFlow::isUnderWay() const
{
    return question != nullptr || afterWait != nullptr || savingForQuit || leaving;
}

bool QuitFlow::isWaitingForStop() const
{
    return afterWait != nullptr && currentWaits().stopping.has_value();
}

void QuitFlow::requestQuit()
{
    // The tool windows (and any open menu) go even when the user then stays.
    if (auto* e = editor())
        e->closeAllSecondaryWindows();

    if (question != nullptr)
    {
        question->toFront (true);
        return;
    }

    if (isUnderWay())
    {
        // A close while the quit waits: said at once what it waits for.
        waitWindowWanted = true;
        showWaits (currentWaits());
        followWhileNeeded();

        if (waitWindow != nullptr)
            waitWindow->toFront (true);

        return;
    }

    begin();
}

void QuitFlow::quitOnSignal()
{
    // The count of signals is the quit's: a second while it is under way.
    if (isUnderWay())
    {
        leaveKeepingWork();
        return;
    }

    // A signal's quit may go unanswered (a logout): the work goes into the
    // recovery copy first, on the auto-saver's thread.
    if (engine.hasUnsavedChanges())
        AutoSaver::askForRecoveryCopy (engine);

    requestQuit();
}

void QuitFlow::begin()
{
    // A quit under a running render would cut it short unasked.
    if (const auto work = engine.runningRender())
    {
        askAboutRender (*work);
        return;
    }

    // What the question would ask may change with what writes now.
    waitThen (
        [this]
        {
            if (engine.isRenderRunning())
                begin();
            else
                quitPastRenders();
        });
}

void QuitFlow::askAboutRender (RenderHolds::Work work)
{
    renderQuestionShown = true;
    question =
        Question::ask (renderQuestionTitle (work), renderQuestionText (work),
                       juce::MessageBoxIconType::QuestionIcon, look(),
                       { { "Stop and Quit", 1, 0 }, { "Keep Working", 0, Question::escapeKey } },
                       alive.wrap (
                           [this] (int choice, SafeAlertWindow&)
                           {
                               renderQuestionShown = false;

                               if (choice != 1)
                               {
                                   followWhileNeeded();
                                   return;
                               }

                               // The save question comes only once the work
                               // has ended: a save never runs beside it.
                               engine.stopRenders();
                               waitThen (
                                   [this]
                                   {
                                       stopReports.addArray (engine.takeStopReports());
                                       begin();
                                   });
                           }));
    followWhileNeeded();
}

void QuitFlow::quitPastRenders()
{
    const auto name = engine.getCurrentReelName();

    if (name.isEmpty() || name == "Untitled" || ! engine.hasUnsavedChanges())
    {
        finish (quitApplication);
        return;
    }

    // Work stopped for this quit may have landed on the tracks (an import's
    // first files): what it kept is what this save would write.
    auto text = questionText (name);

    if (! stopReports.isEmpty())
        text << "\n\n" << std::exchange (stopReports, {}).joinIntoString ("\n");

    question =
        Question::ask ("Save Changes?", text, juce::MessageBoxIconType::QuestionIcon, look(),
                       { { "Save", 1, Question::returnKey },
                         { "Don't Save", 2, 0 },
                         { "Cancel", 0, Question::escapeKey } },
                       alive.wrap ([this] (int choice, SafeAlertWindow&) { answer (choice); }));
}

void QuitFlow::answer (int choice)
{
    // 1 Save (Return), 2 Don't Save, 0 Cancel (Escape) or a close.
    if (choice == 0)
        return;

    if (choice == 2)
    {
        // Once no copy can land any more: one written after would be offered.
        finish (
            [this]
            {
                ReelFiles::deleteReelRecoveryFolder (engine.getLibraryFolder(),
                                                     engine.getCurrentReelName());
                quitApplication();
            });
        return;
    }

    savingForQuit = true;
    auto* thread = new QuitSaveThread (
        engine, alive.wrap ([this] { ownSaveEnded (true, {}); }),
        [this, token = alive.token()] (const juce::String& reason)
        {
            // The save's own words name the reel, the disk and what was kept.
            const auto failure = reason + "\n\nTamberlo stays open, with your work on the machine.";

            if (token.isAlive())
                ownSaveEnded (false, failure);
            else
                Question::tell ("Save Failed", failure);
        });

    if (auto* l = look())
        thread->getAlertWindow()->setLookAndFeel (l);

    thread->launchThread();
}

void QuitFlow::ownSaveEnded (bool saved, const juce::String& failure)
{
    savingForQuit = false;

    // A later signal leaves whatever the save did: its work is kept either way.
    if (leaving)
    {
        keepThenLeave();
        return;
    }

    if (saved)
    {
        finish (quitApplication);
        return;
    }

    waitWindowWanted = false;
    delete waitWindow.getComponent();
    followWhileNeeded();
    Question::tell ("Save Failed", failure);
}

void QuitFlow::leaveKeepingWork()
{
    waitWindowWanted = true;

    // Already on its way out with what the user chose (a save, Don't Save):
    // a signal changes nothing of it.
    if (leaving || copiesStopping)
    {
        showWaits (currentWaits());

        if (waitWindow != nullptr)
            waitWindow->toFront (true);

        return;
    }

    leaving = true;

    // The signal answers the question; what it asked about is kept below.
    renderQuestionShown = false;
    delete question.getComponent();

    // A render refuses the copy while it runs.
    if (engine.isRenderRunning())
        engine.stopRenders();

    // The quit's own save goes on; its end leaves.
    if (savingForQuit)
    {
        showWaits (currentWaits());
        followWhileNeeded();
        return;
    }

    waitThen ([this] { keepThenLeave(); });
}

void QuitFlow::keepThenLeave()
{
    // Changes that no save holds go into a recovery copy before the process ends.
    if (! copyAskedToLeave && engine.hasUnsavedChanges())
    {
        copyAskedToLeave = true;
        AutoSaver::askForRecoveryCopy (engine);
        waitThen ([this] { keepThenLeave(); });
        return;
    }

    finish (quitAtOnce);
}

void QuitFlow::finish (std::function<void()> leave)
{
    // No copy begins once the quit is decided, and one being written ends
    // before the window goes: the process then ends with its window.
    AutoSaver::stopCopies (engine);
    copiesStopping = true;
    waitThen (std::move (leave));
}

void QuitFlow::waitThen (std::function<void()> next)
{
    afterWait = std::move (next);

    if (! waitStart)
        waitStart = juce::Time::getMillisecondCounter();

    timerCallback();
}

QuitFlow::Waits QuitFlow::currentWaits() const
{
    Waits waits;

    if (engine.isRenderRunning() && engine.renderStopWasAsked())
        waits.stopping = engine.runningRender();

    waits.recoveryCopy = AutoSaver::isRecoveryCopyAsked (engine);
    // An auto-save copy ends whole once its thread was told to end.
    waits.save = savingForQuit || (engine.isSaveRunning() && ! waits.recoveryCopy)
                 || (copiesStopping && ! AutoSaver::haveCopiesStopped (engine));
    waits.jobs = RunningJob::describeAll();
    waits.jobLosses = RunningJob::lossesOfAll();
    waits.unsaved = engine.hasUnsavedChanges();
    return waits;
}

void QuitFlow::showWaits (const Waits& waits)
{
    if (! waits.any())
        return;

    const auto due =
        waitWindowWanted
        || (waitStart
            && juce::Time::getMillisecondCounter() - *waitStart >= (juce::uint32) waitShowMs);

    if (! due)
        return;

    if (waitWindow == nullptr)
    {
        shownWaits = waits;
        waitShownAt = juce::Time::getMillisecondCounter();
        waitWindow = Question::ask (waitTitle (waits), waitText (waits),
                                    juce::MessageBoxIconType::WarningIcon, look(),
                                    { { "Quit Anyway", 1, 0 } },
                                    alive.wrap (
                                        [this] (int choice, SafeAlertWindow&)
                                        {
                                            if (choice != 1 || quitAtOnce == nullptr)
                                                return;

                                            stopTimer();
                                            quitAtOnce();
                                        }));
    }
    else if (waits != shownWaits)
    {
        // Says what it waits for now: a stopped render gives way to its copy.
        shownWaits = waits;
        const auto text = waitText (waits);
        waitWindow->setName (waitTitle (waits));
        waitWindow->setMessage (text);
        waitWindow->getProperties().set ("bodyText", text);
        waitWindow->repaint();
    }

    // Offered only once what it waits for had its chance to end.
    const auto offered =
        juce::Time::getMillisecondCounter() - waitShownAt >= (juce::uint32) quitAnywayDelayMs;

    for (auto* child : waitWindow->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setEnabled (offered);
}

void QuitFlow::timerCallback()
{
    if (renderQuestionShown)
    {
        if (engine.isRenderRunning())
            return;

        // The work ended while its question showed: it names nothing now.
        renderQuestionShown = false;
        delete question.getComponent();
        followWhileNeeded();
        begin();
        return;
    }

    const auto waits = currentWaits();

    if (afterWait != nullptr && ! waits.any())
    {
        auto next = std::exchange (afterWait, nullptr);
        next();

        // A wait that goes on keeps its window; one that has ended takes it.
        if (afterWait == nullptr && ! savingForQuit)
        {
            waitStart.reset();
            waitWindowWanted = leaving;
            delete waitWindow.getComponent();
        }

        followWhileNeeded();
        return;
    }

    showWaits (waits);
    followWhileNeeded();
}

void QuitFlow::followWhileNeeded()
{
    if (renderQuestionShown || afterWait != nullptr || (savingForQuit && waitWindowWanted))
    {
        if (! isTimerRunning())
            startTimer (followIntervalMs);
    }
    else
    {
        stopTimer();
    }
}
