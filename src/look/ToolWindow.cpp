/*
 * Gives a floating window its life on the desktop: construction leaves it off screen, showOnTop
 * places and shows it, keys are used here or handed to the opener's forwarders, and closing hides
 * it and posts its deletion. A ground function, when given, is asked again at each look change.
 */
#include "ToolWindow.h"

#include "WindowHelpers.h"

ToolWindow::ToolWindow (const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::closeButton, false)
{
    setUsingNativeTitleBar (true);
    setWantsKeyboardFocus (true);
}

ToolWindow::ToolWindow (const juce::String& title, Ground groundInLook)
    : ToolWindow (title, groundInLook (juce::LookAndFeel::getDefaultLookAndFeel()))
{
    ground = std::move (groundInLook);
}

juce::Colour ToolWindow::looksWindowGround (juce::LookAndFeel& look)
{
    return look.isColourSpecified (juce::ResizableWindow::backgroundColourId)
               ? look.findColour (juce::ResizableWindow::backgroundColourId)
               : juce::Colours::black;
}

void ToolWindow::lookAndFeelChanged()
{
    juce::DocumentWindow::lookAndFeelChanged();

    // A window made with a plain colour has no ground function and keeps that colour.
    if (ground != nullptr)
        setBackgroundColour (ground (getLookAndFeel()));
}

ToolWindow::~ToolWindow()
{
    // The window may still be resized on its way out; the constrainer goes first.
    setConstrainer (nullptr);
}

void ToolWindow::showOnTop (Sizing sizing)
{
    const auto resizable = sizing == Sizing::resizable;
    // Comes before addToDesktop, as the style flags asked for there depend on whether the window
    // is resizable.
    setResizable (resizable, resizable);
    addToDesktop (getDesktopWindowStyleFlags());
    // The size it was made at stays the preferred one, also where a small
    // screen shrinks it now.
    constrainer.window = this;
    constrainer.preferredWidth = getWidth();
    constrainer.preferredHeight = getHeight();
    setBounds (placeOverMainWindow (*this, getWidth(), getHeight()));
    setConstrainer (&constrainer);
    setVisible (true);
    toFront (true);
}

bool ToolWindow::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    if (code == juce::KeyPress::escapeKey)
    {
        closeButtonPressed();
        return true;
    }

    if (code == juce::KeyPress::tabKey && (mods.isCtrlDown() || mods.isAltDown()))
    {
        bringNextWindowToFront();
        return true;
    }

    return keyPressForwarder != nullptr && keyPressForwarder (key);
}

bool ToolWindow::keyStateChanged (bool isKeyDown)
{
    return keyStateForwarder != nullptr && keyStateForwarder (isKeyDown);
}

void ToolWindow::closeButtonPressed()
{
    setVisible (false);
    // The posted message may find the window already gone, deleted by its opener or by an earlier
    // close; the safe pointer is then null and the delete does nothing.
    juce::Component::SafePointer<ToolWindow> self (this);
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}
