#include "OfflineExportThread.h"

#include "engine/BrevoxaAudioProcessor.h"

OfflineExportThread::OfflineExportThread (BrevoxaAudioProcessor& e, const juce::File& outputFile,
                                          double startSeconds, double endSeconds,
                                          juce::Array<int> excludedTracks, bool bounceMode)
    : OfflineExportThread ("Exporting Tape...", e, outputFile, startSeconds, endSeconds,
                           std::move (excludedTracks))
{
    bounce = bounceMode;
}

OfflineExportThread::OfflineExportThread (const juce::String& title, BrevoxaAudioProcessor& e,
                                          const juce::File& targetFile, double startSeconds,
                                          double endSeconds, juce::Array<int> trackList)
    : juce::ThreadWithProgressWindow (title, true, true), engine (e), target (targetFile),
      start (startSeconds), end (endSeconds), tracks (std::move (trackList)),
      hold (e.holdForRender())
{
    getAlertWindow()->getProperties().set ("bodyText", " ");
}

bool OfflineExportThread::progressCallback (float fraction)
{
    setProgress (fraction);
    return ! threadShouldExit();
}

juce::Result OfflineExportThread::render()
{
    return engine.renderOfflineMixdown (
        target, start, end, [this] (float f) { return progressCallback (f); }, tracks, bounce);
}

void OfflineExportThread::run()
{
    // Nothing here touches the engine once the hold is let go.
    result = hold ? render()
                  : juce::Result::fail ("The machine closed before " + target.getFullPathName()
                                        + " could be written.");
    hold.release();
}

void OfflineExportThread::threadComplete (bool userPressedCancel)
{
    auto callback = std::move (completion);
    const auto file = target;
    const auto outcome = result;
    delete this;

    if (! userPressedCancel && callback != nullptr)
        callback (file, outcome);
}
