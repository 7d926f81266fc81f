#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The flat, themable look in a light or a dark mode with seven theme colours,
    kept in modern_theme.xml ("THEME"). This class carries the colours, the
    theme file and a plain flat drawing of the machine's controls; the full
    look and the theme editor come later. Message thread. */
class ModernLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The theme colours, in the file's order; their attribute names are part
        of the file format. */
    enum ThemeColour
    {
        bg,
        chassis1,
        chassis2,
        strip,
        dark,
        accent,
        red,
        numThemeColours
    };

    static const char* attributeName (ThemeColour colour) noexcept;

    ModernLookAndFeel();

    /** The mode's default colours; stored as the file's plain colour attributes
        (every other attribute kept) when `themeFile` is set. */
    void setDarkMode (bool dark);
    bool isDarkMode() const noexcept { return darkMode; }

    juce::Colour getThemeColour (ThemeColour colour) const noexcept { return colours[colour]; }
    void setThemeColour (ThemeColour colour, juce::Colour value) noexcept
    {
        colours[colour] = value;
    }

    /** Hands the theme colours to the framework's colour ids. */
    void applyThemeColours();

    /** The file the theme is stored in (the application-data folder's
        modern_theme.xml). */
    void setThemeFile (const juce::File& file) { themeFile = file; }

    /** Writes the mode, the flat switch and the colours (plain and with the
        mode's prefix) into the theme file, keeping its other attributes. */
    juce::Result saveTheme (bool useModernUI);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    /** The embedded faces for the default and platform font names, as in the
        vintage look, so that the flat look does not depend on installed fonts. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

private:
    juce::File themeFile;
    bool darkMode = true;
    std::array<juce::Colour, numThemeColours> colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernLookAndFeel)
};
