/*
 * Puts panels on top of the machine picture, takes them off again, and opens the theme editor
 * window. Overlays are children of machinePanel found by component id, so opening the export panel
 * first removes an old one with the same id. Callbacks that may arrive after the editor has gone
 * hold a SafePointer and do nothing once it is null.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "EditorLayout.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "exchangescreens/ExportPanel.h"
#include "look/MachineFonts.h"
#include "look/ThemeEditorWindow.h"

void BrevoxaAudioProcessorEditor::mixdownButtonClicked()
{
    showExportPanel();
}

void BrevoxaAudioProcessorEditor::showExportPanel()
{
    // The same button ends a running live bounce: the bounce is stopped and its outcome shown, and
    // the export panel stays shut.
    if (! engine.isLiveBouncing())
    {
        openExportPanel();
        return;
    }

    const auto notice = ExportPanel::liveBounceEndNotice (engine.stopLiveBounce());
    showNotice (notice.title, notice.text);
}

void BrevoxaAudioProcessorEditor::openExportPanel()
{
    closeAllSecondaryWindows();
    removeOverlay (exportPanelId);

    // The default end: the longest recording on the reel, at least 5 s.
    const auto rate = juce::jmax (1.0, engine.slotSampleRate());
    // A recording of 480000 samples at 48000 Hz gives 10 s; a blank reel keeps the 5 s. The rate
    // is held at 1 or more so the division cannot be by zero.
    auto longest = 5.0;

    for (int t = 0; t < engine.getNumTapeTracks(); ++t)
        longest = juce::jmax (longest, engine.getTapeTrack (t)->getRecordedExtent() / rate);

    // Closing waits for the next message: the panel's own buttons call it from
    // inside the panel.
    const juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    auto* panel = new ExportPanel (engine, longest,
                                   [self]
                                   {
                                       juce::MessageManager::callAsync (
                                           [self]
                                           {
                                               if (self != nullptr)
                                                   self->removeOverlay (exportPanelId);
                                           });
                                   });
    panel->uploadCallback = [self] (juce::File file, juce::String title)
    {
        if (self != nullptr)
            self->handOffLoungeUpload (file.getFullPathName(), title);
    };
    panel->setComponentID (exportPanelId);
    machinePanel.addAndMakeVisible (panel);
    // The size must be set before placeOverlay, which centres the panel by its own width and
    // height.
    panel->setSize (ExportPanel::panelWidth, ExportPanel::panelHeight);
    placeOverlay (*panel);
    panel->toFront (true);
}

bool BrevoxaAudioProcessorEditor::canMixDown() const noexcept
{
    return true;
}

void BrevoxaAudioProcessorEditor::removeOverlay (const juce::String& componentId)
{
    if (auto* overlay = machinePanel.findChildWithID (componentId))
    {
        // A parent component does not own its children, so the panel made with new has to be
        // deleted here.
        machinePanel.removeChildComponent (overlay);
        delete overlay;
    }
}

void BrevoxaAudioProcessorEditor::placeOverlay (juce::Component& panel)
{
    const auto bounds =
        EditorLayout::centredIn ({ EditorLayout::designWidth, EditorLayout::designHeight },
                                 panel.getWidth(), panel.getHeight());
    // The overlay transform is worked out from plain bounds, so an earlier one is dropped first.
    panel.setTransform ({});
    panel.setBounds (bounds);
    panel.setTransform (EditorLayout::overlayTransform (
        bounds, EditorLayout::machineScale (getWidth(), getHeight()), MachineFonts::leastScale()));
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
