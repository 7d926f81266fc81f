#include "MainWindow.h"

#include "engine/BrevoxaAudioProcessor.h"

namespace
{
// Shown in the window while the engine offers no editor of its own.
class BlankMachineContent : public juce::Component
{
public:
    BlankMachineContent() { setSize (1360, 906); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1e1e1e));
        g.setColour (juce::Colours::lightgrey);
        g.setFont (28.0f);
        g.drawFittedText ("KVL Tamberlo", getLocalBounds(), juce::Justification::centred, 1);
    }
};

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

    if (auto* editor = engine.createEditor())
    {
        setContentOwned (editor, true);

        if (auto* limits = editor->getConstrainer())
            setResizeLimits (limits->getMinimumWidth(), limits->getMinimumHeight(),
                             limits->getMaximumWidth(), limits->getMaximumHeight());
    }
    else
    {
        setContentOwned (new BlankMachineContent(), true);
    }

    fillMainDisplayWorkArea();
    setVisible (true);
}

void MainWindow::fillMainDisplayWorkArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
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
