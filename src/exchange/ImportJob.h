#pragma once

#include "engine/BrevoxaAudioProcessor.h"

#include <atomic>

/** One import of audio files onto the reel's tracks, GUI-free: each file is
    printed through the engine's printFileToTrack onto the next free tracks
    (a split stereo file takes two and is grouped when asked), and one notice
    afterwards names every file that was not printed, or was cut or mended,
    and why.

    The job holds the engine through its weak reference and stops when the
    engine has gone. Made on the message thread; run on the import thread. */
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
        returns its text (empty when everything printed whole). The import
        thread (or a test's). */
    juce::String run();

    /** Files done / files, -1 while a single file prints (no measure). Any thread. */
    double getProgress() const noexcept { return progress.load(); }

private:
    juce::WeakReference<BrevoxaAudioProcessor> engine;
    Settings settings;
    std::atomic<double> progress{ -1.0 };
};
