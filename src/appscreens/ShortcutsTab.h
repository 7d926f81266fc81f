#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ScreenContext;

/** The settings panel's "SHORTCUTS" page: one row per keyboard action of the
    editor with the bound key ("None" when unbound); clicking a row's key
    button makes the next key press that reaches the editor its new key, and
    "Reset Defaults" brings back the three default keys. The editor owns the
    table and shortcuts.xml; this page only shows and asks, through the
    editor's context. A capture still pending when the page goes is dropped.
    Message thread. */
class ShortcutsTab : public juce::Component
{
public:
    static constexpr juce::uint32 instructionColour = 0xffffa500, captionColour = 0xffd3d3d3,
                                  keyColour = 0xff222222, waitingColour = 0xffff0000;

    /** The page of the editor behind `context`, which outlives it. */
    explicit ShortcutsTab (ScreenContext& context);
    ~ShortcutsTab() override;

    /** A key button's click: "Press Key..." in red until the editor has the key. */
    void beginCapture (juce::TextButton& button, const juce::String& action);
    /** Shows the action's key (or "None") on the button. */
    void refreshKeyButton (juce::TextButton& button, const juce::String& action);
    /** The editor's defaults, then every row's key text; colours and a pending
        capture stay. */
    void resetDefaults();

    void resized() override;

    juce::Label instruction;
    juce::TextButton resetButton{ "Reset Defaults" };
    juce::OwnedArray<juce::Label> rowLabels;
    juce::OwnedArray<juce::TextButton> keyButtons;

private:
    ScreenContext& context;
    bool startedCapture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutsTab)
};
