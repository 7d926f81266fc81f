#include "app/X11EventPump.h"
#include "support/OutsideXEvents.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** A window that counts the closes and the presses it hears. */
class ListeningWindow : public juce::DocumentWindow
{
public:
    ListeningWindow() : juce::DocumentWindow ("Listening", juce::Colours::grey, 0, true)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&pad, false);
        pad.setSize (200, 120);
        pad.addMouseListener (this, false);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    ~ListeningWindow() override { pad.removeMouseListener (this); }

    void closeButtonPressed() override { ++heard; }
    void mouseDown (const juce::MouseEvent&) override { ++heard; }

    unsigned long handle() const
    {
        return (unsigned long) (juce::pointer_sized_int) getWindowHandle();
    }

    juce::Component pad;
    int heard = 0;
};

void runUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

// What another program sends while the message thread is busy reaches the
// connection before the thread's next question to the display, which makes
// Xlib read it into its own queue, out of the framework loop's sight. The
// pump hands it over: the first click after a busy start is heard, and so is
// a window manager's close.
TEST (X11EventPump, WhatXlibReadAheadIsStillHeard)
{
    struct Case
    {
        const char* name;
        std::function<void (const ListeningWindow&)> send;
    };

    const Case cases[] = {
        { "a window manager's close",
          [] (const ListeningWindow& w) { OutsideXEvents::closeAsWindowManager (w.handle()); } },
        { "a click",
          [] (const ListeningWindow& w) { OutsideXEvents::click (w.handle(), 50, 50); } },
    };

    X11EventPump pump;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ListeningWindow window;
        // Mapped and drawn: the display has nothing more to tell the window.
        runUntil ([&] { return window.isShowing(); }, 2000);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        c.send (window);
        // A question to the display, as the tooltip's timer asks one.
        juce::ignoreUnused (juce::Desktop::getMousePosition());

        runUntil ([&] { return window.heard > 0; }, 1000);
        EXPECT_EQ (window.heard, 1);
    }
}
