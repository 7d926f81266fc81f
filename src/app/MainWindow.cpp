#include "MainWindow.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/WindowHelpers.h"

namespace
{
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
}

void MainWindow::fillMainDisplayWorkArea()
{
    if (auto* display = findMainDisplay())
        setBounds (display->userArea);
}

void MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void MainWindow::minimisationStateChanged (bool isNowMinimised)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); isOtherTopLevelWindow (window, this))
            window->setVisible (! isNowMinimised);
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
