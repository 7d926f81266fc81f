#pragma once

#include "ModernLookAndFeel.h"
#include "ToolWindow.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** "Edit Minimal Theme Colors": one row per theme colour with a swatch; a click
    on a swatch opens a colour selector in a call-out box, and every change is
    applied to the flat look at once, saved to the theme file and shown on the
    editor. "Reset to Defaults" puts the mode's default set back and closes the
    window. Several may be open; each writes straight into the shared look.
    Message thread. */
class ThemeEditorWindow : public ToolWindow
{
public:
    static constexpr int contentSize = 320;
    static constexpr int rowStep = 34;

    /** Opens on the desktop. `editor` is the component that wears `look` and
        owns it: once it is gone the window changes nothing. `onThemeSaved` runs
        after every save while the editor lives (drop cached pictures, repaint). */
    ThemeEditorWindow (juce::Component& editor, ModernLookAndFeel& look,
                       std::function<void()> onThemeSaved);
    ~ThemeEditorWindow() override;

    /** The row's label bounds in the content; rows count from 0. */
    static juce::Rectangle<int> labelBounds (int row) noexcept
    {
        return { 10, 10 + rowStep * row, 140, 24 };
    }
    static juce::Rectangle<int> swatchBounds (int row) noexcept
    {
        return { 160, 10 + rowStep * row, 150, 24 };
    }

    int getNumRows() const noexcept { return swatches.size(); }
    juce::Label& getLabel (int row) { return *labels[row]; }
    juce::TextButton& getSwatch (int row) { return *swatches[row]; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }

    /** Saves and shows the look's colours: the plain set, "isDark" from the
        dark test and the mode's prefixed set, then tells the editor. */
    void saveTheme();

    /** Listens to one swatch's selector: each change goes into the look's
        colour, the swatch and the file. Removed from the selector before it
        dies (the selector owns it). */
    class ColorChangeListener : public juce::ChangeListener
    {
    public:
        ColorChangeListener (ModernLookAndFeel::ThemeColour colour, juce::TextButton& swatch,
                             ThemeEditorWindow& window);
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        ModernLookAndFeel::ThemeColour colour;
        juce::Component::SafePointer<juce::TextButton> swatch;
        juce::Component::SafePointer<ThemeEditorWindow> window;
    };

private:
    void addColourRow (const juce::String& name, ModernLookAndFeel::ThemeColour colour);
    void openSelector (int row, ModernLookAndFeel::ThemeColour colour);
    void resetToDefaults();
    /** The look while its editor lives, else null. */
    ModernLookAndFeel* liveLook() const noexcept;

    static void showColour (juce::TextButton& swatch, juce::Colour colour);

    juce::Component::SafePointer<juce::Component> editor;
    ModernLookAndFeel& look;
    std::function<void()> onThemeSaved;
    juce::Component content;
    // The swatches show their value in the colour's own contrasting text,
    // which the flat look would paint over in its text colour.
    juce::LookAndFeel_V4 swatchLook;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::TextButton> swatches;
    juce::TextButton resetButton{ "Reset to Defaults" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeEditorWindow)
};
