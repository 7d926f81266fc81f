#include "SafeAlertWindow.h"

#include "WindowHelpers.h"

SafeAlertWindow::SafeAlertWindow (const juce::String& title, const juce::String& message,
                                  juce::MessageBoxIconType icon)
    : juce::AlertWindow (title, message, icon, nullptr)
{
    if (const auto area = findMainWorkArea())
        workArea = *area;

    startTimer (300);
}

SafeAlertWindow::~SafeAlertWindow()
{
    stopTimer();
}

void SafeAlertWindow::timerCallback()
{
    const auto area = findMainWorkArea();

    if (! area.has_value() || *area == workArea)
        return;

    // A hidden alert keeps the new area as its reference and stays put.
    workArea = *area;

    if (! isVisible())
        return;

    placeOverTheMainWindow();
    repaint();
}

void SafeAlertWindow::visibilityChanged()
{
    // The framework centres an alert over whichever window is active, or on
    // the display when none is; every alert opens over the main window.
    if (isVisible())
        placeOverTheMainWindow();

    juce::AlertWindow::visibilityChanged();
}

void SafeAlertWindow::placeOverTheMainWindow()
{
    setBounds (placeOverMainWindow (*this, getWidth(), getHeight()));
}
