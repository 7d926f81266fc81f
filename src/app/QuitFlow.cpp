#include "QuitFlow.h"

#include "QuitSaveThread.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"

namespace
{
constexpr int followIntervalMs = 50;
}

QuitFlow::QuitFlow (BrevoxaAudioProcessor& e, std::function<BrevoxaAudioProcessorEditor*()> ed,
                    std::function<void()> quit)
    : engine (e), editor (std::move (ed)), quitApplication (std::move (quit))
{
}

QuitFlow::~QuitFlow()
{
    alive.revoke();
    stopTimer();
    delete question.getComponent();
}

juce::String QuitFlow::questionText (const juce::String& reelName)
{
    return "Do you want to save changes to '" + reelName + "' before quitting?";
}

juce::String QuitFlow::renderQuestionTitle (RenderHolds::Work work)
{
    switch (work)
    {
    case RenderHolds::Work::stems:
        return "Stem Export Running";
    case RenderHolds::Work::bounce:
        return "Bounce Running";
    case RenderHolds::Work::importPrint:
        return "Import Running";
    case RenderHolds::Work::mixdown:
        break;
    }

    return "Export Running";
}

juce::String QuitFlow::renderQuestionText (RenderHolds::Work work)
{
    const auto what = RenderHolds::describe (work);
    return what.substring (0, 1).toUpperCase() + what.substring (1)
           + " is running. Stop it and quit?";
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

    // Already on the way out, once the stopped work has ended.
    if (waitingForStop)
        return;

    // A quit under a running render would cut it short unasked.
    if (const auto work = engine.runningRender())
    {
        askAboutRender (*work);
        return;
    }

    quitPastRenders();
}

void QuitFlow::askAboutRender (RenderHolds::Work work)
{
    auto* look = editor() != nullptr ? &editor()->getCurrentLook() : nullptr;
    renderQuestionShown = true;
    question =
        Question::ask (renderQuestionTitle (work), renderQuestionText (work),
                       juce::MessageBoxIconType::QuestionIcon, look,
                       { { "Stop and Quit", 1, 0 }, { "Keep Working", 0, Question::escapeKey } },
                       alive.wrap (
                           [this] (int choice, SafeAlertWindow&)
                           {
                               renderQuestionShown = false;
                               stopTimer();

                               if (choice != 1)
                                   return;

                               // The save question comes only once the work
                               // has ended: a save never runs beside it.
                               engine.stopRenders();
                               waitingForStop = true;
                               startTimer (followIntervalMs);
                               timerCallback();
                           }));
    startTimer (followIntervalMs);
}

void QuitFlow::timerCallback()
{
    if (engine.isRenderRunning())
        return;

    stopTimer();

    if (renderQuestionShown)
    {
        // The work ended while its question showed: it names nothing now.
        renderQuestionShown = false;
        delete question.getComponent();
        quitPastRenders();
        return;
    }

    if (std::exchange (waitingForStop, false))
        quitPastRenders();
}

void QuitFlow::quitPastRenders()
{
    const auto name = engine.getCurrentReelName();

    if (name.isEmpty() || name == "Untitled" || ! engine.hasUnsavedChanges())
    {
        quitApplication();
        return;
    }

    auto* look = editor() != nullptr ? &editor()->getCurrentLook() : nullptr;
    question = Question::ask (
        "Save Changes?", questionText (name), juce::MessageBoxIconType::QuestionIcon, look,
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
        ReelFiles::deleteReelRecoveryFolder (engine.getLibraryFolder(),
                                             engine.getCurrentReelName());
        quitApplication();
        return;
    }

    auto quit = quitApplication;
    auto* thread = new QuitSaveThread (
        engine, quit,
        [name = engine.getCurrentReelName(),
         folder = engine.getLibraryFolder()] (const juce::String& reason)
        {
            Question::tell (
                "Save Failed",
                "The reel '" + name + "' could not be saved in " + folder.getFullPathName() + ":\n"
                    + reason + "\n\nTamberlo stays open; the recovery copy of your work is kept.");
        });

    if (auto* e = editor())
        thread->getAlertWindow()->setLookAndFeel (&e->getCurrentLook());

    thread->launchThread();
}
