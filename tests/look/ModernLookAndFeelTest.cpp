/*
 * Checks a theme class in three ways: by calling its colour functions directly, by drawing JUCE
 * components with it and reading pixels from the snapshot, and by writing theme files and loading
 * or reading them back. Pixel tests give a component a Look, an id and a size, then probe points
 * known to lie on the body or inside a glyph, and measure contrast where letters are drawn. They
 * detach the component with setLookAndFeel (nullptr) at the end, because JUCE asserts when a
 * LookAndFeel is destroyed while something still refers to it. File tests work inside a TempFolder
 * and compare XML attributes after the Look has saved.
 */
#include "look/ModernLookAndFeel.h"

#include "LookTestSupport.h"
#include "support/CutShortXml.h"
#include "support/TempFolder.h"
#include "support/TextContrast.h"

#include <gtest/gtest.h>

using Look = ModernLookAndFeel;

namespace
{
/** How many pixels of `image` lie within `tolerance` of `colour` in each of
    red, green and blue (opaque pixels only). */
int countNear (const juce::Image& image, juce::Colour colour, int tolerance = 24)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The whole && chain is the condition of the ?:, so a pixel adds 1 only when it is
            // opaque and all three channels match. The channel bytes are promoted to int before
            // subtraction, so a negative difference reaches std::abs intact.
            count += p.getAlpha() == 0xff && std::abs (p.getRed() - colour.getRed()) <= tolerance
                             && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                             && std::abs (p.getBlue() - colour.getBlue()) <= tolerance
                         ? 1
                         : 0;
        }

    return count;
}

// A missing or unparsable file comes back as an empty element tagged NONE. Its attributes read as
// empty strings, so a test fails on a comparison instead of dereferencing null.
juce::XmlElement readXml (const juce::File& file)
{
    auto xml = juce::parseXML (file);
    return xml != nullptr ? *xml : juce::XmlElement ("NONE");
}
} // namespace

// Lightness here is the mean of the largest and smallest channel, as in HSL. Grey 127 gives 127 /
// 255 = 0.498 and is dark, while grey 128 gives 0.502 and is light. Pure green gives (255 + 0) / 2
// / 255 = 0.5 exactly, which is not below one half. Blue 254 gives 0.498 and is dark.
TEST (ModernLookAndFeel, TheDarkTestIsTheBackgroundsLightnessBelowOneHalf)
{
    struct Case
    {
        const char* name;
        juce::uint32 background;
        bool dark;
    };

    for (const auto& c :
         { Case{ "grey 127", 0xff7f7f7f, true }, Case{ "grey 128", 0xff808080, false },
           Case{ "pure green is exactly one half", 0xff00ff00, false },
           Case{ "blue 254", 0xff0000fe, true }, Case{ "dark default", 0xff181818, true },
           Case{ "light default", 0xffe2e5e7, false }, Case{ "dark blue", 0xff112233, true } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (Look::isDark (juce::Colour (c.background)), c.dark);
    }
}

TEST (ModernLookAndFeel, FillsTheColourTableFromTheThemeColours)
{
    Look look;
    look.setDarkMode (true);

    struct Case
    {
        const char* name;
        int id;
        // Expected ARGB in each mode. The two are equal for colours that do not depend on the
        // mode, such as the accent used for highlights.
        juce::uint32 dark, light;
    };

    const Case cases[] = {
        { "menu background", juce::PopupMenu::backgroundColourId, 0xff222222, 0xffffffff },
        { "menu header", juce::PopupMenu::headerTextColourId, 0x80e0e0e0, 0x8034495e },
        { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xff1abc9c,
          0xff1abc9c },
        { "combo box", juce::ComboBox::backgroundColourId, 0xff1a1a1a, 0xffffffff },
        { "combo outline", juce::ComboBox::outlineColourId, 0xff444444, 0xffbdc3c7 },
        { "text editor focus", juce::TextEditor::focusedOutlineColourId, 0xff1abc9c, 0xff1abc9c },
        { "alert text", juce::AlertWindow::textColourId, 0xffe0e0e0, 0xff34495e },
        { "window background", juce::ResizableWindow::backgroundColourId, 0xff181818, 0xffe2e5e7 },
        { "button", juce::TextButton::buttonColourId, 0xff333333, 0xffebf0f3 },
        { "button text on", juce::TextButton::textColourOnId, 0xffffffff, 0xffffffff },
        { "label", juce::Label::textColourId, 0xffe0e0e0, 0xff34495e },
    };

    // Both modes run on the same Look, dark first, so the light pass also shows that switching
    // replaces the entries the dark pass left in the table.
    for (const auto dark : { true, false })
    {
        look.setDarkMode (dark);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (dark ? " dark" : " light"));
            EXPECT_EQ (look.findColour (c.id), juce::Colour (dark ? c.dark : c.light));
        }
    }
}

// Text is read as plain hexadecimal: a leading # is skipped and case does not matter. Six digits
// do not imply opacity, so "181818" becomes 0x00181818, which is fully transparent. Text without
// any hex digit gives 0.
TEST (ModernLookAndFeel, ReadsStoredColoursByTheirHexadecimalDigits)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };

    for (const auto& c : { Case{ "ff181818", 0xff181818 }, Case{ "#FF181818", 0xff181818 },
                           Case{ "181818", 0x00181818 }, Case{ "junk", 0 }, Case{ "", 0 } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (Look::colourFromText (c.text).getARGB(), c.argb);
    }

    EXPECT_EQ (Look::colourToText (juce::Colour (0xffe74c3c)), "ffe74c3c");
    // Leading zeros are not written, so a transparent colour comes out with six digits. Reading
    // "112233" gives 0x00112233 again, so the short form loses nothing.
    EXPECT_EQ (Look::colourToText (juce::Colour (0x00112233)), "112233");
}

TEST (ModernLookAndFeel, ColoursButtonsByTheirComponentIds)
{
    Look look;
    look.setDarkMode (false);

    struct Case
    {
        const char* id;
        // Expected fill of the button, read close to its corner.
        juce::uint32 body;
        juce::Colour text; // a caption drawn in its own colour; transparent: a lit key's
        // Whether the letters are expected to be lighter than the face behind them. It tells the
        // contrast check which side of the face to look on.
        bool lightText;
        // This and the next field have defaults, so a row names them only when the button is off
        // or the theme is dark.
        bool on = true;
        bool dark = false;
    };

    // White reads on none of the lit faces: their captions are dark.
    const Case cases[] = {
        { "MUTE_3", 0xffe74c3c, {}, false },
        { "SOLO_1", 0xfff1c40f, look.cDark, false },
        { "MON_2", 0xff3498db, {}, false },
        { "AUX1_4", 0xff3498db, {}, false },
        { "loop_cut", 0xffe74c3c, {}, false },
        { "loop_clear", 0xfff1c40f, look.cDark, false },
        { "SOUND_ON_SOUND", 0xff1abc9c, {}, false },
        { "SOUND_ON_SOUND", 0xff1abc9c, {}, false, true, true },
        { "MUTE_3", 0xffe74c3c, {}, false, true, true },
        { "MON_5", 0xff555555, juce::Colour (0xff6495ed), true, false }, // the input key's blue
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + (c.dark ? " dark" : " light"));
        look.setDarkMode (c.dark);
        juce::TextButton button ("WWW");
        button.setLookAndFeel (&look);
        button.setComponentID (c.id);
        // Each button gets the same grey, so a lit body in another colour must come from the
        // component id. The MON_5 row is off and therefore keeps this grey as its body.
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
        button.setColour (juce::TextButton::textColourOffId, c.text);
        button.setSize (60, 40);
        button.setToggleState (c.on, juce::dontSendNotification);

        const auto image = LookTest::snapshot (button);
        // In a 60 x 40 button this point lies outside the area reduced by 6 that is searched for
        // letters below, so it shows the body and not the caption.
        EXPECT_EQ (image.getPixelAt (4, 4), juce::Colour (c.body));

        // A caption in its own colour, or in the nearest shade of it that reads on the body.
        if (! c.text.isTransparent())
        {
            // The drawn shade may differ from the requested one when that would not read on the
            // body. The same search is repeated here to learn which shade to count, and more than
            // 15 pixels near it prove that the caption really uses it.
            const auto shown = ColourContrast::nearestReadable (c.text, { juce::Colour (c.body) },
                                                                ColourContrast::readableSmallText);
            EXPECT_GT (countNear (image, shown, 16), 15);
        }

        EXPECT_GE (textContrastBehindLetters (image, image.getBounds().reduced (6), c.lightText),
                   ColourContrast::readableText);
        button.setLookAndFeel (nullptr);
    }
}

TEST (ModernLookAndFeel, DrawsTheTransportGlyphsInTheSymbolColour)
{
    Look look;
    look.setDarkMode (true);

    struct Case
    {
        const char* id;
        // The button is 40 x 30 with its centre at (20, 15), so the stop row probes (17, 18) and
        // the rtz row probes (16, 15).
        int dx, dy; // from the centre, inside the glyph
        juce::uint32 colour;
    };

    for (const auto& c :
         { Case{ "play_button", 0, 0, 0xffe0e0e0 }, Case{ "stop_button", -3, 3, 0xffe0e0e0 },
           Case{ "rec_button", 0, 0, 0xffe74c3c }, Case{ "rtz_button", -4, 0, 0xffe0e0e0 } })
    {
        SCOPED_TRACE (c.id);
        juce::TextButton button;
        button.setLookAndFeel (&look);
        button.setComponentID (c.id);
        // This colour has zero alpha, yet the body pixel checked below must be opaque 0xff2a2a2a.
        // A transport button's fill is thus taken from the theme and not from this setting.
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffffff));
        button.setSize (40, 30);
        const auto image = LookTest::snapshot (button);
        EXPECT_EQ (image.getPixelAt (20 + c.dx, 15 + c.dy), juce::Colour (c.colour));
        // Off, the body is the theme's off fill.
        EXPECT_EQ (image.getPixelAt (4, 6), juce::Colour (0xff2a2a2a));
        button.setLookAndFeel (nullptr);
    }
}

TEST (ModernLookAndFeel, KnobDotsAndTogglesTakeTheirColours)
{
    Look look;
    look.setDarkMode (true);

    // std::pair deduces const char* for each id whatever its length, so the rows share one type
    // and can form an initializer list. The numbers in the first three ids stand for a strip, and
    // DRIVE shows the neutral grey of a knob outside those groups.
    for (const auto& [id, colour] :
         { std::pair{ "EQ_HI_1", 0xffe74c3c }, std::pair{ "PAN_1", 0xff3498db },
           std::pair{ "AUX1_1", 0xfff1c40f }, std::pair{ "DRIVE", 0xffe0e0e0 } })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (look.knobDotColour (id), juce::Colour (colour));
    }

    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&look);
    toggle.setSize (40, 20);
    // With a transparent on-colour the lit toggle must fall back to the theme's cRed. The caption
    // is still empty here, so the centre pixel shows the fill itself.
    toggle.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (LookTest::snapshot (toggle).getPixelAt (20, 10), look.cRed);

    toggle.setButtonText ("ON");
    // The toggle is enlarged for its caption, and the measured area keeps 6 px clear at the sides
    // and 3 px above and below, which leaves the rounded or outlined rim out of the measurement.
    toggle.setSize (60, 24);
    // Dark letters: white does not read on the red.
    EXPECT_GE (textContrastBehindLetters (LookTest::snapshot (toggle), { 6, 3, 48, 18 }, false),
               ColourContrast::readableText);
    toggle.setLookAndFeel (nullptr);
}

// Two bounds hold the halo in place. Contrast around the light letters must be high enough to
// read, which forces the halo to darken, while contrast between the face and the darkest pixel
// must stay below 2, which stops it from simply going black.
TEST (ModernLookAndFeel, AHaloIsTheLightestShadeThatLetsTheTextRead)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool dark;
        int width, height;
    };

    // The monitor key's tape orange on its grey face, as a strip's small key
    // and as a tall one, in both flat looks: the orange keeps its colour.
    const Case cases[] = { { "small key, light", "T", false, 40, 24 },
                           { "small key, dark", "T", true, 40, 24 },
                           { "tall key, light", "TAPE MONITOR", false, 220, 50 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Look look;
        look.setDarkMode (c.dark);
        juce::TextButton key (c.text);
        key.setComponentID ("MON_1");
        key.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
        key.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffa500));
        key.setLookAndFeel (&look);
        // The key is never toggled on, so it is drawn with its own grey face and orange caption
        // instead of a lit colour.
        key.setSize (c.width, c.height);
        const auto image = LookTest::snapshot (key);
        const auto area = image.getBounds().reduced (6, 3);

        EXPECT_GE (textContrastBehindLetters (image, area, true), ColourContrast::readableText);
        // The halo's deepest pixel stays near the grey face: black, deeper
        // than the orange needs, stands 2.8:1 from it.
        EXPECT_LT (textContrast (image, area, false), 2.0f);
        key.setLookAndFeel (nullptr);
    }
}

TEST (ModernLookAndFeel, WritersKeepOtherAttributesAndABrokenFileIsKept)
{
    TempFolder folder;
    const auto file = (folder / "appdata").getChildFile ("modern_theme.xml");
    // The folder has to exist before the test writes its starting file, since replaceWithText does
    // not create parent folders.
    file.getParentDirectory().createDirectory();
    // The starting file mixes an attribute the theme does not know, a setting of another owner and
    // a stored light colour. It has no plain cBg, so that value must be added by the save.
    file.replaceWithText ("<THEME useModernUI=\"1\" foreign=\"x\" light_cBg=\"ff112233\"/>");

    Look look (file);
    look.setDarkMode (true);
    // saveTheme is not called before the file is read below, so these setters must themselves have
    // written the complete set of colours, not just the changed switch.
    look.setThemeSwitch ("showDustCover", false);

    auto xml = readXml (file);
    EXPECT_EQ (xml.getTagName(), "THEME");
    EXPECT_EQ (xml.getStringAttribute ("cBg"), "ff181818");
    EXPECT_EQ (xml.getStringAttribute ("cAccent"), "ff1abc9c");
    EXPECT_EQ (xml.getStringAttribute ("showDustCover"), "0");
    EXPECT_EQ (xml.getStringAttribute ("useModernUI"), "1");
    EXPECT_EQ (xml.getStringAttribute ("foreign"), "x");
    // While the dark mode is current, plain names hold the dark colours and the light_ prefix
    // holds the other set. Saving the dark theme must therefore leave this value alone.
    EXPECT_EQ (xml.getStringAttribute ("light_cBg"), "ff112233");

    // A file that does not parse is kept beside the new one.
    file.replaceWithText ("cBg= <THEME");
    look.saveTheme();
    EXPECT_EQ (file.getSiblingFile ("modern_theme.xml.bad").loadFileAsString(), "cBg= <THEME");
    EXPECT_EQ (readXml (file).getStringAttribute ("cBg"), "ff181818");
}

TEST (ModernLookAndFeel, AFailedThemeWriteIsToldOnceUntilAWriteSucceeds)
{
    // The theme file's folder is a file: no write can succeed there, not even as root.
    TempFolder folder;
    const auto appData = folder / "appdata";
    ASSERT_TRUE (appData.replaceWithText ("not a folder"));
    Look look (appData.getChildFile ("modern_theme.xml"));
    juce::StringArray told;
    look.setWriteFailureHandler ([&told] (const juce::String& message) { told.add (message); });

    // Four different routes try to write and each one fails, but the handler hears only of the
    // first. The two that return a result still report failure to their caller each time.
    EXPECT_TRUE (look.saveTheme().failed());
    EXPECT_TRUE (look.setThemeSwitch ("showDustCover", true).failed());
    look.switchMode();
    look.saveEditedTheme();
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains (appData.getChildFile ("modern_theme.xml").getFullPathName()))
        << told[0];

    ASSERT_TRUE (appData.deleteFile());
    // The blocking file is gone and no folder has replaced it, so success also means that saving
    // creates the folder. It rearms the report as well: once the path is blocked again, the next
    // failure brings the count to 2.
    EXPECT_TRUE (look.saveTheme().wasOk());
    ASSERT_TRUE (appData.deleteRecursively());
    ASSERT_TRUE (appData.replaceWithText ("not a folder"));
    EXPECT_TRUE (look.saveTheme().failed());
    EXPECT_EQ (told.size(), 2);
}

TEST (ModernLookAndFeel, ReadsItsPlainColoursFromAFileOfAnyRoot)
{
    TempFolder folder;
    const auto file = folder / "theme.xml";
    file.replaceWithText ("<OTHER cBg=\"ff010203\" cRed=\"#FF00FF00\"/>");

    // The root tag is not checked, only the attributes are. No mode is set here, so colours
    // missing from the file keep their light defaults.
    Look look (file);
    EXPECT_EQ (look.cBg, juce::Colour (0xff010203));
    EXPECT_EQ (look.cRed, juce::Colour (0xff00ff00));
    EXPECT_EQ (look.cAccent, juce::Colour (0xff1abc9c)); // light default kept
    EXPECT_EQ (look.cChassis1, juce::Colour (0xffffffff));

    // A file cut short gives no colour, however much of it was written.
    for (const auto& form : CutShortXml::formsOf ("<THEME cBg=\"ff010203\"/>\r\n"))
    {
        SCOPED_TRACE (form.name);
        file.replaceWithText (form.text);
        // The fallback is compared with a Look whose file does not exist, so the check holds
        // whatever the default background is.
        EXPECT_EQ (Look (file).cBg, Look (folder / "none.xml").cBg);
    }
}

TEST (ModernLookAndFeel, SwitchingModeTwiceRestoresTheColoursOfEachMode)
{
    TempFolder folder;
    const auto file = folder / "modern_theme.xml";
    Look look (file);
    look.setDarkMode (true);
    // The colour is assigned straight to the member without saving. switchMode must pick it up
    // from there before loading the other mode, or the edit would be lost.
    look.cAccent = juce::Colour (0xff123456);

    look.switchMode();
    EXPECT_FALSE (look.isDarkMode());
    look.cAccent = juce::Colour (0xff654321);
    look.switchMode();
    EXPECT_TRUE (look.isDarkMode());
    EXPECT_EQ (look.cAccent, juce::Colour (0xff123456));
    look.switchMode();
    EXPECT_EQ (look.cAccent, juce::Colour (0xff654321));

    // After three switches the light mode is current. Its edited accent sits under the plain name,
    // and the dark one waits under the dark_ prefix for the next switch.
    const auto xml = readXml (file);
    EXPECT_EQ (xml.getStringAttribute ("isDark"), "0");
    EXPECT_EQ (xml.getStringAttribute ("cAccent"), "ff654321");
    EXPECT_EQ (xml.getStringAttribute ("dark_cAccent"), "ff123456");
}

TEST (ModernLookAndFeel, ClosesWindowsWithACrossInTheThemesContrast)
{
    Look look;
    // The function returns a raw pointer that the caller owns. Declared after look, the button is
    // also destroyed before it.
    std::unique_ptr<juce::Button> close (
        look.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    ASSERT_NE (dynamic_cast<ModernCloseButton*> (close.get()), nullptr);
    EXPECT_EQ (close->getName(), "close");
    close->setLookAndFeel (&look);
    close->setSize (30, 30);

    for (const auto dark : { false, true })
    {
        SCOPED_TRACE (dark);
        // The same button is redrawn after each change of mode, so the cross's colour has to be
        // looked up while painting and not kept from construction.
        look.setDarkMode (dark);
        // The cross's centre.
        EXPECT_EQ (LookTest::snapshot (*close).getPixelAt (15, 15),
                   dark ? juce::Colours::white : juce::Colours::black);
    }

    close->setLookAndFeel (nullptr);
}

TEST (ModernLookAndFeel, ANarrowChoiceBoxShrinksItsFontUntilTheLongestItemFits)
{
    Look look;

    struct Case
    {
        int width;
        bool shrinks;
    };

    for (const auto c : { Case{ 80, true }, Case{ 200, false } })
    {
        SCOPED_TRACE (c.width);
        juce::ComboBox box;
        box.addItemList ({ "Low Pass", "High Pass", "Band Pass" }, 1);
        box.setSize (c.width, 22);
        // The font is asked for directly, so the box needs no look and is never painted. Full
        // height is 16: the 80 px box must go below it and the 200 px box must not.
        const auto font = look.getComboBoxFont (box);
        EXPECT_EQ (font.getHeight() < 16.0f, c.shrinks);

        // The label's text area beside the arrow holds the longest item,
        // squeezed no further than labels squeeze text.
        const auto room = (float) (c.width - 40);
        // A width of 80 leaves 40 px of room and 200 leaves 160. A label may squeeze text down to
        // the minimum scale factor, so the unsqueezed string may be wider than the room by that
        // factor. The extra 0.01 absorbs float rounding.
        EXPECT_LE (font.getStringWidthFloat ("Band Pass")
                       * juce::Font::getDefaultMinimumHorizontalScaleFactor(),
                   room + 0.01f);
    }
}
