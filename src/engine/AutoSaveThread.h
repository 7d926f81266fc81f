#pragma once

#include "BrevoxaAudioProcessor.h"

#include <atomic>
#include <functional>

/** The engine's background copies of the loaded reel: every minute with
    unsaved changes the recovery copy (slot -1), and at the interval that
    AUTO_SAVE_INTERVAL chooses the auto-save copy (slot 1); nothing in a minute
    that ends while recording. The minute count starts with the thread and runs
    on through recording and "Off", so the first minute after either that
    reaches the interval saves at once. Saves go through the engine's
    saveReel, which leaves processing running; a copy that had to wait for
    the save lock (a save of the reel held it) looks again once it has it,
    and writes nothing when that save left nothing unsaved.
    A copy that a render refused is tried again each second until the render
    has ended; one the disk refused, at the next minute, with one "Auto-Save
    Failed" notice that gives the system's reason until a copy lands again.

    The quit asks the engine's own thread (the statics below) for a recovery
    copy at once, and to end its copies before the application ends. */
class BrevoxaAudioProcessor::AutoSaveThread : public juce::Thread
{
public:
    /** One second of the schedule: returns once it has passed or the thread
        was asked to stop. Tests give their own clock. */
    using Second = std::function<void (juce::Thread&)>;

    /** The thread is "AutoSaver"; without a clock a second is the thread's own
        1-second wait, which a stop request ends at once. Message thread. */
    explicit AutoSaveThread (BrevoxaAudioProcessor& owner, Second second = {});
    ~AutoSaveThread() override;

    /** Minutes of 60 seconds, until asked to stop. The auto-save thread. */
    void run() override;

    /** Minutes per auto-save copy of an AUTO_SAVE_INTERVAL choice; 0 for "Off"
        and anything unknown. Any thread. */
    static int intervalMinutes (int choice) noexcept;

    /** Asks `engine`'s own thread for the recovery copy now, whatever the
        minute and also while recording: written within a second once no
        render holds the tape, when the reel has unsaved changes. Message thread. */
    static void askForRecoveryCopy (BrevoxaAudioProcessor& engine);

    /** Whether a recovery copy asked for is still to land (a render or a
        refusing disk holds it up). Any thread. */
    static bool isRecoveryCopyAsked (const BrevoxaAudioProcessor& engine);

    /** Ends `engine`'s copies for good, before the application ends: none
        begins after this, and one being written ends whole. Message thread. */
    static void stopCopies (BrevoxaAudioProcessor& engine);

    /** Whether the thread has ended, so that no copy can still be written. Any thread. */
    static bool haveCopiesStopped (const BrevoxaAudioProcessor& engine);

private:
    /** One minute has ended: m counts minutes, a is the one of the last
        auto-save check. */
    void minutePassed (int& m, int& a);

    /** A copy that is due until it lands. */
    struct Copy
    {
        int slot;
        bool due = false, refusedByRender = false;
    };

    /** Writes the due copies; with `afterRender`, only those a render refused,
        once no render runs. */
    void writeDue (bool afterRender);
    /** Writes the recovery copy asked for, once no render runs. */
    void writeAsked();
    /** Writes `copy` when the reel has unsaved changes (looking again once no
        save holds the lock); true once nothing is left to write. */
    bool write (Copy& copy);

    /** The thread of `engine`, which makes it as this class. */
    static AutoSaveThread& of (const BrevoxaAudioProcessor& engine);

    BrevoxaAudioProcessor& engine;
    Second second;
    Copy recovery{ recoverySlot }, autoSave{ autoSaveSlot };
    /** Whether the disk's refusal was told since the last copy landed. */
    bool failureTold = false;
    std::atomic<bool> copyAsked{ false };

    JUCE_DECLARE_NON_COPYABLE (AutoSaveThread)
};
