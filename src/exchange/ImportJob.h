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

    /** The title of the summary notice. */
    static constexpr const char* summaryTitle = "Import Audio";

    /** Message thread. */
    ImportJob (BrevoxaAudioProcessor& engine, Settings settings);

    /** Prints every file in order, then posts the summary when there is one;
        returns its text (empty when everything printed whole). Once
        `shouldStop` says yes it ends without a summary, leaving what it had
        not printed whole untouched. The import thread (or a test's). */
    juce::String run (const EngineJob::ShouldStop& shouldStop = {});

    /** Runs `job` on a thread its engine owns, then calls `then` on the
        message thread however the job ended (stopped, or its engine gone
        meanwhile): `then` must reach the engine only through a guard.
        Message thread. */
    static void start (std::shared_ptr<ImportJob> job, std::function<void()> then);

    /** Files done / files, -1 while a single file prints (no measure). Any thread. */
    double getProgress() const noexcept { return progress.load(); }

private:
    BrevoxaAudioProcessor& engine;
    juce::WeakReference<BrevoxaAudioProcessor> messagesTo;
    Settings settings;
    std::atomic<double> progress{ -1.0 };
};
