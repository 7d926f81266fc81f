/*
 * Assembles the settings overlay from four tab pages and a close button, and draws the ground and
 * frame behind them. The constructor picks colours and looks by the kind of interface the context
 * reports, adds the pages, selects the first one to show and sets the size last. The tabs own
 * their pages, while the two custom looks are members that the children merely point to, which the
 * destructor has to respect.
 */
#include "SettingsPanel.h"

#include "AudioTab.h"
#include "ClickTab.h"
#include "SettingsStyles.h"
#include "ShortcutsTab.h"
#include "SystemTab.h"
#include "look/ModernLookAndFeel.h"
#include "look/ScreenContext.h"

SettingsPanel::SettingsPanel (ScreenContext& context, std::function<void()> onClose, int initialTab)
    : closeFunction (std::move (onClose))
{
    const auto minimalUI = context.isModernUI();
    auto* flat = dynamic_cast<ModernLookAndFeel*> (&context.getCurrentLook());
    auto& engine = context.getEngine();

    juce::Colour tabColour (0xff181818);

    // The light fallback covers a modern interface whose current look is not a ModernLookAndFeel.
    if (minimalUI)
        tabColour = flat != nullptr ? flat->getThemeColour (ModernLookAndFeel::chassis1)
                                    : juce::Colour (0xfff8f9fa);
    else
        tabs.setLookAndFeel (&tabLook);

    // The pages go in the order of the Page enum, since initialTab is used directly as a tab
    // index: systemPage is 2, the third tab added. Passing true hands each page to the tabs for
    // deletion.
    tabs.addTab ("AUDIO / MIDI", tabColour, new AudioTab (context), true);
    tabs.addTab ("METRONOME", tabColour, new ClickTab (engine), true);
    auto* systemTab = new SystemTab (engine);
    systemTab->setLearnState (&context);
    tabs.addTab ("SYSTEM", tabColour, systemTab, true);
    tabs.addTab ("SHORTCUTS", tabColour, createShortcutsPage (context), true);
    tabs.setCurrentTabIndex (initialTab);
    addAndMakeVisible (tabs);

    closeButton.onClick = [this]
    {
        // An empty function is allowed; the click then does nothing.
        if (closeFunction)
            closeFunction();
    };

    if (! minimalUI)
        SettingsStyles::stylePushButton (closeButton, buttonLook);

    addAndMakeVisible (closeButton);
    setSize (panelWidth, panelHeight);
}

SettingsPanel::~SettingsPanel()
{
    // buttonLook and tabLook are declared after the controls and so destroyed before them; the
    // controls must let go of both first.
    tabs.setLookAndFeel (nullptr);
    closeButton.setLookAndFeel (nullptr);
}

juce::Component* SettingsPanel::createShortcutsPage (ScreenContext& context)
{
    return new ShortcutsTab (context);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (SettingsStyles::panelGround());

    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        g.setColour (flat->getThemeColour (ModernLookAndFeel::dark).withAlpha ((juce::uint8) 0x33));
    else
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));

    g.drawRect (getLocalBounds(), 1);
}

void SettingsPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At 800 high the tabs run from 10 to 740 and the button from 760 to 790. The jmax calls keep
    // a very small panel from producing negative sizes.
    const auto s = juce::jmin (h, 50);

    tabs.setBounds (10, 10, juce::jmax (w - 20, 0), juce::jmax (h - s - 20, 0));
    closeButton.setBounds (10, h - s + 10, juce::jmax (w - 20, 0), juce::jmax (s - 20, 0));
}
