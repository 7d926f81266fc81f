#include "BrevoxaAudioProcessorEditor.h"

#include "appscreens/SettingsPanel.h"

namespace
{
constexpr const char* settingsPanelId = "settings_panel";
} // namespace

void BrevoxaAudioProcessorEditor::setupButtonClicked()
{
    // SETUP toggles the panel.
    if (closeSettingsPanel())
        return;

    closeAllSecondaryWindows();
    openSettingsPanel (SettingsPanel::audioPage);
}

void BrevoxaAudioProcessorEditor::openSettingsPanel (int tab)
{
    closeSettingsPanel();

    // The panel's close button must not delete the panel inside its own click:
    // the removal waits for the next message, and finds the editor gone when it
    // went first.
    const juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    const auto closeLater = [self]
    {
        juce::MessageManager::callAsync (
            [self]
            {
                if (self != nullptr)
                    self->closeSettingsPanel();
            });
    };

    auto* panel = new SettingsPanel (*this, closeLater, tab);
    panel->setComponentID (settingsPanelId);
    machinePanel.addAndMakeVisible (panel);
    placeOverlay (*panel);
}

bool BrevoxaAudioProcessorEditor::closeSettingsPanel()
{
    auto* panel = machinePanel.findChildWithID (settingsPanelId);

    if (panel == nullptr)
        return false;

    machinePanel.removeChildComponent (panel);
    delete panel;
    return true;
}

const juce::StringArray& BrevoxaAudioProcessorEditor::getShortcutActions() const
{
    return ShortcutTable::actionNames();
}

juce::String BrevoxaAudioProcessorEditor::getShortcutKeyText (const juce::String& action) const
{
    return shortcuts.keyText (action);
}
