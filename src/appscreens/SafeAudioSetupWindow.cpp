#include "SafeAudioSetupWindow.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/ModernLookAndFeel.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "reels/SettingsWriter.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
juce::Colour backgroundFor (juce::LookAndFeel& look)
{
    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&look))
        return flat->getThemeColour (ModernLookAndFeel::chassis1);

    return juce::Colour (0xff2b2b2b);
}
} // namespace

SafeAudioSetupWindow::SafeAudioSetupWindow (BrevoxaAudioProcessor& e, juce::LookAndFeel& look)
    : ToolWindow ("Audio Device Settings", backgroundFor), engine (e)
{
    setLookAndFeel (&look);
    setUsingNativeTitleBar (false);
    setSize (windowWidth, windowHeight);

    // The selector sizes its own height to its rows; in a viewport a long
    // list of MIDI ports scrolls instead of resizing the window.
    if (auto* manager = engine.getAudioDeviceManager())
    {
        auto* viewport = new juce::Viewport();
        auto* selector = new juce::AudioDeviceSelectorComponent (*manager, 0, 256, 0, 256, true,
                                                                 true, false, false);
        selector->setSize (windowWidth - viewport->getScrollBarThickness(), windowHeight);
        viewport->setViewedComponent (selector, true);
        viewport->setScrollBarsShown (true, false);
        setContentOwned (viewport, false);
    }

    showOnTop();
}

SafeAudioSetupWindow::~SafeAudioSetupWindow()
{
    clearContentComponent();
    setLookAndFeel (nullptr);
}

juce::Result SafeAudioSetupWindow::saveDeviceState (BrevoxaAudioProcessor& engine)
{
    auto* manager = engine.getAudioDeviceManager();
    const auto state = manager != nullptr ? manager->createStateXml() : nullptr;

    // Without explicit settings the manager has nothing to give, and the file
    // of an earlier run stays as it is.
    if (state == nullptr)
        return juce::Result::ok();

    return SettingsWriter::write (engine.getFolders().appData.getChildFile (settingsFileName),
                                  *state);
}

void SafeAudioSetupWindow::closeButtonPressed()
{
    // The device works for this run all the same; the notice says it will not last.
    if (const auto result = saveDeviceState (engine); result.failed())
        Question::tell ("Audio Settings Not Saved", result.getErrorMessage());

    if (onClose)
        onClose();

    ToolWindow::closeButtonPressed();
}
