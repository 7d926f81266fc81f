#include "BrevoxaAudioProcessorEditor.h"

#include "MachineStatus.h"
#include "engine/BrevoxaAudioProcessor.h"

void BrevoxaAudioProcessorEditor::playClicked()
{
    engine.setTransportState (BrevoxaAudioProcessor::playing);
}

void BrevoxaAudioProcessorEditor::stopClicked()
{
    engine.setTransportState (BrevoxaAudioProcessor::stopped);
}

void BrevoxaAudioProcessorEditor::recordClicked()
{
    engine.recordButtonPressed();
}

void BrevoxaAudioProcessorEditor::windButtonClicked (int state)
{
    // Momentary winding while held comes with the shortcuts and value-entry issue.
    engine.setTransportState (state);
}

void BrevoxaAudioProcessorEditor::returnToZeroClicked()
{
    engine.returnToZero();

    // The strip keeps its span and shows the zero point's place in the cycle.
    auto start = std::fmod (engine.getZeroOffset(), TapeStripComponent::cycleSeconds);

    if (start < 0.0)
        start += TapeStripComponent::cycleSeconds;

    tapeStrip.setViewRange (start, tapeStrip.getViewSpanSeconds());
}

void BrevoxaAudioProcessorEditor::setZeroClicked()
{
    engine.setZeroPoint();
}

void BrevoxaAudioProcessorEditor::setLoopIn()
{
    engine.setLoopInHere();
    repaint();
}

void BrevoxaAudioProcessorEditor::setLoopOut()
{
    engine.setLoopOutHere();
    repaint();
}

void BrevoxaAudioProcessorEditor::clearLoop()
{
    engine.clearLoop();
    repaint();
}

void BrevoxaAudioProcessorEditor::toggleLoop()
{
    engine.toggleLoop();
    repaint();
}

void BrevoxaAudioProcessorEditor::cutLoop()
{
    engine.cutLoopRegion();
}

void BrevoxaAudioProcessorEditor::toggleClick()
{
    const auto tempo = engine.getProjectTempo() > 0.0 ? engine.getProjectTempo() : 120.0;
    const auto beats = engine.getBeatsPerBar() >= 1 ? engine.getBeatsPerBar() : 4;
    const auto unit = engine.getBeatUnit() >= 1 ? engine.getBeatUnit() : 4;
    engine.setClickEnabled (clickButton.getToggleState(), tempo, beats, unit,
                            engine.getStoredClickSubdivision());
}

void BrevoxaAudioProcessorEditor::toggleDirectMonitor()
{
    if (auto* p = parameter ("DIRECT_MON"))
        p->setValueNotifyingHost (monitorButton.getToggleState() ? 1.0f : 0.0f);
}

void BrevoxaAudioProcessorEditor::toggleWaveform()
{
    if (auto* p = parameter ("SHOW_WAVE"))
        p->setValueNotifyingHost (waveButton.getToggleState() ? 1.0f : 0.0f);
}

void BrevoxaAudioProcessorEditor::clearDefects()
{
    engine.clearTapeDefects();
}

void BrevoxaAudioProcessorEditor::openMasterInserts()
{
    if (auto* window = masterInsertWindow.getComponent())
    {
        window->toFront (true);
        return;
    }

    // The master insert window comes with the plug-in windows; until then the
    // button opens nothing.
}

void BrevoxaAudioProcessorEditor::pageTracks()
{
    const auto page = MachineStatus::nextTrackPage (trackPageOffset, engine.getNumTapeTracks());
    trackPageOffset = page.offset;

    if (console != nullptr)
        console->setTrackPage (trackPageOffset);

    pageTracksButton.setButtonText (page.caption);
}
