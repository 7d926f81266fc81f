/*
 * Wraps a PerformanceContent in a tool window that owns it and only borrows the caller's look.
 */
#include "PerformanceWindow.h"

#include "PerformanceContent.h"

PerformanceWindow::PerformanceWindow (BrevoxaAudioProcessor& engine, juce::LookAndFeel& look)
    : ToolWindow ("Performance Monitor", juce::Colours::black)
{
    setLookAndFeel (&look);
    setContentOwned (new PerformanceContent (engine), true);
    showOnTop();
}

PerformanceWindow::~PerformanceWindow()
{
    // The content goes first, while the look is still set.
    clearContentComponent();
    setLookAndFeel (nullptr);
}
