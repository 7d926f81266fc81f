#include "OfflineStemExportThread.h"

#include "engine/BrevoxaAudioProcessor.h"

OfflineStemExportThread::OfflineStemExportThread (BrevoxaAudioProcessor& e,
                                                  const juce::File& folder, double startSeconds,
                                                  double endSeconds, juce::Array<int> trackList)
    : OfflineExportThread ("Exporting Stems...", e, folder, startSeconds, endSeconds,
                           std::move (trackList), true, true)
{
}

juce::Result OfflineStemExportThread::render()
{
    return engine.renderStems (
        target, start, end, [this] (float f) { return progressCallback (f); }, tracks, firstFlag,
        secondFlag);
}
