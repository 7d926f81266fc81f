#include "ReelInWindow.h"

#include "MainWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "taperoom/TapeRoomComponent.h"

TapeRoomComponent* ReelInWindow::findTapeRoom (juce::Component* content)
{
    if (content == nullptr)
        return nullptr;

    if (auto* room = dynamic_cast<TapeRoomComponent*> (content))
        return room;

    for (auto* child : content->getChildren())
        if (auto* room = findTapeRoom (child))
            return room;

    return nullptr;
}

void ReelInWindow::load (MainWindow& window, BrevoxaAudioProcessor& engine,
                         const juce::String& reelName)
{
    if (auto* room = findTapeRoom (window.getContentComponent()))
    {
        room->selectAndLoadTape (reelName);
        return;
    }

    if (auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent()))
        editor->closeAllSecondaryWindows();

    // A reel that cannot be read leaves the machine as it was; the fresh editor
    // shows what the engine holds.
    engine.loadReel (reelName, 0);

    window.setContentOwned (engine.createEditor(), false);
    window.fillMainDisplayWorkArea();
}
