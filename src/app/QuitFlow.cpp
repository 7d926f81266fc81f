#include "QuitFlow.h"

#include "QuitSaveThread.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"

#include <cstdlib>
#include <iostream>

namespace
{
constexpr int followIntervalMs = 50;
constexpr int stopWaitShowMs = 300;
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

juce::String QuitFlow::stopWaitTitle (RenderHolds::Work work)
{
    return "Stopping the " + workTitle (work);
}

juce::String QuitFlow::stopWaitText (RenderHolds::Work work)
{
    juce::String lost;

    switch (work)
    {
    case RenderHolds::Work::stems:
        lost = "the stems not yet finished are not written, and their unfinished files stay "
               "beside them";
        break;
    case RenderHolds::Work::bounce:
        lost = "the bounce is not written, and its unfinished file stays beside its target";
        break;
    case RenderHolds::Work::importPrint:
        lost = "the import does not reach the tracks";
        break;
    case RenderHolds::Work::mixdown:
        lost = "the export is not written (a file it would replace keeps what it held), and "
               "its unfinished file stays beside it";
        break;
    }

    return "Tamberlo quits once the "
           + RenderHolds::describe (work).fromFirstOccurrenceOf (" ", false, false)
           + " has stopped; it has been asked to.\n\nQuit Anyway leaves now: " + lost
           + ", and changes to the reel since its last recovery copy are lost.";
}

void QuitFlow::requestQuit()
{
    // The tool windows go even when the user then stays.
    if (auto* e = editor())
        e->closeAllSecondaryWindows();

    if (question != nullptr)
    {
        question->toFront (true);
        return;
    }

    // The quit's own save runs: the quit comes once it has ended.
    if (savingForQuit)
    {
        if (saveWindow != nullptr && ownSave != nullptr)
        {
            ownSave->sayQuitWaits();
            saveWindow->toFront (true);
        }

        return;
    }

    // Already on the way out, once the stopped work or the save has ended.
    if (waitingForStop || waitingForSave)
    {
        if (waitWindow != nullptr)
            waitWindow->toFront (true);

        return;
    }

    // A quit under a running render would cut it short unasked.
    if (const auto work = engine.runningRender())
    {
        askAboutRender (*work);
        return;
    }

    quitOnceNothingWrites ([this] { quitPastRenders(); });
}

void QuitFlow::quitOnSignal()
{
    // A save that writes keeps the work itself, and a render refuses the copy.
    if (! engine.isSaveRunning() && ! engine.isRenderRunning() && engine.hasUnsavedChanges())
        if (const auto kept = engine.saveReel (BrevoxaAudioProcessor::recoverySlot); kept.failed())
            std::cerr << "The recovery copy could not be written: " << kept.getErrorMessage()
                      << std::endl;

    if (++signalsHeard == 1)
        requestQuit();
    else
        leaveOnceNoSaveRuns();
}

void QuitFlow::leaveOnceNoSaveRuns()
{
    // A save cut short leaves its staging behind; one that ends is whole.
    if (engine.isSaveRunning())
    {
        juce::Timer::callAfterDelay (50, alive.wrap ([this] { leaveOnceNoSaveRuns(); }));
        return;
    }

    quitAtOnce();
}

void QuitFlow::askAboutRender (RenderHolds::Work work)
{
    renderQuestionShown = true;
    question =
        Question::ask (renderQuestionTitle (work), renderQuestionText (work),
                       juce::MessageBoxIconType::QuestionIcon, look(),
                       { { "Stop and Quit", 1, 0 }, { "Keep Working", 0, Question::escapeKey } },
                       alive.wrap (
                           [this, work] (int choice, SafeAlertWindow&)
                           {
                               renderQuestionShown = false;
                               stopTimer();

                               if (choice != 1)
                                   return;

                               // The save question comes only once the work
                               // has ended: a save never runs beside it.
                               engine.stopRenders();
                               waitingForStop = true;
                               stoppedWork = work;
                               stopWaitStart = juce::Time::getMillisecondCounter();
                               startTimer (followIntervalMs);
                               timerCallback();
                           }));
    startTimer (followIntervalMs);
}

void QuitFlow::showStopWait (RenderHolds::Work work)
{
    waitWindow =
        Question::ask (stopWaitTitle (work), stopWaitText (work),
                       juce::MessageBoxIconType::WarningIcon, look(), { { "Quit Anyway", 1, 0 } },
                       alive.wrap (
                           [this] (int choice, SafeAlertWindow&)
                           {
                               if (choice != 1 || quitAtOnce == nullptr)
                                   return;

                               stopTimer();
                               quitAtOnce();
                           }));

    // Offered only once the stop had its chance: most work ends within a block.
    for (auto* child : waitWindow->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setEnabled (false);
}

void QuitFlow::timerCallback()
{
    if (waitingForSave)
    {
        if (engine.isSaveRunning())
            return;

        stopTimer();
        waitingForSave = false;
        delete waitWindow.getComponent();

        if (auto next = std::exchange (afterSave, nullptr))
            next();

        return;
    }

    if (engine.isRenderRunning())
    {
        if (! waitingForStop)
            return;

        // Most work stops within a block: the window shows only for work
        // that takes longer, and offers the way out once the stop had its chance.
        const auto waited = juce::Time::getMillisecondCounter() - stopWaitStart;

        if (waitWindow == nullptr && waited >= (juce::uint32) stopWaitShowMs)
            showStopWait (stoppedWork);

        if (waitWindow != nullptr && waited >= (juce::uint32) quitAnywayDelayMs)
            for (auto* child : waitWindow->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    button->setEnabled (true);

        return;
    }

    stopTimer();

    if (renderQuestionShown)
    {
        // The work ended while its question showed: it names nothing now.
        renderQuestionShown = false;
        delete question.getComponent();
        quitOnceNothingWrites ([this] { quitPastRenders(); });
        return;
    }

    if (std::exchange (waitingForStop, false))
    {
        delete waitWindow.getComponent();
        quitOnceNothingWrites ([this] { quitPastRenders(); });
    }
}

void QuitFlow::quitOnceNothingWrites (std::function<void()> next)
{
    // A menu save or an auto-save copy writes: the quit asks nothing (what it
    // would ask may change with the save) and goes on once it has ended.
    if (! engine.isSaveRunning())
    {
        next();
        return;
    }

    waitingForSave = true;
    afterSave = std::move (next);
    waitWindow = Question::ask ("Waiting to Quit",
                                "A save of the reel is running. Tamberlo quits once it has ended.",
                                juce::MessageBoxIconType::InfoIcon, look(), {}, {});
    startTimer (followIntervalMs);
}

void QuitFlow::quitPastRenders()
{
    const auto name = engine.getCurrentReelName();

    if (name.isEmpty() || name == "Untitled" || ! engine.hasUnsavedChanges())
    {
        quitApplication();
        return;
    }

    question = Question::ask (
        "Save Changes?", questionText (name), juce::MessageBoxIconType::QuestionIcon, look(),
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
        // An auto-save copy may have begun while the question showed.
        quitOnceNothingWrites (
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
        engine,
        alive.wrap (
            [this]
            {
                savingForQuit = false;
                ownSave = nullptr;
                quitApplication();
            }),
        [this, token = alive.token(), name = engine.getCurrentReelName(),
         folder = engine.getLibraryFolder()] (const juce::String& reason)
        {
            if (token.isAlive())
            {
                savingForQuit = false;
                ownSave = nullptr;
            }

            Question::tell (
                "Save Failed",
                "The reel '" + name + "' could not be saved in " + folder.getFullPathName() + ":\n"
                    + reason + "\n\nTamberlo stays open; the recovery copy of your work is kept.");
        });

    ownSave = thread;
    saveWindow = thread->getAlertWindow();

    if (auto* l = look())
        thread->getAlertWindow()->setLookAndFeel (l);

    thread->launchThread();
}
