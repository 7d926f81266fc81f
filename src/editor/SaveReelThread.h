#pragma once

#include "look/WaitingProgressWindow.h"

class BrevoxaAudioProcessor;

/** Saves the loaded reel behind a "Saving Reel..." progress window with an
    endless bar: under a new name (saveReelAs) when one is given, else into a
    slot of its own folder. The completion function gets the save's result on
    the message thread; then the thread deletes itself. Created on the heap and
    started with launchThread(). */
class SaveReelThread : public WaitingProgressWindow
{
public:
    using Completion = std::function<void (const juce::Result&)>;

    /** Message thread. */
    SaveReelThread (BrevoxaAudioProcessor& engine, int slot, const juce::String& newName);

    /** Runs once, on the message thread, after the save. */
    Completion onComplete;

    /** The save's thread. */
    void run() override;
    /** Message thread: reports and deletes this. */
    void threadComplete (bool userPressedCancel) override;

private:
    BrevoxaAudioProcessor& engine;
    int slot;
    juce::String newName;
    juce::Result result = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveReelThread)
};
