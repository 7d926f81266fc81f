#include "OfflineExportThread.h"

#include "engine/BrevoxaAudioProcessor.h"

OfflineExportThread::OfflineExportThread (BrevoxaAudioProcessor& e, const juce::File& outputFile,
                                          double startSeconds, double endSeconds,
                                          juce::Array<int> excludedTracks, bool bounceMode)
    : OfflineExportThread ("Exporting Tape...", e, outputFile, startSeconds, endSeconds,
                           std::move (excludedTracks),
                           bounceMode ? RenderHolds::Work::bounce : RenderHolds::Work::mixdown)
{
    bounce = bounceMode;
}

OfflineExportThread::OfflineExportThread (const juce::String& title, BrevoxaAudioProcessor& e,
                                          const juce::File& targetFile, double startSeconds,
                                          double endSeconds, juce::Array<int> trackList,
                                          RenderHolds::Work work)
    : WaitingProgressWindow (title, true, true), engine (e), target (targetFile),
      start (startSeconds), end (endSeconds), tracks (std::move (trackList)),
      hold (e.holdForRender (work))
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
        target, start, end, [this] (float f) { return progressCallback (f); }, tracks, bounce,
        &tally);
}

void OfflineExportThread::run()
{
    // Nothing here touches the engine once the hold is let go. A save that
    // started first ends before the render suspends processing.
    if (hold && engine.waitForSavesBeforeRender())
    {
        result = render();

        if (result.wasOk() && afterRender != nullptr && tally.wroteEverySample())
            runAfterRender();
    }
    else if (hold && engine.renderStopWasAsked())
        tally.stopped = true;
    else
        result = juce::Result::fail ("The machine closed before " + target.getFullPathName()
                                     + " could be written.");

    hold.release();
}

void OfflineExportThread::runAfterRender()
{
    const EngineJob::ShouldStop stop = [this]
    { return threadShouldExit() || engine.rendersAreStopping(); };
    result = afterRender (stop);

    if (! stop())
        return;

    // Told as the same stop of the render is told.
    if (engine.renderStopWasAsked())
        tally.stopped = true;
    else if (engine.rendersAreStopping())
        result = juce::Result::fail ("The machine closed before " + target.getFullPathName()
                                     + " could be printed.");
    else
        afterRenderCancelled = true;
}

void OfflineExportThread::threadComplete (bool)
{
    auto callback = std::move (completion);
    auto cancelled = std::move (cancellation);
    const auto file = target;
    const auto outcome = result;
    // The render's own word, not the window's: a cancel pressed as the last
    // blocks went, or after the render ended, still finds a finished file.
    const auto wasCancelled =
        (tally.cancelled && ! tally.wroteEverySample()) || afterRenderCancelled;
    const auto kept = tally.targetKept ? targetUntouched
                                       : tally.fractionWritten() * juce::jmax (0.0, end - start);
    // Stopped by a quit, which said so: the target keeps what it held, and
    // no notice stands in the quit's way.
    const auto wasStopped = tally.stopped;
    const auto printCancelled = afterRenderCancelled;
    delete this;

    if (wasStopped)
        return;

    // A render that failed says so, cancelled or not.
    if (wasCancelled && (outcome.wasOk() || printCancelled))
    {
        if (cancelled != nullptr)
            cancelled (file, kept);
    }
    else if (callback != nullptr)
    {
        callback (file, outcome);
    }
}
