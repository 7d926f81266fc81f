#pragma once

#include "look/KestromButtonLook.h"
#include "look/KestromTabLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;

/** The settings overlay the editor lays over its machine panel: four pages
    ("AUDIO / MIDI", "METRONOME", "SYSTEM", "SHORTCUTS") on tabs and a
    "CLOSE SETTINGS" button that calls the owner's close function (which must
    not delete the panel from inside the click). Message thread. */
class SettingsPanel : public juce::Component
{
public:
    enum Page
    {
        audioPage,
        metronomePage,
        systemPage,
        shortcutsPage
    };

    static constexpr int panelWidth = 500, panelHeight = 800;

    SettingsPanel (BrevoxaAudioProcessor& engine, BrevoxaAudioProcessorEditor& editor,
                   std::function<void()> onClose, int initialTab);
    ~SettingsPanel() override;

    /** The "SHORTCUTS" page for an editor. */
    static juce::Component* createShortcutsPage (BrevoxaAudioProcessorEditor& editor);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

private:
    std::function<void()> closeFunction;
    juce::TabbedComponent tabs{ juce::TabbedButtonBar::TabsAtTop };
    juce::TextButton closeButton{ "CLOSE SETTINGS" };
    KestromButtonLook buttonLook;
    KestromTabLook tabLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
