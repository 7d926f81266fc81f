/*
 * Puts the step grid's component into a tool window and lends it a static size, so a later window
 * opens as large as the last one.
 */
#include "RhythmBreakoutWindow.h"

#include "RhythmBreakoutComponent.h"
#include "RhythmPanelGeometry.h"

juce::Point<int> RhythmBreakoutWindow::rememberedSize{ 1100, 700 };

RhythmBreakoutWindow::RhythmBreakoutWindow (BrevoxaAudioProcessor& engine,
                                            std::shared_ptr<SlotRack::InstrumentPlugin> slot)
    : RhythmToolWindow ("Kadrilo Sequencer", new RhythmBreakoutComponent (engine, std::move (slot)),
                        rememberedSize, RhythmPanelGeometry::sequencerAspect)
{
}

RhythmBreakoutComponent& RhythmBreakoutWindow::getSequencer() noexcept
{
    // Valid while the constructor's component stays the content.
    return *static_cast<RhythmBreakoutComponent*> (getContentComponent());
}
