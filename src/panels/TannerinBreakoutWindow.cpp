/*
 * Opens the performance keyboard as a tool window: the constructor builds the component, gives it
 * to the window, sets limits and size, shows it, and only then asks for keyboard focus.
 */
#include "TannerinBreakoutWindow.h"

#include "look/WindowHelpers.h"

int TannerinBreakoutWindow::openingWidth (std::optional<juce::Rectangle<int>> userArea) noexcept
{
    // An area 1920 wide gives min(1400, 1880) = 1400; one 1366 wide gives 1326.
    return userArea.has_value() ? juce::jmin (widestOpening, userArea->getWidth() - 40)
                                : widestOpening;
}

TannerinBreakoutWindow::TannerinBreakoutWindow (BrevoxaAudioProcessor& engine,
                                                std::shared_ptr<SlotRack::InstrumentPlugin> slot,
                                                juce::Button* panelTouchButton)
    : ToolWindow ("Veloura Performance Keyboard", juce::Colour (0xff2b2b2b))
{
    content = new TannerinBreakoutComponent (engine, std::move (slot), panelTouchButton);
    // The window owns the component from here on; content stays a borrowed pointer for
    // getContent().
    setContentOwned (content, false);

    getToolConstrainer().setSizeLimits (400, 200, 4000, 1200);
    setSize (openingWidth (findMainWorkArea()), openingHeight);
    showOnTop (Sizing::resizable);
    content->grabKeyboardFocus();
}
