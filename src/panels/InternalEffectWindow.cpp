/*
 * Shows a built-in effect's panel in a resizable window and closes it once its insert has left the
 * engine's lists. The constructor sets up content and limits before showing the window; a timer
 * then repeats the list check.
 */
#include "InternalEffectWindow.h"
#include "EffectPanelText.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"

InternalEffectWindow::InternalEffectWindow (BrevoxaAudioProcessor& e, int type,
                                            std::shared_ptr<SlotRack::InsertPlugin> slot)
    : ToolWindow (EffectPanelText::windowTitle (type), looksWindowGround),
      insertSlot (std::move (slot)), engine (e)
{
    using namespace EffectPanelGeometry;
    // The window takes ownership through setContentOwned; editor is only a borrowed pointer.
    editor = new BuiltInEffectEditor (engine, type, insertSlot);
    setContentOwned (editor, true);

    auto& limits = getToolConstrainer();
    limits.setFixedAspectRatio ((double) pictureWidth / pictureHeight);
    const auto least = leastWindowSize (MachineFonts::leastScale());
    limits.setSizeLimits (least.x, least.y, pictureWidth, pictureHeight);
    showOnTop (Sizing::resizable);

    // An aux return has no insert to look for, so its window runs no timer.
    if (insertSlot != nullptr)
        startTimer (200);
}

InternalEffectWindow::~InternalEffectWindow()
{
    stopTimer();
}

bool InternalEffectWindow::isInsertListed (BrevoxaAudioProcessor& e,
                                           const SlotRack::InsertPlugin* slot)
{
    const auto& slots = e.getSlots();

    for (const auto* list : { &slots.inputInserts, &slots.trackInserts, &slots.masterInserts })
        for (const auto& listed : *list)
            if (listed.get() == slot)
                return true;

    return false;
}

void InternalEffectWindow::timerCallback()
{
    // A hidden window is left alone, but its timer keeps running, so the check resumes once it is
    // visible.
    if (insertSlot != nullptr && isVisible() && ! isInsertListed (engine, insertSlot.get()))
    {
        // Stopped first so that no later tick asks to close again.
        stopTimer();
        closeButtonPressed();
    }
}
