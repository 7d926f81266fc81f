#pragma once

#include "look/WaitingProgressWindow.h"

class BrevoxaAudioProcessor;

/** Saves the loaded reel on a thread of its own behind a "Saving Reel..."
    progress window (an endless bar, and a text that says what is written and
    why the machine waits): under a new name (saveReelAs) when one is given,
    else into a slot of its own folder. The completion function gets the
    save's result on the message thread; then the thread deletes itself.
    Created on the heap and started with launchThread(), or through start().

    start() is the one way the user's saves run: the message thread never
    writes a reel, nor waits for the save lock. A save that finds another one
    writing (an auto-save copy) waits for it on its own thread, behind its
    window. */
class SaveReelThread : public WaitingProgressWindow
{
public:
    using Completion = std::function<void (const juce::Result&)>;
    using Notice = std::function<void (const juce::String& title, const juce::String& text)>;

    /** A save, and what waits for it. */
    struct Job
    {
        int slot = 0;                      // 0 the reel's own folder, 2 to 4 a state
        juce::String newName;              // a Save As under this name when set
        juce::LookAndFeel* look = nullptr; // the window's and the notice's; null: the default
        /** Runs first when the save has ended, whatever its result: what the
            screen shows of any save. */
        Completion ended;
        /** Runs after a save that worked: what waited for it. */
        std::function<void()> then;
        /** What a failed save stopped, told after its reason. */
        juce::String whatStops;
        /** Shows a failure; a warning notice (Question::tell) when empty. */
        Notice tell;
    };

    /** Runs `job`: the save behind its window, then `ended`, then `then` for
        a save that worked or the "Save Failed" notice, which says why and
        what did not happen. Message thread. */
    static void start (BrevoxaAudioProcessor& engine, Job job);

    /** The window's text for a save of `reelName` into `slot`, or under `newName` when set. */
    static juce::String statusText (const juce::String& reelName, int slot,
                                    const juce::String& newName);

    /** The failure notice's text: the save's own reason (which names the reel,
        the disk and what was kept), then `whatStops`. */
    static juce::String failureText (const juce::Result& result, const juce::String& whatStops);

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
