/*
 * Holds a theme of seven colours, keeps it in an XML file and paints buttons, sliders, boxes,
 * alerts and window frames from it. The constructor fills in the light defaults, lays the file's
 * colours over them and then calls applyThemeColours, which copies the theme into JUCE's colour
 * ids. Drawing code reads partly the members and partly those ids, so a change made with
 * setThemeColour is complete only after applyThemeColours has run. Captions are checked against
 * the face they stand on before they are drawn, so keyFace has to give the colour that
 * drawButtonBackground paints.
 */
#include "ModernLookAndFeel.h"

#include "AlertParts.h"
#include "ColourContrast.h"
#include "FileChooserParts.h"
#include "KeySign.h"
#include "MachineFonts.h"
#include "TextSizes.h"
#include "reels/SettingsWriter.h"
#include "reels/XmlReadGate.h"

namespace
{
using Look = ModernLookAndFeel;

// The root of a new modern_theme.xml; stored, never rename.
const char* const themeTag = "THEME";

// Stored in modern_theme.xml: never rename. Indexed by ThemeColour.
const char* const colourAttributes[] = { "cBg",   "cChassis1", "cChassis2", "cStrip",
                                         "cDark", "cAccent",   "cRed" };

// Both default tables are indexed by ThemeColour, in the order of colourAttributes; a new colour
// needs its entry at the same place in all three. The fifth entry, cDark, is the ink for text and
// symbols, so it is light here (0xffe0e0e0) and dark in the light table. Accent and red are the
// same in both.
const juce::uint32 darkDefaults[] = { 0xff181818, 0xff222222, 0xff1e1e1e, 0xff2a2a2a,
                                      0xffe0e0e0, 0xff1abc9c, 0xffe74c3c };
const juce::uint32 lightDefaults[] = { 0xffe2e5e7, 0xffffffff, 0xffe4e8eb, 0xffebf0f3,
                                       0xff34495e, 0xff1abc9c, 0xffe74c3c };

// The plain save writes the colours in the members' order; the mode switch
// and the theme editor in the enum's.
constexpr Look::ThemeColour memberOrder[] = { Look::bg,    Look::chassis1, Look::chassis2,
                                              Look::strip, Look::accent,   Look::dark,
                                              Look::red };

// Black at 0x26 of 0xff, about 15 %, laid 2 px below keys, fader caps and knobs.
constexpr juce::uint32 shadow = 0x26000000;
// What a control's shape (a chosen row's fill) keeps against what lies around it.
constexpr float distinctShape = 3.0f;

/** A menu bar's names while its window is not the active one: `text` at
    half strength over `bar`, as the framework fades them, or the nearest
    shade of that which still reads on `bar`. */
juce::Colour dimmedMenuText (juce::Colour text, juce::Colour bar) noexcept
{
    // The names are small: the margin covers their smoothed edges.
    return ColourContrast::nearestReadable (bar.overlaidWith (text.withMultipliedAlpha (0.5f)),
                                            { bar }, ColourContrast::readableSmallText);
}

// The mean of the largest and the smallest channel, from 0 to 1. 0xffe2e5e7 gives (231 + 226) / 2
// / 255, about 0.90, and 0xff181818 about 0.09. Alpha takes no part, so a fully transparent white
// still counts as light; callers that care test the alpha themselves.
float lightness (juce::Colour c) noexcept
{
    const auto most = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    const auto least = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
    return (float) (most + least) / 2.0f / 255.0f;
}

juce::Font sansBold (float height)
{
    return MachineFonts::caption (height, true);
}

/** The body of a button that is off, from its own button colour: the
    framework's and the vintage look's key colours take the theme's. */
juce::Colour offFill (juce::Colour background, bool darkTheme) noexcept
{
    // The whole ARGB value is compared, alpha included, so a colour that differs in one bit passes
    // through unchanged.
    const auto argb = background.getARGB();

    // This key stays dark under the light theme too (0xff2c3e50), which is why drawButtonText
    // gives 0xff222222 a white caption in both modes.
    if (argb == 0xff222222)
        return juce::Colour (darkTheme ? 0xff3a3a3a : 0xff2c3e50);

    // The fully transparent white gets an opaque body here. drawButtonText leaves the captions of
    // these three colours in cDark, which suits the white or near-black body they receive.
    if (argb == 0xff2b2b2b || argb == 0x00ffffff || argb == 0xffd0c0b0)
        return juce::Colour (darkTheme ? 0xff2a2a2a : 0xffffffff);

    return background;
}

// Writes all seven colours under `prefix` plus the plain name: "dark_" gives dark_cBg,
// dark_cChassis1 and so on, and no prefix gives the names that loadTheme reads.
void storeColours (const Look& look, juce::XmlElement& xml, const juce::String& prefix)
{
    for (int i = 0; i < Look::numThemeColours; ++i)
    {
        const auto colour = (Look::ThemeColour) i;
        xml.setAttribute (prefix + Look::attributeName (colour),
                          Look::colourToText (look.getThemeColour (colour)));
    }
}
} // namespace

// numThemeColours has no entry in the table, so `colour` must be one of the seven real ones.
const char* ModernLookAndFeel::attributeName (ThemeColour colour) noexcept
{
    return colourAttributes[colour];
}

ModernLookAndFeel::ModernLookAndFeel (juce::File file) : themeFile (std::move (file))
{
    // The light defaults come first because loadTheme sets only what the file holds: a file
    // without cRed leaves 0xffe74c3c in place.
    for (int i = 0; i < numThemeColours; ++i)
        setThemeColour ((ThemeColour) i, defaultColour ((ThemeColour) i, false));

    loadTheme();
    applyThemeColours();
}

// The one mapping from the enum to the members, returned by reference so that the getter and the
// setter share it. numThemeColours falls through to cRed, so the function has a member to return
// for it as well.
juce::Colour& ModernLookAndFeel::themeColour (ThemeColour colour) noexcept
{
    switch (colour)
    {
    case bg:
        return cBg;
    case chassis1:
        return cChassis1;
    case chassis2:
        return cChassis2;
    case strip:
        return cStrip;
    case dark:
        return cDark;
    case accent:
        return cAccent;
    case red:
    case numThemeColours:
        break;
    }

    return cRed;
}

juce::Colour ModernLookAndFeel::getThemeColour (ThemeColour colour) const noexcept
{
    // The cast only lets the const getter reuse the switch; the colour is copied out and nothing
    // is changed.
    return const_cast<ModernLookAndFeel*> (this)->themeColour (colour);
}

// Changes the member alone. The JUCE colour ids keep their old values until applyThemeColours
// runs, so a caller can set several colours and apply them once.
void ModernLookAndFeel::setThemeColour (ThemeColour colour, juce::Colour value) noexcept
{
    themeColour (colour) = value;
}

bool ModernLookAndFeel::isDark (juce::Colour background) noexcept
{
    // The middle of the scale divides the modes: the default dark ground lies at about 0.09 and
    // the default light one at about 0.90.
    return lightness (background) < 0.5f;
}

juce::Colour ModernLookAndFeel::defaultColour (ThemeColour colour, bool darkTheme) noexcept
{
    return juce::Colour (darkTheme ? darkDefaults[colour] : lightDefaults[colour]);
}

// The text is ARGB in hex digits, as colourToText writes it. The alpha has to be there: "ff1abc9c"
// is an opaque green, while "1abc9c" gives the same green with alpha 0. Text without any hex digit
// gives 0, a transparent black.
juce::Colour ModernLookAndFeel::colourFromText (const juce::String& text)
{
    return juce::Colour ((juce::uint32) text.getHexValue32());
}

// Leading zeros are dropped, so a colour with alpha 0 comes out shorter than eight digits;
// colourFromText still reads it back to the same value.
juce::String ModernLookAndFeel::colourToText (juce::Colour colour)
{
    return juce::String::toHexString ((int) colour.getARGB());
}

//==============================================================================
juce::Result
ModernLookAndFeel::editThemeFile (const std::function<void (juce::XmlElement&)>& change)
{
    // A look without a file keeps its theme in memory only: `change` does not run and the edit
    // counts as a success.
    if (themeFile == juce::File())
        return juce::Result::ok();

    return told (SettingsWriter::update (themeFile, themeTag, change));
}

// Passes `result` through and reports a run of failed writes once. Failure, failure, success,
// failure calls onWriteFailed twice, for the first and the last, because a success clears the
// flag. While no handler is set the flag stays clear, so the first failure after one is set is
// still told.
juce::Result ModernLookAndFeel::told (juce::Result result)
{
    if (result.wasOk())
        failureTold = false;
    else if (! failureTold && onWriteFailed != nullptr)
    {
        // Set before the call, so that a save started from inside the handler, if it fails too,
        // does not call the handler again.
        failureTold = true;
        onWriteFailed (result.getErrorMessage());
    }

    return result;
}

// Reads the plain names only; the dark_ and light_ sets matter to switchMode alone. If the parse
// gives nothing, the colours already set stay. The JUCE colour ids are not touched, so the caller
// applies them afterwards.
void ModernLookAndFeel::loadTheme()
{
    if (themeFile == juce::File())
        return;

    if (auto xml = XmlReadGate::parseFile (themeFile, XmlReadGate::appSettings))
        for (int i = 0; i < numThemeColours; ++i)
            if (xml->hasAttribute (colourAttributes[i]))
                setThemeColour ((ThemeColour) i,
                                colourFromText (xml->getStringAttribute (colourAttributes[i])));
}

// Writes the plain names only, and leaves isDark and the prefixed sets to switchMode and
// saveEditedTheme.
juce::Result ModernLookAndFeel::saveTheme()
{
    return editThemeFile (
        [this] (juce::XmlElement& xml)
        {
            for (auto colour : memberOrder)
                xml.setAttribute (attributeName (colour), colourToText (getThemeColour (colour)));
        });
}

// Replaces all seven colours with the mode's defaults, the user's own included. switchMode
// therefore stores the outgoing colours before it calls this.
void ModernLookAndFeel::setDarkMode (bool darkTheme)
{
    for (int i = 0; i < numThemeColours; ++i)
        setThemeColour ((ThemeColour) i, defaultColour ((ThemeColour) i, darkTheme));

    saveTheme();
    applyThemeColours();
}

// Leaves one mode for the other and keeps each mode's own colours. Going from dark to light, the
// present colours are stored as dark_..., the light defaults are set, any stored light_... set is
// laid over them, and the outcome is written under the plain names as well.
void ModernLookAndFeel::switchMode()
{
    // Taken before any colour changes: both prefixes, the mode that is set and the isDark value
    // are worked out from the mode being left.
    const auto wasDark = isDarkMode();
    const juce::String oldPrefix = wasDark ? "dark_" : "light_";
    const juce::String newPrefix = wasDark ? "light_" : "dark_";

    // Read before setDarkMode rewrites the plain colours, so the stored sets
    // are the ones the user last had.
    auto xml = themeFile != juce::File() ? SettingsWriter::readForUpdate (themeFile, themeTag)
                                         : std::make_unique<juce::XmlElement> (themeTag);

    // Has to come before setDarkMode, which overwrites the members. The set exists only in `xml`
    // until the write at the end.
    storeColours (*this, *xml, oldPrefix);
    setDarkMode (! wasDark);

    // cBg stands for the whole set: without it this mode was never stored, and the defaults from
    // setDarkMode stay. Inside a stored set each name is still tested, so a missing one also keeps
    // its default.
    if (xml->hasAttribute (newPrefix + "cBg"))
        for (int i = 0; i < numThemeColours; ++i)
        {
            const auto name = newPrefix + colourAttributes[i];

            if (xml->hasAttribute (name))
                setThemeColour ((ThemeColour) i, colourFromText (xml->getStringAttribute (name)));
        }

    // The element read first, with everything it held; this write replaces
    // the one setDarkMode made.
    xml->setAttribute ("isDark", wasDark ? 0 : 1);
    // These are the names loadTheme reads at the next start, so they are written only now, when
    // any stored set has replaced the defaults.
    storeColours (*this, *xml, {});

    if (themeFile != juce::File())
        told (SettingsWriter::write (themeFile, *xml));

    // setDarkMode has applied the defaults already; this second pass carries the stored set, laid
    // over them since, into the JUCE colour ids.
    applyThemeColours();
}

// Stores the edited colours twice: under the plain names, which loadTheme reads, and under the
// present mode's prefix, where switchMode looks when it comes back to this mode.
void ModernLookAndFeel::saveEditedTheme()
{
    saveTheme();
    applyThemeColours();

    editThemeFile (
        [this] (juce::XmlElement& xml)
        {
            const auto darkTheme = isDarkMode();
            xml.setAttribute ("isDark", darkTheme ? 1 : 0);
            storeColours (*this, xml, darkTheme ? "dark_" : "light_");
            storeColours (*this, xml, {});
        });
}

// Stores a switch as 1 or 0 beside the colours. Nothing in the look itself changes, and `name`
// must not be one of the colour names or isDark, whose values it would replace.
juce::Result ModernLookAndFeel::setThemeSwitch (const juce::String& name, bool on)
{
    return editThemeFile ([&name, on] (juce::XmlElement& xml)
                          { xml.setAttribute (name, on ? 1 : 0); });
}

// setColour keeps a copy of each value, so this must run again after every change of the members.
// Components and framework drawing that ask findColour see the theme only through these ids.
void ModernLookAndFeel::applyThemeColours()
{
    using namespace juce;
    const auto darkTheme = isDarkMode();
    // The first of these is the ground of lists, boxes and text fields, the second the line round
    // them and round alerts.
    const auto a = Colour (darkTheme ? 0xff1a1a1a : 0xffffffff);
    const auto b = Colour (darkTheme ? 0xff444444 : 0xffbdc3c7);

    setColour (PopupMenu::backgroundColourId, cChassis1);
    setColour (PopupMenu::textColourId, cDark);
    // The cast picks the overload that takes 0 to 255 rather than the one that takes a fraction;
    // 0x80 is about half strength.
    setColour (PopupMenu::headerTextColourId, cDark.withAlpha ((uint8) 0x80));
    setColour (PopupMenu::highlightedBackgroundColourId, cAccent);
    // Worked out from the accent and not fixed to white, as the user may choose an accent too
    // light for white text.
    setColour (PopupMenu::highlightedTextColourId, onText (cAccent));
    setColour (ComboBox::backgroundColourId, a);
    setColour (ComboBox::textColourId, cDark);
    setColour (ComboBox::outlineColourId, b);
    setColour (ComboBox::arrowColourId, cDark);
    setColour (ListBox::backgroundColourId, a);
    setColour (ListBox::textColourId, cDark);
    // A chosen file in the accent, deepened where the list is too light for
    // it to stand out, with the text a lit key has on it.
    const auto chosen = ColourContrast::nearestReadable (cAccent, { a }, distinctShape);
    setColour (DirectoryContentsDisplayComponent::highlightColourId, chosen);
    setColour (DirectoryContentsDisplayComponent::highlightedTextColourId, onText (chosen));
    setColour (DirectoryContentsDisplayComponent::textColourId, cDark);
    setColour (FileBrowserComponent::currentPathBoxBackgroundColourId, a);
    setColour (FileBrowserComponent::currentPathBoxTextColourId, cDark);
    setColour (FileBrowserComponent::currentPathBoxArrowColourId, cDark);
    setColour (FileBrowserComponent::filenameBoxBackgroundColourId, a);
    setColour (FileBrowserComponent::filenameBoxTextColourId, cDark);
    // The chooser's title, on the chooser's ground: an alert's.
    setColour (FileChooserDialogBox::titleTextColourId, cDark);
    setColour (TextEditor::backgroundColourId, a);
    setColour (TextEditor::textColourId, cDark);
    setColour (TextEditor::outlineColourId, b);
    setColour (TextEditor::focusedOutlineColourId, cAccent);
    setColour (AlertWindow::backgroundColourId, cChassis1);
    setColour (AlertWindow::textColourId, cDark);
    setColour (AlertWindow::outlineColourId, b);
    setColour (ResizableWindow::backgroundColourId, cBg);
    setColour (DocumentWindow::textColourId, cDark);
    // drawButtonText judges its caption by this colour. The dark theme's 0xff333333 has a
    // lightness of 0.2 and gets white; the light theme's default strip, at about 0.94, gets cDark.
    // offFill passes both through unchanged.
    setColour (TextButton::buttonColourId, darkTheme ? Colour (0xff333333) : cStrip);
    setColour (TextButton::textColourOffId, cDark);
    setColour (TextButton::textColourOnId, Colours::white);
    setColour (Slider::textBoxTextColourId, cDark);
    setColour (Label::textColourId, cDark);
}

//==============================================================================
juce::Colour ModernLookAndFeel::buttonOnColour (const juce::String& id) const noexcept
{
    // Mixer keys are matched by the start of their id, so whatever follows the prefix does not
    // matter; the two loop keys are matched whole. An id that fits no case lights up in the
    // accent.
    if (id.startsWith ("MUTE") || id == "loop_cut")
        return cRed;
    if (id.startsWith ("SOLO") || id == "loop_clear")
        return juce::Colour (0xfff1c40f);
    if (id.startsWith ("MON") || id.startsWith ("AUX"))
        return juce::Colour (0xff3498db);
    return cAccent;
}

//==============================================================================
void ModernLookAndFeel::drawFittedOnFill (juce::Graphics& g, const juce::String& text,
                                          juce::Rectangle<int> area, const juce::Font& font,
                                          juce::Colour colour, juce::Colour fill, int maxLines,
                                          float haloRatio, bool deepen)
{
    // The face is the letters' ground; a see-through fill takes its ground
    // from what lies under it, so the colour stays. A colour that reads
    // already is the one its caller chose for the whole face.
    const auto reads = [fill] (juce::Colour c) {
        return ! fill.isOpaque() || ColourContrast::ratio (c, fill) >= ColourContrast::readableText;
    };

    // The search runs on the opaque colour and the caller's alpha is put back afterwards. It aims
    // at haloRatio, while `reads` measures against readableText, so the test is made once more
    // below to see whether the new shade will do.
    if (! reads (colour) && deepen)
        colour = ColourContrast::nearestReadable (colour.withAlpha (1.0f), { fill }, haloRatio)
                     .withAlpha (colour.getFloatAlpha());

    // A face whose shading leaves no shade that reads across it (a key
    // picture's gradient) keeps its caption's colour inside a halo.
    if (! reads (colour))
    {
        // The roles are turned round here: the caption keeps its colour, and the face's colour is
        // moved until it stands out from the caption. Without `deepen`, a caption that does not
        // read comes straight here.
        drawInHalo (g, text, area, font, colour,
                    ColourContrast::nearestReadable (fill, { colour }, haloRatio), maxLines);
        return;
    }

    // drawFittedText uses the context's current font, so it is set first; a caption that comes
    // back as a path takes only the font's height.
    g.setFont (font);
    const auto letters = KeySign::shape (text, area, font.getHeight());
    g.setColour (colour);

    // An empty path means that the caption has no drawn sign and is set as ordinary text.
    if (letters.isEmpty())
        g.drawFittedText (text, area, juce::Justification::centred, maxLines);
    else
        g.fillPath (letters);
}

void ModernLookAndFeel::drawInHalo (juce::Graphics& g, const juce::String& text,
                                    juce::Rectangle<int> area, const juce::Font& font,
                                    juce::Colour colour, juce::Colour halo, int maxLines)
{
    auto letters = KeySign::shape (text, area, font.getHeight());

    // The halo needs outlines to stroke, so ordinary text is turned into a path here, fitted and
    // centred as drawFittedText would do it.
    if (letters.isEmpty())
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(),
                              (float) area.getWidth(), (float) area.getHeight(),
                              juce::Justification::centred, maxLines);
        glyphs.createPath (letters);
    }

    // The halo goes first. Its 4 px stroke is centred on the letters' edge, so 2 px lie outside
    // and the fill covers the 2 px inside; in the other order the halo would eat into the letters.
    g.setColour (halo);
    g.strokePath (letters, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    g.setColour (colour);
    g.fillPath (letters);
}

// The caption colour for a lit face or a chosen row: white where it reads, otherwise the nearest
// shade to it that does.
juce::Colour ModernLookAndFeel::onText (juce::Colour fill) noexcept
{
    // Key captions are small: the margin covers their smoothed edges.
    return ColourContrast::nearestReadable (juce::Colours::white, { fill },
                                            ColourContrast::readableSmallText);
}

void ModernLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height,
                                               bool isMouseOverBar, juce::MenuBarComponent& bar)
{
    // The framework's bar is see-through over the window's light grey, which
    // the theme's texts do not read on: the theme's own ground under it.
    g.fillAll (cChassis1);
    LookAndFeel_V4::drawMenuBarBackground (g, width, height, isMouseOverBar, bar);
}

void ModernLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int index,
                                         const juce::String& text, bool isMouseOverItem,
                                         bool isMenuOpen, bool isMouseOverBar,
                                         juce::MenuBarComponent& bar)
{
    // The bar's items in the colours of the menus they open. While another
    // window has the focus the framework fades them; faded, they still read.
    if (! bar.isEnabled())
    {
        g.setColour (dimmedMenuText (cDark, cChassis1));
        g.setFont (getMenuBarFont (bar, index, text));
        g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
        return;
    }

    // The V2 drawing is called by name because it takes the PopupMenu colour ids, set in
    // applyThemeColours, for the text and for the highlight.
    LookAndFeel_V2::drawMenuBarItem (g, width, height, index, text, isMouseOverItem, isMenuOpen,
                                     isMouseOverBar, bar);
}

// The face a caption is measured against. It must follow drawButtonBackground: the same
// buttonOnColour for a lit key, and the same offFill of the button's own colour for one that is
// off.
juce::Colour ModernLookAndFeel::keyFace (const juce::Button& button, bool on) const noexcept
{
    return on ? buttonOnColour (button.getComponentID())
              : offFill (button.findColour (juce::TextButton::buttonColourId), isDarkMode());
}

juce::Colour ModernLookAndFeel::knobDotColour (const juce::String& id) const noexcept
{
    // The first match wins; knobs with any other id get the ink colour, which changes with the
    // mode.
    if (id.startsWith ("EQ_"))
        return cRed;
    if (id.startsWith ("AUX"))
        return juce::Colour (0xfff1c40f);
    if (id.startsWith ("PAN"))
        return juce::Colour (0xff3498db);
    return cDark;
}

void ModernLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool, bool down)
{
    const auto darkTheme = isDarkMode();
    // A key held down looks the same as one that is switched on.
    const auto on = down || button.getToggleState();
    const auto outline = juce::Colour (darkTheme ? 0xff444444 : 0x80bdc3c7);
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    // Set in by 1 px to leave room for the outline; the clamp keeps a button less than 2 px wide
    // or high from getting a negative size.
    const juce::Rectangle<float> body (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f),
                                       juce::jmax (h - 2.0f, 0.0f));
    const auto id = button.getComponentID();
    auto symbol = cDark;

    if (on)
    {
        g.setColour (buttonOnColour (id));
        g.fillRoundedRectangle (body, 4.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (body, 4.0f, 1.0f);
        // The symbol is chosen for the lit face just painted, as cDark need not read on it.
        symbol = onText (buttonOnColour (id));
    }
    else
    {
        // Only a key that is off has a shadow. The body ends at h - 1 and its shadow at h + 1, so
        // the component's edge cuts it and 1 px shows below the key.
        g.setColour (juce::Colour (shadow));
        g.fillRoundedRectangle (body.translated (0.0f, 2.0f), 4.0f);
        g.setColour (offFill (background, darkTheme));
        g.fillRoundedRectangle (body, 4.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (body, 4.0f, 1.0f);
    }

    // The symbols are drawn in fixed pixels round the centre and do not grow with the key: the
    // play triangle is 9 px wide and 10 px high on a key of any size. An id without a symbol
    // leaves the path empty, and only the body is painted.
    const auto cx = w / 2.0f, cy = h / 2.0f;
    juce::Path p;
    const auto triangle = [&p] (float x1, float y1, float x2, float y2, float x3, float y3)
    { p.addTriangle (x1, y1, x2, y2, x3, y3); };

    if (id == "play_button")
        triangle (cx - 4, cy - 5, cx + 5, cy, cx - 4, cy + 5);
    else if (id == "stop_button")
        p.addRectangle (cx - 4, cy - 4, 8, 8);
    else if (id == "rec_button")
    {
        p.addEllipse (cx - 4, cy - 4, 8, 8);
        // The record dot stays red on a lit key too, replacing the colour chosen for the lit face.
        symbol = cRed;
    }
    else if (id == "rew_button")
    {
        triangle (cx, cy - 5, cx - 5, cy, cx, cy + 5);
        triangle (cx + 5, cy - 5, cx, cy, cx + 5, cy + 5);
    }
    else if (id == "ff_button")
    {
        triangle (cx, cy - 5, cx + 5, cy, cx, cy + 5);
        triangle (cx - 5, cy - 5, cx, cy, cx - 5, cy + 5);
    }
    else if (id == "rtz_button")
    {
        triangle (cx + 2, cy - 5, cx - 3, cy, cx + 2, cy + 5);
        p.addRectangle (cx - 5, cy - 5, 2, 10);
    }
    else if (id == "zero_button")
    {
        // The digit is text, not a path, so this case paints for itself and leaves before the fill
        // below.
        g.setColour (symbol);
        g.setFont (sansBold (12.0f));
        g.drawText ("0", juce::Rectangle<float> (cx - 10, cy - 7, 20, 14),
                    juce::Justification::centred, false);
        return;
    }

    if (! p.isEmpty())
    {
        g.setColour (symbol);
        g.fillPath (p);
    }
}

void ModernLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool,
                                        bool down)
{
    const auto id = button.getComponentID();
    auto text = cDark;

    if (down || button.getToggleState())
    {
        // These keys light up in yellow and keep the ink colour as their first choice;
        // drawFittedOnFill still checks it against that face.
        if (! (id.startsWith ("SOLO") || id == "loop_clear"))
            text = onText (keyFace (button, true));
    }
    else
    {
        // Judged by the button's own colour, before offFill replaces it, so the special values
        // below are the ones that panels set.
        const auto face = button.findColour (juce::TextButton::buttonColourId);
        const auto argb = face.getARGB();

        // The first test comes before the lightness test on purpose: 0xff849c82 at about 0.56 and
        // 0xff9b59b6 at about 0.53 would otherwise get white. In the second, a transparent face is
        // left out because its channels say nothing about what is seen, and 0xff2b2b2b because
        // offFill turns it white under the light theme.
        if (argb == 0xffd0c0b0 || argb == 0xff849c82 || argb == 0xff9b59b6)
            text = cDark;
        else if ((lightness (face) < 0.6f && face.getAlpha() != 0 && argb != 0xff2b2b2b)
                 || argb == 0xff222222)
            text = juce::Colours::white;

        // An unlit key of this kind uses the text colour set on the button, whatever the tests
        // above chose. With false the parents are not searched: without a colour of its own the
        // button takes the look's.
        if (id.startsWith ("MON"))
            text = button.findColour (juce::TextButton::textColourOffId, false);
    }

    // Four tenths of the key's height within the limits, so a key of 50 px or more gets 20 px
    // text. getTextButtonFont must keep the same rule, or widths measured with it would not match
    // what is drawn here.
    const auto height =
        juce::jlimit (TextSizes::leastHeight, 20.0f, 0.4f * (float) button.getHeight());
    drawFittedOnFill (g, button.getButtonText(),
                      juce::Rectangle<int> (2, 2, juce::jmax (button.getWidth() - 4, 0),
                                            juce::jmax (button.getHeight() - 4, 0)),
                      sansBold (height), text, keyFace (button, down || button.getToggleState()),
                      2);
}

juce::Font ModernLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return sansBold (juce::jlimit (TextSizes::leastHeight, 20.0f, 0.4f * (float) buttonHeight));
}

juce::Font ModernLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return fitToComboBox (box, LookAndFeel_V4::getComboBoxFont (box));
}

// Lowers the font until the widest item fits the box's text area. All items are measured, not just
// the chosen one, so the text keeps its size when the choice changes.
juce::Font ModernLookAndFeel::fitToComboBox (const juce::ComboBox& box, juce::Font font)
{
    // The framework's text area: the box less its 30 px arrow zone and the
    // label's 5 px sides; text squeezes to its default factor before it is
    // cut, and never shrinks below the least text height.
    constexpr int arrowZone = 30, labelSides = 10;
    constexpr auto smallest = TextSizes::leastHeight;
    // The width the text may have before squeezing. With JUCE's usual factor of 0.7, a 140 px box
    // has 100 px for text and so takes text up to about 143 px wide.
    const auto room = (float) (box.getWidth() - arrowZone - labelSides)
                      / juce::Font::getDefaultMinimumHorizontalScaleFactor();
    auto widest = 0.0f;

    for (int i = 0; i < box.getNumItems(); ++i)
        widest = juce::jmax (widest, font.getStringWidthFloat (box.getItemText (i)));

    // In that 140 px box, a widest item of 200 px at height 15 asks for 15 * 143 / 200, about
    // 10.7, or the least height if that is greater. A box of 40 px or less has no room at all and
    // keeps its font, as the sum would give zero or a negative height.
    if (room > 0.0f && widest > room)
        font.setHeight (juce::jmax (smallest, font.getHeight() * room / widest));

    return font;
}

void ModernLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int,
                                      int, juce::ComboBox& box)
{
    // The arrow button's rectangle that JUCE passes is not used; drawChoiceBox works out its own
    // arrow zone from the width.
    drawChoiceBox (g, width, height, box);
}

void ModernLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height,
                                            const juce::File& file, const juce::String& filename,
                                            juce::Image* icon,
                                            const juce::String& fileSizeDescription,
                                            const juce::String& fileTimeDescription,
                                            bool isDirectory, bool isItemSelected, int itemIndex,
                                            juce::DirectoryContentsDisplayComponent& display)
{
    FileChooserParts::drawRow (*this, g, width, height, file, filename, icon, fileSizeDescription,
                               fileTimeDescription, isDirectory, isItemSelected, itemIndex,
                               display);
}

juce::Button* ModernLookAndFeel::createFileBrowserGoUpButton()
{
    // JUCE's file browser takes ownership of the button.
    return FileChooserParts::createGoUpButton();
}

void ModernLookAndFeel::drawChoiceBox (juce::Graphics& g, int width, int height,
                                       juce::ComboBox& box)
{
    // The framework's box, corners and arrow zone; only the arrow's colour is ours.
    const auto cornerSize =
        box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const auto bounds = juce::Rectangle<int> (0, 0, width, height).toFloat();
    const auto fill = box.findColour (juce::ComboBox::backgroundColourId);

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // Set in by half a pixel, so that the 1 px line falls on whole pixels and is not cut at the
    // component's edge.
    g.drawRoundedRectangle (bounds.reduced (0.5f, 0.5f), cornerSize, 1.0f);

    // In a box 100 px wide the zone runs from 70 to 90 and the arrow from 73 to 87, with its tip
    // at 80. fitToComboBox keeps text out of the same 30 px.
    const juce::Rectangle<int> arrowZone (width - 30, 0, 20, height);
    juce::Path path;
    path.startNewSubPath ((float) arrowZone.getX() + 3.0f, (float) arrowZone.getCentreY() - 2.0f);
    path.lineTo ((float) arrowZone.getCentreX(), (float) arrowZone.getCentreY() + 3.0f);
    path.lineTo ((float) arrowZone.getRight() - 3.0f, (float) arrowZone.getCentreY() - 2.0f);

    // A panel names a clear arrow for a hardware-like box, which the framework
    // drew black at 90 %: lost on a dark fill. The arrow is a control's shape;
    // its thin stroke's smoothed edges never reach its colour, so it has the
    // margin small text has.
    constexpr auto arrowRatio =
        distinctShape * ColourContrast::readableSmallText / ColourContrast::readableText;
    // What lies under a see-through fill is not known here, so the arrow is held against both
    // extremes, the fill over black and over white. For an opaque fill the two are the same
    // colour.
    const auto arrow = ColourContrast::nearestReadable (
        box.findColour (juce::ComboBox::arrowColourId).withAlpha (1.0f),
        { juce::Colours::black.overlaidWith (fill), juce::Colours::white.overlaidWith (fill) },
        arrowRatio);
    g.setColour (box.isEnabled() ? arrow : arrow.withAlpha (0.2f));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

void ModernLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool,
                                          bool down)
{
    const auto darkTheme = isDarkMode();
    const auto on = down || button.getToggleState();
    auto onColour = button.findColour (juce::TextButton::buttonOnColourId);

    // A button whose lit colour is fully transparent would show no change when switched on, so red
    // takes its place.
    if (onColour.isTransparent())
        onColour = cRed;

    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    const juce::Rectangle<float> body (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f),
                                       juce::jmax (h - 2.0f, 0.0f));

    if (on)
    {
        g.setColour (onColour);
        g.fillRoundedRectangle (body, 4.0f);
    }
    else
    {
        g.setColour (juce::Colour (shadow));
        // The body starts at 1, so a y of 3 is the same 2 px drop as on the other keys.
        g.fillRoundedRectangle (body.withY (3.0f), 4.0f);
        g.setColour (juce::Colour (darkTheme ? 0xff2a2a2a : 0xffffffff));
        g.fillRoundedRectangle (body, 4.0f);
    }

    g.setColour (juce::Colour (darkTheme ? 0xff444444 : 0x80bdc3c7));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);

    // The fill passed on has to be the face painted above, lit or not, as the caption's colour is
    // checked against it.
    if (button.getButtonText().isNotEmpty())
        drawFittedOnFill (g, button.getButtonText(),
                          juce::Rectangle<int> (2, 2, juce::jmax (button.getWidth() - 4, 0),
                                                juce::jmax (button.getHeight() - 4, 0)),
                          sansBold (12.0f), on ? onText (onColour) : cDark,
                          on ? onColour : juce::Colour (darkTheme ? 0xff2a2a2a : 0xffffffff), 1);
}

void ModernLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the upright fader has its own drawing; horizontal, bar and multi-value styles take the
    // framework's.
    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos,
                                          maxSliderPos, style, slider);
        return;
    }

    const auto darkTheme = isDarkMode();
    const auto cx = (float) x + (float) width / 2.0f;

    g.setColour (juce::Colour (darkTheme ? 0xff151515 : 0xffdfe4e8));
    // The track runs the slider's whole height, not just the travel given by `y` and `height`, so
    // it goes on past the cap at both ends.
    g.fillRoundedRectangle (cx - 2.0f, 0.0f, 4.0f, (float) slider.getHeight(), 2.0f);

    // The cap is centred on sliderPos, 7 px to each side, so the mark across its middle shows the
    // value. The mark is 20 px wide and leaves 3 px of the 26 px cap free at each end.
    const juce::Rectangle<float> cap (cx - 13.0f, sliderPos - 7.0f, 26.0f, 14.0f);
    g.setColour (juce::Colour (shadow));
    g.fillRoundedRectangle (cap.translated (0.0f, 2.0f), 3.0f);
    g.setColour (juce::Colour (darkTheme ? 0xff333333 : 0xffffffff));
    g.fillRoundedRectangle (cap, 3.0f);
    g.setColour (juce::Colour (darkTheme ? 0xff555555 : 0x80bdc3c7));
    g.drawRoundedRectangle (cap, 3.0f, 1.0f);

    g.setColour (cDark);
    g.fillRect (cap.getX() + 3.0f, sliderPos - 1.0f, 20.0f, 2.0f);
}

void ModernLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float position, float startAngle, float endAngle,
                                          juce::Slider& slider)
{
    const auto darkTheme = isDarkMode();
    // 2 px are left free on every side. The shadow lies 2 px lower than the knob, so on a knob as
    // wide as it is high it ends exactly at the area's lower edge.
    const auto w = (float) juce::jmax (width - 4, 0), h = (float) juce::jmax (height - 4, 0);
    const auto r = juce::jmin (w, h) / 2.0f;
    const auto cx = (float) x + 2.0f + w / 2.0f, cy = (float) y + 2.0f + h / 2.0f;
    // `position` runs from 0 to 1 and the angles are JUCE's, in radians clockwise from the top.
    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto circle = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre ({ cx, cy });

    g.setColour (juce::Colour (shadow));
    g.fillEllipse (circle.translated (0.0f, 2.0f));
    g.setColour (juce::Colour (darkTheme ? 0xff2d2d2d : 0xffffffff));
    g.fillEllipse (circle);
    g.setColour (juce::Colour (darkTheme ? 0xff444444 : 0x80bdc3c7));
    g.drawEllipse (circle, 1.0f);

    // y grows downwards, hence the minus before the cosine. With JUCE's usual range of 1.2 to 2.8
    // pi, a position of 0.5 gives 2 pi: sine 0 and cosine 1, so the dot stands straight above the
    // centre at 0.65 of the radius.
    const juce::Point<float> dot (cx + std::sin (angle) * 0.65f * r,
                                  cy - std::cos (angle) * 0.65f * r);
    g.setColour (knobDotColour (slider.getComponentID()));
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (dot));
}

void ModernLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    const auto darkTheme = isDarkMode();
    const auto w = (float) alert.getWidth(), h = (float) alert.getHeight();

    g.setColour (cChassis1);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (juce::Colour (0xffbdc3c7));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 6.0f, 1.0f);

    g.setColour (darkTheme ? juce::Colour (0xff343a40) : cStrip);
    g.fillRoundedRectangle (0.0f, 0.0f, w, 40.0f, 6.0f);
    // Squares off the header's lower corners: the rounded shape ends at 40, and this strip from 20
    // to 45 covers its lower curves, which leaves only the top corners round.
    g.fillRect (0.0f, 20.0f, w, 25.0f);

    g.setColour (darkTheme ? juce::Colours::white : cDark);
    g.setFont (sansBold (16.0f));
    g.drawText (alert.getName(), juce::Rectangle<float> (0.0f, 0.0f, w, 45.0f),
                juce::Justification::centred, true);

    g.setColour (juce::Colour (0xffbdc3c7));
    // Takes the last pixel row of the 45 px header, so it must be drawn after the header's fill.
    g.fillRect (0.0f, 44.0f, w, 1.0f);

    const auto body = AlertParts::bodyText (alert);

    if (body.isNotEmpty())
    {
        AlertParts::drawBody (g, alert, body, getAlertWindowMessageFont(),
                              cDark.withAlpha ((juce::uint8) 0xe6));
        // The body text replaces the framework's message; going on would draw the message a second
        // time.
        return;
    }

    AlertParts::drawFrameworkMessage (g, alert, textArea, textLayout);
}

juce::Font ModernLookAndFeel::getAlertWindowMessageFont()
{
    return MachineFonts::caption (16.0f, false);
}

void ModernLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width,
                                         int height, double progress, const juce::String& text)
{
    // The accent, deepened where the user's theme puts it too near the track,
    // so that the share done stands out as a control's part must (3:1).
    const auto track = juce::Colour (isDarkMode() ? 0xff151515 : 0xffdfe4e8);
    AlertParts::drawProgressBar (
        *this, g, bar, width, height, progress, text,
        { track, ColourContrast::nearestReadable (cAccent, { track }, 3.0f), cDark });
}

void ModernLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colour (isDarkMode() ? 0xff6c757d : 0xffbdc3c7));
    g.drawRect (0, 0, width, height, 2);
}

void ModernLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g,
                                                    int w, int h, int titleSpaceX, int titleSpaceW,
                                                    const juce::Image*, bool)
{
    const auto darkTheme = isDarkMode();
    g.setColour (darkTheme ? juce::Colour (0xff343a40) : cStrip);
    g.fillRect (0, 0, w, h);
    g.setColour (juce::Colour (darkTheme ? 0xff111111 : 0xffbdc3c7));
    // The dividing line takes the bar's last row and is drawn over its fill.
    g.fillRect (0, h - 1, w, 1);
    g.setColour (cDark);
    g.setFont (sansBold (16.0f));
    // The title is centred in the space JUCE leaves between the buttons, not across the whole bar,
    // and ends in an ellipsis when it is too long.
    g.drawText (window.getName(), titleSpaceX, 0, titleSpaceW, h, juce::Justification::centred,
                true);
}

juce::Button* ModernLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Only the close button is ours. The button is handed over to the window, which deletes it.
    if (buttonType == juce::DocumentWindow::closeButton)
        return new ModernCloseButton();

    return LookAndFeel_V4::createDocumentWindowButton (buttonType);
}

juce::Typeface::Ptr ModernLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto face = MachineFonts::standInFor (font))
        return face;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

//==============================================================================
void ModernCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto* flat = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel());
    // Under any other look the cast gives null and the cross is white.
    const auto base =
        flat != nullptr && ! flat->isDarkMode() ? juce::Colours::black : juce::Colours::white;
    auto cross = base;

    // Pressed wins over hovered, as a pressed button is usually both. The wash behind the cross is
    // 20 % (0x33) when pressed and 10 % (0x1a) when hovered.
    if (down)
    {
        g.fillAll (base.withAlpha ((juce::uint8) 0x33));
        // Takes white from 255 to 212 and leaves black at 0, so under a light theme a press shows
        // by the wash alone.
        const auto darker = [] (juce::uint8 c) { return (juce::uint8) ((float) c / 1.2f); };
        cross = juce::Colour (darker (base.getRed()), darker (base.getGreen()),
                              darker (base.getBlue()), base.getAlpha());
    }
    else if (highlighted)
    {
        g.fillAll (base.withAlpha ((juce::uint8) 0x1a));
        // The mirror of the darker step: black goes from 0 to 42 and white stays at 255, so under
        // a dark theme hovering shows by the wash alone.
        const auto brighter = [] (juce::uint8 c)
        { return (juce::uint8) (255.0f - (255.0f - (float) c) / 1.2f); };
        cross = juce::Colour (brighter (base.getRed()), brighter (base.getGreen()),
                              brighter (base.getBlue()), base.getAlpha());
    }

    // The cross is 10 px wide and high, whatever the size of the button.
    const auto cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    g.setColour (cross);
    g.drawLine (cx - 5.0f, cy - 5.0f, cx + 5.0f, cy + 5.0f, 2.0f);
    g.drawLine (cx - 5.0f, cy + 5.0f, cx + 5.0f, cy - 5.0f, 2.0f);
}
