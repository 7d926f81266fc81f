/*
 * Builds the drum pad tool window around a new pads component and hands that component back under
 * its own type.
 */
#include "DrumPadsWindow.h"

#include "DrumPadsComponent.h"
#include "RhythmPanelGeometry.h"

juce::Point<int> DrumPadsWindow::rememberedSize{ 800, 350 };

DrumPadsWindow::DrumPadsWindow (BrevoxaAudioProcessor& engine,
                                std::shared_ptr<SlotRack::InstrumentPlugin> slot)
    : RhythmToolWindow ("Kadrilo Drum Pads", new DrumPadsComponent (engine, std::move (slot)),
                        rememberedSize, RhythmPanelGeometry::drumPadsAspect)
{
}

DrumPadsComponent& DrumPadsWindow::getPads() noexcept
{
    // The cast relies on the constructor having passed a DrumPadsComponent as the content.
    return *static_cast<DrumPadsComponent*> (getContentComponent());
}
