#pragma once

#include "look/KestromButtonLook.h"
#include "look/KestromTabLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ScreenContext;

/** The settings overlay the editor lays over its machine panel: four pages
    ("AUDIO / MIDI", "METRONOME", "SYSTEM", "SHORTCUTS") on tabs and a
    "CLOSE SETTINGS" button that calls the owner's close function (which must
    not delete the panel from inside the click). The pages reach the editor
    through its context. Message thread. */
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

    /** The panel of the editor behind `context`, which outlives it. */
    SettingsPanel (ScreenContext& context, std::function<void()> onClose, int initialTab);
    ~SettingsPanel() override;

    /** The "SHORTCUTS" page of the editor behind `context`. */
    static juce::Component* createShortcutsPage (ScreenContext& context);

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
