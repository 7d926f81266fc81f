#include "MainWindow.h"
#include "X11WindowTitle.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/OwnedWindows.h"
#include "look/WindowHelpers.h"

namespace
{
constexpr int pollIntervalMs = 300;

bool isOtherTopLevelWindow (const juce::Component* window, const juce::Component* mainWindow)
{
    return window != nullptr && window != mainWindow;
}
} // namespace

MainWindow::MainWindow (const juce::String& title, BrevoxaAudioProcessor& engine)
    : juce::DocumentWindow (title, juce::Colour (0xfff0f0f0), juce::DocumentWindow::allButtons,
                            true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    markAsMainWindow (*this);

    // The engine makes the editor through the factory the application installed;
    // without one the window stays empty.
    if (auto* editor = engine.createEditorIfNeeded())
    {
        setContentOwned (editor, true);

        if (auto* limits = editor->getConstrainer())
            setResizeLimits (limits->getMinimumWidth(), limits->getMinimumHeight(),
                             limits->getMaximumWidth(), limits->getMaximumHeight());
    }

    fillMainDisplayWorkArea();
    setVisible (true);
    // The frame's constructor put the window on the desktop before this
    // class's own addToDesktop could: the UTF-8 title is given here.
    X11WindowTitle::set (*this, getName());
    startTimer (pollIntervalMs);
}

MainWindow::~MainWindow()
{
    stopTimer();
    // The editor's end gives every window its look back. Answered by the
    // frame's base classes alone (as their own destructors would delete the
    // editor), that makes the native window anew with their style: a black
    // window with the main title on the screen as the app goes.
    clearContentComponent();
}

void MainWindow::setName (const juce::String& title)
{
    juce::DocumentWindow::setName (title);
    X11WindowTitle::set (*this, title);
}

void MainWindow::addToDesktop (int windowStyleFlags, void* nativeWindowToAttachTo)
{
    juce::DocumentWindow::addToDesktop (windowStyleFlags, nativeWindowToAttachTo);
    X11WindowTitle::set (*this, getName());
}

juce::Rectangle<int> MainWindow::boundsInside (juce::Rectangle<int> workArea,
                                               juce::BorderSize<int> frame) noexcept
{
    return frame.subtractedFrom (workArea);
}

juce::BorderSize<int> MainWindow::currentFrame() const
{
    // Unknown until the window manager has framed the window.
    return OwnedWindows::frameOf (*this);
}

void MainWindow::fillMainDisplayWorkArea()
{
    const auto area = findMainWorkArea();

    if (! area.has_value())
        return;

    fittedArea = *area;
    fittedFrame = currentFrame();
    setBounds (boundsInside (fittedArea, fittedFrame));
}

void MainWindow::timerCallback()
{
    // A window the user maximised or minimised is the window manager's to place.
    if (isFullScreen() || isMinimised())
        return;

    if (const auto area = findMainWorkArea();
        area.has_value() && (*area != fittedArea || currentFrame() != fittedFrame))
        fillMainDisplayWorkArea();
}

void MainWindow::lookAndFeelChanged()
{
    DocumentWindow::lookAndFeelChanged();

    if (const auto area = findMainWorkArea();
        area.has_value() && ! area->contains (currentFrame().addedTo (getBounds())))
        fillMainDisplayWorkArea();
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void MainWindow::minimisationStateChanged (bool isNowMinimised)
{
    // Only the windows hidden with it come back: a question that waits in the
    // queue, hidden, is shown by the queue in its turn.
    if (! isNowMinimised)
    {
        for (auto& window : hiddenWithWindow)
            if (window != nullptr)
                window->setVisible (true);

        hiddenWithWindow.clear();
        return;
    }

    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i);
            isOtherTopLevelWindow (window, this) && window->isVisible())
        {
            hiddenWithWindow.add (window);
            window->setVisible (false);
        }
}

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    auto* content = getContentComponent();
    return content != nullptr && content->keyPressed (key);
}

bool MainWindow::keyStateChanged (bool isKeyDown)
{
    auto* content = getContentComponent();
    return content != nullptr && content->keyStateChanged (isKeyDown);
}
