#include "BrevoxaAudioProcessorEditor.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/ThemeEditorWindow.h"

void BrevoxaAudioProcessorEditor::mixdownButtonClicked()
{
    // Without a live bounce MIXDOWN opens the export panel ("export_overlay"),
    // which comes with the export work; until then it does nothing.
    if (! engine.isLiveBouncing())
        return;

    const auto file = engine.getLiveBounceFile();
    engine.stopLiveBounce();

    // The writer reports nothing itself: a file that is not there after the
    // close was never written.
    if (file.existsAsFile() && file.getSize() > 0)
        showNotice ("Mixdown Complete", "Live mixdown saved to:\n" + file.getFullPathName());
    else
        showNotice ("Mixdown Failed",
                    "The live mixdown could not be written to:\n" + file.getFullPathName());
}

bool BrevoxaAudioProcessorEditor::canMixDown() const noexcept
{
    return engine.isLiveBouncing();
}

void BrevoxaAudioProcessorEditor::removeOverlay (const juce::String& componentId)
{
    if (auto* overlay = machinePanel.findChildWithID (componentId))
    {
        machinePanel.removeChildComponent (overlay);
        delete overlay;
    }
}

void BrevoxaAudioProcessorEditor::dustCoverTakenOff()
{
    flatLook.setThemeSwitch ("showDustCover", false);
}

void BrevoxaAudioProcessorEditor::openThemeEditor()
{
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);

    // The window owns itself and deletes itself when closed or reset.
    new ThemeEditorWindow (*this, flatLook,
                           [self]
                           {
                               if (self != nullptr)
                                   self->backgroundCache = {};
                           });
}
