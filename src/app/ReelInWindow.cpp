#include "ReelInWindow.h"

#include "MainWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/FocusLockButton.h"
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

bool ReelInWindow::isBusy (MainWindow& window, const BrevoxaAudioProcessor& engine)
{
    if (engine.isRenderRunning())
        return true;

    if (auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent());
        editor != nullptr && editor->isLoadingReel())
        return true;

    // A keyboard's focus lock is modal, but no work: a reel may open under it.
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* modal = modals.getModalComponent (i);
            modal != nullptr && ! FocusLockButton::holdsKeyboardFocusOnly (*modal))
            return true;

    return false;
}

void ReelInWindow::load (MainWindow& window, BrevoxaAudioProcessor& engine,
                         const juce::String& reelName)
{
    // The editor's own open, whichever of its screens shows: the tape room's
    // would load only a reel its list shows, and only while it is the screen.
    if (auto* editor = dynamic_cast<BrevoxaAudioProcessorEditor*> (window.getContentComponent()))
    {
        // An imported backup is new to the list.
        if (auto* room = editor->getTapeRoom())
            room->refreshTapeList();

        editor->openReelFromTapeRoom (reelName);
        return;
    }

    // A reel that cannot be read leaves the machine as it was; the fresh editor
    // shows what the engine holds.
    engine.loadReel (reelName, 0);

    window.setContentOwned (engine.createEditor(), false);
    window.fillMainDisplayWorkArea();
}
