/*
 * Gives the shared export thread a folder as its target and replaces its mixdown with a stem
 * render, which run() calls while the hold is held.
 */
#include "OfflineStemExportThread.h"

#include "engine/BrevoxaAudioProcessor.h"

OfflineStemExportThread::OfflineStemExportThread (BrevoxaAudioProcessor& e,
                                                  const juce::File& folder, double startSeconds,
                                                  double endSeconds, juce::Array<int> trackList)
    : OfflineExportThread ("Exporting Stems...", e, folder, startSeconds, endSeconds,
                           std::move (trackList), RenderHolds::Work::stems)
{
}

// `tracks` names the tracks to render here, where the base's mixdown takes them as left out.
juce::Result OfflineStemExportThread::render()
{
    const auto bothAuxReturns = true;
    return engine.renderStems (
        target, start, end, [this] (float f) { return progressCallback (f); }, tracks,
        bothAuxReturns, bothAuxReturns, &tally);
}
