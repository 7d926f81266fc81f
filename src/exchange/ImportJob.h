#pragma once

#include "engine/BrevoxaAudioProcessor.h"

#include <atomic>
#include <functional>
#include <memory>

/** One import of audio files onto the reel's tracks, GUI-free: each file is
    printed through the engine's printFileToTrack onto the next free tracks
    (a split stereo file takes two and is grouped when asked), and one notice
    afterwards names every file that was not printed, or was cut or mended,
    and why.

    The job uses the engine directly: it runs on a thread the engine owns
    (start), whose destructor stops it between files or between blocks of a
    print and waits for it. What it posts to the message thread carries the
    engine's weak reference, so it reaches the engine only while it lives.
    Made on the message thread; run on the import thread. */
class ImportJob
{
public:
    struct Settings
    {
        juce::Array<juce::File> files;
        int firstTrack = 0;                                 // 0-based
        double insertTime = 1.0;                            // seconds after the zero point
        int mode = BrevoxaAudioProcessor::printSplitStereo; // for files of 2 or more channels
        float drive = 1.0f;                                 // linear gain into the record path
        bool tapePhysics = false, gainAndEq = false, autoName = false, autoGroup = true;
    };

    /** The titles of the summary notice: of an import that ran to its end,
        and of one that a stop (its Cancel, a quit's) ended early. */
    static constexpr const char* summaryTitle = "Import Audio";
    static constexpr const char* stoppedTitle = "Import Stopped";

    /** Where a print landed, as the summaries say it: "Track 3", or
        "Tracks 3 & 4" for a pair from `firstTrack` (0-based). */
    static juce::String tracksText (int firstTrack, bool pair);

    /** Message thread. */
    ImportJob (BrevoxaAudioProcessor& engine, Settings settings);

    /** Prints every file in order and returns its summary: empty when every
        file printed whole; else what was printed where, and what was not and
        why. A stop (`shouldStop`, or cancel()) is heard at every stage of a
        print; the file it meets stays off the tape unless it had landed
        whole, the files after it are not printed, and the summary, under
        stoppedTitle, names each file and whether it landed. Posts the summary
        as a notice, except after a stop that was not its own (a quit's, which
        takes the words through start, or the engine's end). The import
        thread (or a test's). */
    juce::String run (const EngineJob::ShouldStop& shouldStop = {});

    /** Runs `job` on a thread its engine owns, then calls `then` on the
        message thread however the job ended (stopped, or its engine gone
        meanwhile): `then` must reach the engine only through a guard. A stop
        asked through the engine (a quit's) gets the job's summary through
        the engine's takeStopReports. Message thread. */
    static void start (std::shared_ptr<ImportJob> job, std::function<void()> then);

    /** The import's Cancel: stops it as a quit's stop does, and its summary
        says what landed. Any thread. */
    void cancel() noexcept { cancelled.store (true); }
    bool wasCancelled() const noexcept { return cancelled.load(); }

    /** Whether its last run heard a stop (its summary then names every
        file). Any thread, once run returned. */
    bool heardAStop() const noexcept { return stopHeard.load(); }

    /** Files done / files, -1 while a single file prints (no measure). Any thread. */
    double getProgress() const noexcept { return progress.load(); }

    /** Told as the job begins to wait for a reel save that has its turn. Set
        before start; the import thread. */
    std::function<void()> onWaitForSave;

private:
    BrevoxaAudioProcessor& engine;
    juce::WeakReference<BrevoxaAudioProcessor> messagesTo;
    Settings settings;
    std::atomic<double> progress{ -1.0 };
    std::atomic<bool> cancelled{ false }, stopHeard{ false };
};
