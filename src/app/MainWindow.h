#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** The application's one document window: native title bar, resizable, filling
    the main display's work area, holding the engine's editor. The window
    manager's frame (title bar and borders) counts inside the work area; the
    frame is known only once the window manager has framed the window, and the
    work area changes with the displays, so a 300 ms poll fills the area again
    when either changes. Message thread. */
class MainWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    MainWindow (const juce::String& title, BrevoxaAudioProcessor& engine);
    /** The editor goes first, while this is still the whole window. */
    ~MainWindow() override;

    void closeButtonPressed() override;
    /** The app's other windows hide while this one is minimised, and those
        come back with it. */
    void minimisationStateChanged (bool isNowMinimised) override;

    /** Keys that reach the window itself (nothing inside has the focus, as
        after a reel load replaced the editor) go to the editor's shortcuts. */
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    /** Sets the window, with its frame, over the main display's work area. */
    void fillMainDisplayWorkArea();

    /** The bounds that put a window and its `frame` over `workArea`. Any thread. */
    static juce::Rectangle<int> boundsInside (juce::Rectangle<int> workArea,
                                              juce::BorderSize<int> frame) noexcept;

    /** The title goes to the window manager in UTF-8 too, on every change
        and each time the window reaches the desktop. */
    void setName (const juce::String& title) override;
    void addToDesktop (int windowStyleFlags, void* nativeWindowToAttachTo = nullptr) override;

    /** A look switch keeps the window, with its frame, inside the work area. */
    void lookAndFeelChanged() override;

    /** Runs one poll now, as the timer would. */
    void pollWorkArea() { timerCallback(); }

private:
    void timerCallback() override;
    juce::BorderSize<int> currentFrame() const;

    // The work area and frame the window was last fitted to.
    juce::Rectangle<int> fittedArea;
    juce::BorderSize<int> fittedFrame;
    // The other windows hidden while this one is minimised.
    juce::Array<juce::Component::SafePointer<juce::Component>> hiddenWithWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
