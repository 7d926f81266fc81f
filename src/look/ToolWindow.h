#pragma once

#include "SafeWindowConstrainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The base of every floating window: the tool windows, and the plug-in,
    instrument, effect, import and export windows as they come. A subclass
    builds its content in its constructor, sizes the window and ends with
    showOnTop(); from then on the base gives it

    - a top-level window kept above the main window: on X11 a window owned by
      another would be drawn inside its owner, so none is owned;
    - Escape to close, and Ctrl+Tab or Alt+Tab to bring the application's next
      window forward;
    - the opener's forwarders for the keys and key state changes the window
      does not use, so that the editor's shortcuts keep working while the
      window has the focus;
    - closing (the close button, Escape, or closeButtonPressed() from code)
      that hides the window at once and deletes it by a posted message, never
      inside its own click or key press. The window owns itself; an opener that
      wants to reach it again holds a Component::SafePointer, and may delete it
      outright while no event of the window is running;
    - a SafeWindowConstrainer that keeps it inside the main display's work
      area and refits it when that area changes.

    A subclass that uses keys overrides keyPressed and hands the keys it does
    not use on to ToolWindow::keyPressed; one that must do something when it
    closes overrides closeButtonPressed and ends with
    ToolWindow::closeButtonPressed(). Message thread. */
class ToolWindow : public juce::DocumentWindow
{
public:
    enum class Sizing
    {
        fixed,    // held at the size it is shown at
        resizable // within the limits set on getToolConstrainer(), with a corner
    };

    /** A window with a close button and the native title bar (set before the
        content, so that the window is sized around the content alone), not
        yet on the desktop. */
    ToolWindow (const juce::String& title, juce::Colour background);

    /** A window's ground in a look. */
    using Ground = std::function<juce::Colour (juce::LookAndFeel&)>;

    /** As above, on a ground worked out from the window's look: when it is
        made, and again whenever its look changes (a look switch). */
    ToolWindow (const juce::String& title, Ground ground);
    ~ToolWindow() override;

    /** The look's own window ground, black when the look names none. */
    static juce::Colour looksWindowGround (juce::LookAndFeel& look);

    /** Takes the keys the window does not use; unset, they are not used. */
    std::function<bool (const juce::KeyPress&)> keyPressForwarder;
    /** Hears every key state change the window gets. */
    std::function<bool (bool isKeyDown)> keyStateForwarder;

    /** Escape closes, Ctrl+Tab and Alt+Tab bring the next window forward,
        anything else goes to the key forwarder. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** The key state forwarder's answer; false without one. */
    bool keyStateChanged (bool isKeyDown) override;
    /** Hides the window now and deletes it by a posted message. */
    void closeButtonPressed() override;
    /** Takes the ground again from the new look. */
    void lookAndFeelChanged() override;

protected:
    /** Puts the window on the desktop as a top-level window (not always on
        top: a question must come above it), over the main window and on screen at its current size
       (the constrainer's preferred size from then on; placeOverMainWindow), and brings it forward
       with the keyboard focus. Call once, at the end of the subclass's constructor. */
    void showOnTop (Sizing sizing = Sizing::fixed);

    SafeWindowConstrainer& getToolConstrainer() noexcept { return constrainer; }

private:
    SafeWindowConstrainer constrainer;
    Ground ground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolWindow)
};
