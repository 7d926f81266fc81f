#pragma once

#include "ColourContrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The flat, themable look (the minimal UI) with seven theme colours in a light
    or a dark mode, kept in modern_theme.xml (root "THEME"). The mode is never
    stored in the look: it follows from `cBg` by the dark test.

    The theme file's writers all go through `editThemeFile` and the settings
    writer, which keep every attribute another writer set; a failed write is
    told through the write-failure handler. Message thread. */
class ModernLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The theme colours, in the order the mode switch and the theme editor
        store them. */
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

    /** The colour's attribute name in modern_theme.xml ("cBg" ...); part of
        the file format, never renamed. */
    static const char* attributeName (ThemeColour colour) noexcept;

    /** The light default set; then, when `themeFile` is given, its plain colours
        (`loadTheme`), and the colour table. Without a file the look reads and
        writes nothing. */
    explicit ModernLookAndFeel (juce::File themeFile = {});

    /** The theme colours. Public: the editor, the mode switch and the theme
        editor write them and then call `applyThemeColours`. */
    juce::Colour cBg, cChassis1, cChassis2, cStrip, cAccent, cDark, cRed;

    juce::Colour getThemeColour (ThemeColour colour) const noexcept;
    void setThemeColour (ThemeColour colour, juce::Colour value) noexcept;
    /** The member of a theme colour. */
    juce::Colour& themeColour (ThemeColour colour) noexcept;

    /** The dark test: the HSL lightness of `background` ((largest + smallest of
        its red, green and blue bytes) / 2 / 255) is below 0.5. Any thread. */
    static bool isDark (juce::Colour background) noexcept;
    bool isDarkMode() const noexcept { return isDark (cBg); }

    /** A mode's default colour. Any thread. */
    static juce::Colour defaultColour (ThemeColour colour, bool dark) noexcept;

    /** A stored colour: every hexadecimal digit of the text in order, other
        characters ignored ("#FF181818" reads as "ff181818"; junk as 0). */
    static juce::Colour colourFromText (const juce::String& text);
    /** The stored form: lower-case hexadecimal ARGB without leading zeros. */
    static juce::String colourToText (juce::Colour colour);

    //==============================================================================
    // The theme file

    void setThemeFile (const juce::File& file) { themeFile = file; }
    const juce::File& getThemeFile() const noexcept { return themeFile; }

    /** Reads the file's seven plain colours into the members; a missing
        attribute keeps its member. The root may have any name. */
    void loadTheme();
    /** Where a failed write of the theme file is told (the editor's notices);
        none tells nothing. Told once until a write succeeds again, so that a
        colour dragged in the theme editor gives one notice, not one a step. */
    void setWriteFailureHandler (std::function<void (const juce::String& message)> handler)
    {
        onWriteFailed = std::move (handler);
    }

    /** Writes the seven members as the file's plain colour attributes. Ok
        without a file; a failure names the file and the reason. */
    juce::Result saveTheme();
    /** Pushes the members into the colour table; after every change of them. */
    void applyThemeColours();
    /** The mode's default colours, saved and applied. */
    void setDarkMode (bool dark);

    /** The mode switch ("Minimal UI: Light Mode" / "Dark Mode"): keeps the
        colours in use under the current mode's prefix, loads the other mode's
        stored set (else its defaults), and writes "isDark" and the plain
        colours; then applies them. */
    void switchMode();

    /** The theme editor's save: the plain colours, "isDark" from the dark test
        and the mode's prefixed set; then applies them. */
    void saveEditedTheme();

    /** Sets a switch of the file ("useModernUI", "showDustCover") to "1" or "0". */
    juce::Result setThemeSwitch (const juce::String& name, bool on);

    /** Reads the theme file (a new "THEME" element when it is missing or cannot
        be parsed), lets `change` set its attributes and writes the whole
        element back through the settings writer. A file that exists but cannot
        be parsed is first kept beside it with a ".bad" suffix, so a broken file
        is never overwritten without trace. Ok without a file. */
    juce::Result editThemeFile (const std::function<void (juce::XmlElement&)>& change);

    //==============================================================================
    // Drawing

    /** The on-colour of a flat button by its component ID. */
    juce::Colour buttonOnColour (const juce::String& componentId) const noexcept;
    /** Text fitted and centred in `area` over `fill`. On an opaque fill the
        text takes the nearest shade of its colour that reads on the fill
        itself with `haloRatio`, the ratio its letters keep on the face (a
        margin for their smoothed edges, higher where the fill varies under
        them): a monitor key's blue on grey goes paler, light text on the
        solo key's yellow deeper. Nothing is drawn round the letters, which
        a user reads on the key's face, whatever lies right behind them;
        only where no shade reads (or `deepen` is false: a key picture's
        caller has chosen the shade for the whole picture already) are the
        letters ringed with a halo of `haloRatio` against them. A
        see-through fill keeps the colour as it is. A lone "-" or "+" is
        drawn as bars (`KeySign`). */
    static void drawFittedOnFill (juce::Graphics& g, const juce::String& text,
                                  juce::Rectangle<int> area, const juce::Font& font,
                                  juce::Colour colour, juce::Colour fill, int maxLines,
                                  float haloRatio = ColourContrast::readableSmallText,
                                  bool deepen = true);
    /** Text fitted and centred in `area` in `colour`, its letters ringed with
        `halo`: for a face with no shade that reads across all of it. A lone
        "-" or "+" is drawn as bars (`KeySign`). */
    static void drawInHalo (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                            const juce::Font& font, juce::Colour colour, juce::Colour halo,
                            int maxLines);
    /** White, or the nearest shade of it that reads on `fill`: the text of a lit key. */
    static juce::Colour onText (juce::Colour fill) noexcept;
    /** The face a flat key paints under its text, lit or not. */
    juce::Colour keyFace (const juce::Button& button, bool on) const noexcept;
    /** The dot colour of a flat knob by its component ID. */
    juce::Colour knobDotColour (const juce::String& componentId) const noexcept;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** The framework's font, fitted to the box (fitToComboBox). */
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    /** `font` made smaller in a box too narrow for its longest item in the
        framework's text area beside the arrow, so that no item is cut short
        nor drawn into the arrow. Message thread. */
    static juce::Font fitToComboBox (const juce::ComboBox& box, juce::Font font);
    /** The framework's choice box, its arrow in the nearest shade of the
        box's arrow colour that stands out 3:1 on the box's fill. */
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    /** Draws `box` as drawComboBox does, for the vintage look too: a box
        that names a see-through or no arrow still shows one, and a
        see-through fill is judged over black and over white, either of
        which may lie behind it. Message thread. */
    static void drawChoiceBox (juce::Graphics&, int width, int height, juce::ComboBox& box);
    /** The framework's row with size and date columns that read on it
        (FileChooserParts). */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory,
                             bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    /** The key to the enclosing folder (FileChooserParts). */
    juce::Button* createFileBrowserGoUpButton() override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted,
                           bool down) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override { return 8; }
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    /** The body's own font, so that the framework sizes the alert for the
        body as drawn and keeps it clear of the buttons. */
    juce::Font getAlertWindowMessageFont() override;
    int getAlertBoxWindowFlags() override { return 0; }
    /** A bar in the theme: the accent fills the share done on the fader's track. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& text) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** The theme's ground under the framework's see-through bar. */
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    /** An item in the colours of its menu, lit as a lit menu item when open. */
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex,
                          const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                          bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    /** The embedded faces for the default and platform font names, as in the
        vintage look, so that the flat look does not depend on installed fonts. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

private:
    /** Tells a failed write (once until one succeeds) and hands the result on. */
    juce::Result told (juce::Result result);

    juce::File themeFile;
    std::function<void (const juce::String&)> onWriteFailed;
    bool failureTold = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernLookAndFeel)
};

/** The flat window close button: a cross, black on a light theme, white on a
    dark theme or under another look. Message thread. */
class ModernCloseButton : public juce::Button
{
public:
    ModernCloseButton() : juce::Button ("close") {}

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernCloseButton)
};
