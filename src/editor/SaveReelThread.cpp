#include "SaveReelThread.h"

#include "engine/BrevoxaAudioProcessor.h"

SaveReelThread::SaveReelThread (BrevoxaAudioProcessor& e, int saveSlot, const juce::String& name)
    : WaitingProgressWindow ("Saving Reel...", true, false), engine (e), slot (saveSlot),
      newName (name)
{
    getAlertWindow()->getProperties().set ("bodyText", " ");
}

void SaveReelThread::run()
{
    setProgress (-1.0);
    setStatusMessage ("Writing audio to disk...");
    result = newName.isNotEmpty() ? engine.saveReelAs (newName) : engine.saveReel (slot);
}

void SaveReelThread::threadComplete (bool)
{
    auto completion = std::move (onComplete);
    const auto outcome = result;
    delete this;

    if (completion != nullptr)
        completion (outcome);
}
