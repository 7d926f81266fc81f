/*
 * Opens the editor's secondary windows and info panels, and passes a mixdown on to the listening
 * room. Ownership differs: the editor owns the info panels, only watches the performance window,
 * and keeps no pointer to the reorder window. Callbacks that may run after the editor has gone
 * hold a SafePointer and then do nothing.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "TrackReorderWindow.h"
#include "appscreens/AboutPanel.h"
#include "appscreens/CreditsPanel.h"
#include "appscreens/PerformanceWindow.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/ProjectAddresses.h"

namespace
{
constexpr int aboutCommand = 58;
constexpr int infoPanelWidth = 480, infoPanelHeight = 420;
} // namespace

void BrevoxaAudioProcessorEditor::openTrackReorderWindow()
{
    // The window owns itself and may outlive the editor.
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    new TrackReorderWindow (engine,
                            [self]
                            {
                                if (auto* editor = self.getComponent())
                                    editor->refreshConsole();
                            });
}

void BrevoxaAudioProcessorEditor::showInfoPanel (int command)
{
    // Any command other than aboutCommand means the credits. closeInfoPanel chooses the same way,
    // so the captured command leads back to the same member.
    const auto about = command == aboutCommand;
    auto& panel = about ? aboutPanel : creditsPanel;

    // A panel of the same kind gives way to the new one.
    panel.reset();

    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    auto close = [self, command]
    {
        if (auto* editor = self.getComponent())
            editor->closeInfoPanel (command);
    };

    if (about)
        panel = std::make_unique<AboutPanel> (close, ProjectAddresses::current().serviceUrl);
    else
        panel = std::make_unique<CreditsPanel> (close);

    panel->setComponentID (about ? "about_panel" : "special_thanks_panel");
    addAndMakeVisible (*panel);
    panel->centreWithSize (infoPanelWidth, infoPanelHeight);
    panel->toFront (false);
}

void BrevoxaAudioProcessorEditor::closeInfoPanel (int command)
{
    auto& panel = command == aboutCommand ? aboutPanel : creditsPanel;

    if (panel == nullptr)
        return;

    // The panel's own CLOSE key is calling: it leaves the editor now and is
    // deleted by a message, after that click has returned.
    panel->setVisible (false);
    removeChildComponent (panel.get());
    // Releasing empties the member at once, so a new panel can open before the old one is deleted.
    // The message holds the last reference, and its empty lambda deletes the panel when it is
    // destroyed.
    std::shared_ptr<juce::Component> leaving (panel.release());
    juce::MessageManager::callAsync ([leaving] {});
}

void BrevoxaAudioProcessorEditor::showPerformanceMonitor()
{
    // An open window is brought forward, so there is no second one.
    if (auto* window = performanceWindow.getComponent())
    {
        window->toFront (true);
        return;
    }

    performanceWindow = new PerformanceWindow (engine, getCurrentLook());
}

void BrevoxaAudioProcessorEditor::handOffLoungeUpload (const juce::String& filePath,
                                                       const juce::String& title)
{
    // The path and title are captured by value, as the caller's strings may be gone when the
    // message runs.
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<BrevoxaAudioProcessorEditor> (this), filePath, title]
        {
            if (self != nullptr && self->listeningRoom != nullptr)
                self->listeningRoom->uploadMixdown (filePath, title);
        });
}
