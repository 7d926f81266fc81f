#include "OfflineExportThread.h"

#include "engine/BrevoxaAudioProcessor.h"

OfflineExportThread::OfflineExportThread (BrevoxaAudioProcessor& e, const juce::File& outputFile,
                                          double startSeconds, double endSeconds,
                                          juce::Array<int> excludedTracks, bool bounceMode)
    : OfflineExportThread (bounceMode ? bounceTitle : mixdownTitle, e, outputFile, startSeconds,
                           endSeconds, std::move (excludedTracks),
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
    writing = writingStatus (work);
    setStatusMessage (writing);
}

juce::String OfflineExportThread::writingStatus (RenderHolds::Work work) const
{
    switch (work)
    {
    case RenderHolds::Work::stems:
        return "Writing the stems into " + target.getFullPathName() + "...";
    case RenderHolds::Work::bounce:
        return "Rendering the tracks to print them onto the tape...";
    case RenderHolds::Work::mixdown:
    case RenderHolds::Work::importPrint:
        break;
    }

    return "Writing " + target.getFullPathName() + "...";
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
    const auto waited = hold
                        && engine.waitForSavesBeforeRender (
                            [this]
                            {
                                setStatusMessage ("Waiting for the reel's save to end; "
                                                  "the export begins once it has.");
                                waitsForASave();
                            });

    if (waited)
    {
        setStatusMessage (writing);
        result = render();

        if (result.wasOk() && afterRender != nullptr && tally.wroteEverySample())
            runAfterRender();
    }
    else if (hold && engine.renderStopWasAsked())
    {
        tally.stopped = true;
        result = juce::Result::fail (target.getFullPathName()
                                     + " was not written: the stop came before it began.");
    }
    else
        result = juce::Result::fail ("The machine closed before " + target.getFullPathName()
                                     + " could be written.");

    // A quit's stop: the quit tells what was kept.
    if (tally.stopped)
        hold.tellStopped (stopWords != nullptr ? stopWords (result) : result.getErrorMessage());

    hold.release();
}

void OfflineExportThread::runAfterRender()
{
    const EngineJob::ShouldStop stop = [this]
    { return threadShouldExit() || engine.rendersAreStopping(); };
    result = afterRender (stop);

    if (! stop())
        return;

    // Told as the same stop of the render is told, also when it landed whole
    // as the stop came: the quit tells which.
    if (engine.renderStopWasAsked())
        tally.stopped = true;
    // What landed whole is finished, whatever was asked after its last look
    // at the stop.
    else if (result.wasOk())
        return;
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
    auto last = std::move (ended);
    const auto file = target;
    const auto outcome = result;
    const auto told = tally;
    // The render's own word, not the window's: a cancel pressed as the last
    // blocks went, or after the render ended, still finds a finished file.
    const auto wasCancelled =
        (tally.cancelled && ! tally.wroteEverySample()) || afterRenderCancelled;
    const auto kept = tally.targetKept ? targetUntouched
                                       : tally.fractionWritten() * juce::jmax (0.0, end - start);
    // Stopped by a quit, which tells what was kept: no notice stands in its way.
    const auto wasStopped = tally.stopped;
    const auto printCancelled = afterRenderCancelled;
    delete this;

    // A render that failed says so, cancelled or not.
    if (! wasStopped)
    {
        if (wasCancelled && (outcome.wasOk() || printCancelled))
        {
            if (cancelled != nullptr)
                cancelled (file, told, kept);
        }
        else if (callback != nullptr)
        {
            callback (file, outcome);
        }
    }

    if (last != nullptr)
        last();
}
