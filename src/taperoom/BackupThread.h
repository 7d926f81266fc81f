#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TapeSection;

/** Writes one reel's backup archive on its own thread behind a progress window
    ("Backing up Tape..."). Launch with `(new BackupThread (...))->launchThread()`;
    the object deletes itself when done, after calling `onFinished` with the
    result. Created and deleted on the message thread. */
class BackupThread : public juce::ThreadWithProgressWindow
{
public:
    /** `tapeForSaveLock`, when given, is held under its save lock while the
        archive is written, so no save writes into the folder meanwhile. */
    BackupThread (const juce::File& library, const juce::String& reelName, const juce::File& target,
                  const TapeSection* tapeForSaveLock = nullptr,
                  std::function<void (juce::Result)> onFinished = {});

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    juce::File library, target;
    juce::String reelName;
    const TapeSection* tape;
    std::function<void (juce::Result)> onFinished;
    double progressValue = 0.0;
    juce::Result result = juce::Result::ok();
};
