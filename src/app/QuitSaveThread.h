#pragma once

#include "look/WaitingProgressWindow.h"

class BrevoxaAudioProcessor;

/** Saves the reel into its own folder behind a progress window before the
    application quits. It reads the save's result: only a save that worked
    lets the application quit; a failed one keeps it open with a notice that
    names the file and the reason, and the recovery copy stays. Deletes itself
    when done. Message thread, but run() on its own thread. */
class QuitSaveThread : public WaitingProgressWindow
{
public:
    /** `quitApplication` runs after a good save; `reportFailure` gets the
        reason of a failed one. */
    QuitSaveThread (BrevoxaAudioProcessor& engine, std::function<void()> quitApplication,
                    std::function<void (const juce::String&)> reportFailure);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    BrevoxaAudioProcessor& engine;
    std::function<void()> quitApplication;
    std::function<void (const juce::String&)> reportFailure;
    juce::Result result = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSaveThread)
};
