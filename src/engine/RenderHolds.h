#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>

/** The long jobs that use the engine from threads of their own (the export
    threads, an import print). Each takes a hold, naming its work, before its
    thread starts and lets it go after its last use of the engine. The
    engine's end, or a quit that asked to stop them, asks every job to stop;
    the end waits until every hold is let go, so that no job outlives the
    engine, as none of the engine's own jobs does.

    A reel save never runs beside such a job: a save asks for a turn, which
    is refused while a job holds the engine, and a job waits for a save that
    has its turn before it starts.

    Thread contract: take(), askToStop() and closeAndWait() on the message
    thread; a hold is let go on any thread; the rest on any thread. */
class RenderHolds
{
public:
    /** What holds the engine. */
    enum class Work
    {
        mixdown,
        stems,
        bounce,
        importPrint
    };

    /** "an export", "a stem export", "a bounce", "an import": for the
        sentences that say what runs. */
    static juce::String describe (Work work);

    /** One job's hold; empty when taken from closed holds. It moves and never
        copies, and lets go when it goes. */
    class Hold
    {
    public:
        Hold() noexcept = default;
        Hold (Hold&& other) noexcept
            : owner (std::exchange (other.owner, nullptr)), work (other.work)
        {
        }
        Hold& operator= (Hold&& other) noexcept;
        ~Hold() { release(); }

        /** Whether this holds the engine. Any thread. */
        explicit operator bool() const noexcept { return owner != nullptr; }

        /** Lets go; the hold is empty after. Any thread. */
        void release() noexcept;

        /** Leaves the job's own words of what it kept and what it did not,
            when a stop (askToStop) ended it: the one who asked (a quit) tells
            them, as the job's own Cancel would. Any thread, before release. */
        void tellStopped (const juce::String& words);

    private:
        friend class RenderHolds;
        Hold (RenderHolds& holds, Work w) noexcept : owner (&holds), work (w) {}

        RenderHolds* owner = nullptr;
        Work work = Work::mixdown;

        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

    /** A save's turn: while it lives no job starts its work. Empty when a job
        held the engine as it was asked for. */
    class SaveTurn
    {
    public:
        SaveTurn() noexcept = default;
        SaveTurn (SaveTurn&& other) noexcept : owner (std::exchange (other.owner, nullptr)) {}
        SaveTurn& operator= (SaveTurn&&) = delete;
        ~SaveTurn();

        explicit operator bool() const noexcept { return owner != nullptr; }

    private:
        friend class RenderHolds;
        explicit SaveTurn (RenderHolds& holds) noexcept : owner (&holds) {}

        RenderHolds* owner = nullptr;

        JUCE_DECLARE_NON_COPYABLE (SaveTurn)
    };

    RenderHolds() { noSave.signal(); }
    /** Closes and waits, if the owner did not. Message thread. */
    ~RenderHolds() { closeAndWait(); }

    /** A new hold for `work`, or an empty one once closed. Message thread. */
    Hold take (Work work);

    /** True once closed, or once asked to stop while a job runs: a job stops
        at its next block and drops what it would have replaced. Any thread. */
    bool shouldStop() const noexcept { return closed.load() || stopAsked.load(); }

    /** True once askToStop() reached running jobs, until the last let go:
        a stop the user asked for, not the engine's end. Any thread. */
    bool stopWasAsked() const noexcept { return stopAsked.load(); }

    /** Whether any job holds the engine now. Any thread. */
    bool anyHeld() const noexcept { return heldCount.load() > 0; }

    /** The work that holds the engine now (the first one named, when several
        do), or nothing. Any thread. */
    std::optional<Work> running() const noexcept;

    /** Asks every running job to stop, as the engine's end does, without
        closing: once the last one let go, new jobs run as before. Message thread. */
    void askToStop();

    /** Asks every job to stop and waits, without a bound, until every hold
        is let go: a job stops within a block. Message thread. */
    void closeAndWait();

    /** A turn for a save, or an empty one while a job holds the engine. Any
        thread but the audio thread. */
    SaveTurn turnForSave();

    /** Waits until no save has its turn; false when the job is to stop
        first. `whileWaiting`, when given, is told as the wait begins, only
        when a save has its turn. The job's thread, before its first use of
        the engine. */
    bool waitForSaves (const std::function<void()>& whileWaiting = {}) const;

    /** What the jobs that the last stop (askToStop) ended said they kept
        (Hold::tellStopped), oldest first; forgotten once taken. Message thread. */
    juce::StringArray takeStopReports();

    /** Whether a save has its turn now: a quit waits for it. Any thread. */
    bool anySaving() const { return ! noSave.wait (0); }

private:
    void letGo (Work work) noexcept;
    void endSave() noexcept;

    static constexpr size_t numWorks = 4;

    juce::CriticalSection lock;
    juce::WaitableEvent allLetGo{ true };
    juce::WaitableEvent noSave{ true }; // signalled while saves == 0
    int held = 0;                       // under the lock
    int saves = 0;                      // under the lock
    std::atomic<int> heldCount{ 0 };    // held, for readers that take no lock
    std::array<std::atomic<int>, numWorks> heldOf{};
    std::atomic<bool> closed{ false };
    std::atomic<bool> stopAsked{ false };
    juce::StringArray stopReports; // under the lock

    JUCE_DECLARE_NON_COPYABLE (RenderHolds)
};
