#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;
class SafeAlertWindow;

/** The way out of the application: closes the tool windows, then quits at
    once when nothing named is unsaved, else asks "Save Changes?" and saves,
    drops the changes (and the recovery copy) or stays. Message thread. */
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

private:
    void answer (int choice);

    BrevoxaAudioProcessor& engine;
    std::function<BrevoxaAudioProcessorEditor*()> editor;
    std::function<void()> quitApplication;
    juce::Component::SafePointer<SafeAlertWindow> question;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitFlow)
};
