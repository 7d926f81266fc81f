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

    const auto name = engine.getCurrentReelName();

    if (name.isEmpty() || name == "Untitled" || ! engine.hasUnsavedChanges())
    {
        quitApplication();
        return;
    }

    const auto text = questionText (name);
    auto* window =
        new SafeAlertWindow ("Save Changes?", text, juce::MessageBoxIconType::QuestionIcon);
    window->getProperties().set ("bodyText", text);

    if (auto* e = editor())
        window->setLookAndFeel (&e->getCurrentLook());

    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Don't Save", 0);
    window->addButton ("Cancel", 2, juce::KeyPress (juce::KeyPress::escapeKey));
    question = window;

    // The callback may come after this object is gone (the app shutting down).
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [this, window, alive = std::weak_ptr<bool> (alive)] (int choice)
                                 {
                                     window->setLookAndFeel (nullptr);
                                     delete window;

                                     if (auto flag = alive.lock(); flag != nullptr && *flag)
                                         answer (choice);
                                 }),
                             false);
}

void QuitFlow::answer (int choice)
{
    if (choice == 2)
        return;

    if (choice == 0)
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
