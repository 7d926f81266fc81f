#pragma once

#include "engine/AliveGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** Asks before another reel replaces one with unsaved work: "Save", "Don't
    Save" (confirmed, then the recovery copy goes) or "Cancel". Used by the
    editor's Open Reel and by a reel handed to the application. Message thread. */
namespace ReelOpenQuestion
{
/** Runs `openNow` at once when the reel on the machine is unnamed ("Untitled")
    or has nothing unsaved; otherwise shows the questions and runs it only after
    a successful save (on its progress thread, SaveReelThread::start) or a
    confirmed discard. A failed save shows "Save Failed" and opens nothing. `look` (may be null)
   dresses the dialogs; nothing runs once `alive` says the owner is gone. */
void askThenOpen (BrevoxaAudioProcessor& engine, juce::LookAndFeel* look, AliveGuard::Token alive,
                  std::function<void()> openNow);

juce::String questionText (const juce::String& currentReelName);
} // namespace ReelOpenQuestion
