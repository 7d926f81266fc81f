#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;
class MainWindow;
class TapeRoomComponent;

/** Puts a reel handed to the application on the main window. Message thread. */
namespace ReelInWindow
{
/** The first tape room in the window's content, depth first; null when none. */
TapeRoomComponent* findTapeRoom (juce::Component* content);

/** Whether a reel handed to the application must wait: a render, print or
    import uses the tape (from a thread of its own), a reel loads, or a modal
    window (a progress window, a question) is up; a keyboard's focus lock,
    modal as it is, does not count. */
bool isBusy (MainWindow& window, const BrevoxaAudioProcessor& engine);

/** Through the editor's open (the recovery offer, then the load) when the
    window holds the editor, whichever screen it shows, for a library reel's
    name or a reel folder's full path; otherwise loads the reel on the engine
    and gives the window a fresh editor over the display's work area. */
void load (MainWindow& window, BrevoxaAudioProcessor& engine, const juce::String& reelName);
} // namespace ReelInWindow
