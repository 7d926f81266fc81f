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

/** Through the tape room when the window shows one (it loads only a listed
    reel); otherwise closes the editor's tool windows, loads the reel on the
    engine and gives the window a fresh editor over the display's work area. */
void load (MainWindow& window, BrevoxaAudioProcessor& engine, const juce::String& reelName);
} // namespace ReelInWindow
