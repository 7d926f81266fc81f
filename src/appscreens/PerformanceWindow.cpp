#include "PerformanceWindow.h"

#include "PerformanceContent.h"
#include "look/WindowHelpers.h"

PerformanceWindow::PerformanceWindow (BrevoxaAudioProcessor& engine, juce::LookAndFeel& look)
    : juce::DocumentWindow ("Performance Monitor", juce::Colours::black,
                            juce::DocumentWindow::closeButton, false)
{
    setLookAndFeel (&look);
    // The native title bar first, so that the window is sized around the
    // content without a frame of its own.
    setUsingNativeTitleBar (true);
    setContentOwned (new PerformanceContent (engine), true);

    // On X11 an owned window would be embedded in its owner; the window stays
    // top-level and on top instead, as the other tool windows do.
    setResizable (false, false);
    addToDesktop (getDesktopWindowStyleFlags());
    centreWithSize (getWidth(), getHeight());
    constrainer.window = this;
    constrainer.preferredWidth = getWidth();
    constrainer.preferredHeight = getHeight();
    setConstrainer (&constrainer);
    setBounds (getBounds());
    setAlwaysOnTop (true);
    setVisible (true);
    setWantsKeyboardFocus (true);
}

PerformanceWindow::~PerformanceWindow()
{
    setConstrainer (nullptr);
    clearContentComponent();
    setLookAndFeel (nullptr);
}

bool PerformanceWindow::keyPressed (const juce::KeyPress& key)
{
    return handleToolWindowKey (*this, key);
}

void PerformanceWindow::closeButtonPressed()
{
    deleteWindowLater (*this);
}
