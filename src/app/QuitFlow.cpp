#include "QuitFlow.h"

#include "QuitSaveThread.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/SafeAlertWindow.h"

QuitFlow::QuitFlow (BrevoxaAudioProcessor& e, std::function<BrevoxaAudioProcessorEditor*()> ed,
                    std::function<void()> quit)
    : engine (e), editor (std::move (ed)), quitApplication (std::move (quit))
{
}

QuitFlow::~QuitFlow()
{
    *alive = false;
    delete question.getComponent();
}

juce::String QuitFlow::questionText (const juce::String& reelName)
{
    return "Do you want to save changes to '" + reelName + "' before quitting?";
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

    // A quit under a running render would cut it short unasked (the engine's
    // end stops it, and the file it was to replace stays as it was).
    if (engine.isRenderRunning())
    {
        ask ("Export Running", renderQuestionText,
             { { "Stop and Quit", {} },
               { "Keep Working", juce::KeyPress (juce::KeyPress::escapeKey) } },
             [this] (int choice)
             {
                 if (choice == 0)
                     quitPastRenders();
             });
        return;
    }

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

    // Results: 0 Save (Return), 1 Don't Save, 2 Cancel (Escape).
    ask ("Save Changes?", questionText (name),
         { { "Save", juce::KeyPress (juce::KeyPress::returnKey) },
           { "Don't Save", {} },
           { "Cancel", juce::KeyPress (juce::KeyPress::escapeKey) } },
         [this] (int choice) { answer (choice); });
}

void QuitFlow::ask (const juce::String& title, const juce::String& text,
                    const std::vector<std::pair<juce::String, juce::KeyPress>>& buttons,
                    std::function<void (int)> answered)
{
    auto* window = new SafeAlertWindow (title, text, juce::MessageBoxIconType::QuestionIcon);
    window->getProperties().set ("bodyText", text);

    if (auto* e = editor())
        window->setLookAndFeel (&e->getCurrentLook());

    // Each button answers with its place; the framework's 0 (a close without
    // a button) is not one of them.
    for (size_t i = 0; i < buttons.size(); ++i)
        window->addButton (buttons[i].first, (int) i + 1, buttons[i].second);

    question = window;

    // The callback may come after this object is gone (the app shutting down).
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [window, answered = std::move (answered),
                                  alive = std::weak_ptr<bool> (alive)] (int result)
                                 {
                                     window->setLookAndFeel (nullptr);
                                     delete window;

                                     if (auto flag = alive.lock();
                                         flag != nullptr && *flag && result > 0)
                                         answered (result - 1);
                                 }),
                             false);
}

void QuitFlow::answer (int choice)
{
    if (choice == 2)
        return;

    if (choice == 1)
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
            SafeAlertWindow::showNotice (
                "Save Failed",
                "The reel '" + name + "' could not be saved in " + folder.getFullPathName() + ":\n"
                    + reason + "\n\nTamberlo stays open; the recovery copy of your work is kept.");
        });

    if (auto* e = editor())
        thread->getAlertWindow()->setLookAndFeel (&e->getCurrentLook());

    thread->launchThread();
}
