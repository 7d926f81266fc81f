/*
 * Shows a component it owns and writes its size back through a reference, so the caller's variable
 * must outlive the window.
 */
#include "RhythmToolWindow.h"

#include "RhythmPanelGeometry.h"

#include "look/WindowHelpers.h"

RhythmToolWindow::RhythmToolWindow (const juce::String& title, juce::Component* content,
                                    juce::Point<int>& remembered, double aspect)
    : ToolWindow (title, juce::Colour (0xff2b2b2b)), rememberedSize (remembered)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::allButtons, false);
    setContentOwned (content, false);

    const auto size = RhythmPanelGeometry::firstWindowSize (rememberedSize, findMainWorkArea());
    setSize (size.x, size.y);
    getToolConstrainer().setFixedAspectRatio (aspect);
    showOnTop (Sizing::resizable);
    content->grabKeyboardFocus();
}

void RhythmToolWindow::resized()
{
    ToolWindow::resized();

    // Sizes met while hidden, minimised or very narrow are not kept, or the next window would open
    // with them.
    if (getWidth() > 200 && ! isMinimised() && isVisible())
        rememberedSize = { getWidth(), getHeight() };
}
