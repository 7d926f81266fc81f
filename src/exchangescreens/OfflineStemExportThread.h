#pragma once

#include "OfflineExportThread.h"

/** Renders a stem per listed track and per aux return into a folder behind an
    "Exporting Stems..." progress window, as OfflineExportThread does a
    mixdown; the completion gets the folder. */
class OfflineStemExportThread : public OfflineExportThread
{
public:
    /** Message thread. */
    OfflineStemExportThread (BrevoxaAudioProcessor& engine, const juce::File& folder, double start,
                             double end, juce::Array<int> tracks);

protected:
    juce::Result render() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineStemExportThread)
};
