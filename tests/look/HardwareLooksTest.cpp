#include "LookTestSupport.h"

#include "look/ColourContrast.h"
#include "look/CustomLookAndFeel.h"
#include "look/FormatDisplayLook.h"
#include "look/KestromButtonLook.h"
#include "look/KestromTabLook.h"
#include "look/MachineFonts.h"
#include "look/MarkerLabelLook.h"
#include "look/ModernLookAndFeel.h"
#include "look/RightClickSlider.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

using LookTest::drawButton;
using LookTest::snapshot;

namespace
{
/** Makes `look` the application's default look for the scope. */
struct DefaultLook
{
    // Declare the look before this object, so that the default is reset while the look still
    // exists.
    explicit DefaultLook (juce::LookAndFeel& look)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }
    // Null brings back the framework's built-in look, not the one that was the default before, so
    // these scopes must not be nested.
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

/** The largest sum of red, green and blue in the image. */
int brightest (const juce::Image& image)
{
    // The result runs from 0 to 765 (three times 255). Alpha is not counted, and an empty image
    // gives 0.
    int most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            most = juce::jmax (most, c.getRed() + c.getGreen() + c.getBlue());
        }
    return most;
}
} // namespace

TEST (FormatDisplayLook, APressedDisplayIsDarkerWithABrighterReadout)
{
    FormatDisplayLook look;
    juce::TextButton display ("1/4\" 15 IPS");
    display.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a3226));
    display.setSize (140, 32);

    // The same button is drawn twice straight through the look, with the held-down flag as the one
    // difference.
    const auto up = drawButton (look, display, false), down = drawButton (look, display, true);
    // Below the glass reflection and the readout.
    EXPECT_LT (down.getPixelAt (8, 28).getBrightness(), up.getPixelAt (8, 28).getBrightness());
    // The raised face shows the button's own colour unchanged at this point, so the look adds no
    // shading here that could account for the difference above.
    EXPECT_EQ (up.getPixelAt (8, 28), juce::Colour (0xff3a3226));
    // The maximum is taken over the whole picture, so a face that gets darker cannot hide a
    // readout that gets brighter.
    EXPECT_GT (brightest (down), brightest (up));
}

TEST (KestromTabLook, TheFrontTabIsLightWhateverTheMouseDoes)
{
    KestromTabLook look;
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    bar.setLookAndFeel (&look);
    bar.addTab ("AUDIO", juce::Colours::grey, -1);
    bar.addTab ("MIDI", juce::Colours::grey, -1);
    // The first tab is the front one in both rounds below; false keeps the bar from sending a
    // change message.
    bar.setCurrentTabIndex (0, false);
    bar.setSize (300, 32);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        auto& tab = *bar.getTabButton (i);
        const auto area = tab.getActiveArea();
        const auto front = i == 0;

        // Both pictures start out transparent, so a pixel the look leaves alone compares as equal.
        juce::Image plain (juce::Image::ARGB, tab.getWidth(), tab.getHeight(), true),
            hovered (juce::Image::ARGB, tab.getWidth(), tab.getHeight(), true);
        {
            juce::Graphics g (plain);
            look.drawTabButton (tab, g, false, false);
        }
        {
            juce::Graphics g (hovered);
            // Mouse over and mouse down together, so that one picture covers both states.
            look.drawTabButton (tab, g, true, true);
        }

        // The difference is a mean on a scale of 0 to 255. On a 100 x 32 tab, 0.01 allows 128
        // levels in total over the four components of its 3200 pixels, far less than any visible
        // change.
        EXPECT_LT (LookTest::meanDifference (plain, hovered), 0.01);
        // Near the foot of the tab, below the rows searched for the caption, so that this reads
        // the plain face.
        EXPECT_EQ (plain.getPixelAt (area.getCentreX(), area.getBottom() - 3),
                   juce::Colour (front ? 0xffd0c0b0 : 0xff2b2b2b));

        // The caption: black on the front tab, grey on the others.
        float darkest = 1.0f, lightest = 0.0f;
        // The margins of 8 and 6 px keep the tab's edges out of the search, so the extremes come
        // from the face and the caption.
        for (int x = area.getX() + 8; x < area.getRight() - 8; ++x)
            for (int y = area.getY() + 6; y < area.getBottom() - 6; ++y)
            {
                darkest = juce::jmin (darkest, plain.getPixelAt (x, y).getBrightness());
                lightest = juce::jmax (lightest, plain.getPixelAt (x, y).getBrightness());
            }

        if (front)
        {
            // The light face itself has a brightness of 0xd0 / 255, about 0.82, so a value under
            // 0.1 can come from the caption alone.
            EXPECT_LT (darkest, 0.1f);
        }
        else
        {
            // Grey, as light as it must be to read on the dark tab.
            EXPECT_NEAR (lightest,
                         ColourContrast::nearestReadable (juce::Colour (0xff808080),
                                                          { juce::Colour (0xff2b2b2b) },
                                                          ColourContrast::readableSmallText)
                             .getBrightness(),
                         0.05f);
        }
    }

    bar.setLookAndFeel (nullptr);
}

TEST (MarkerLabelLook, AnEmptyLabelDrawsNothingButTheFlatBox)
{
    MarkerLabelLook look;
    juce::Label label;
    label.setLookAndFeel (&look);
    label.setSize (150, 40);

    // Counts the pixels with any alpha at all. The label is not opaque, so its snapshot starts
    // transparent and what the look leaves unpainted counts as 0.
    auto opaquePixels = [&label]
    {
        const auto image = snapshot (label);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    };

    EXPECT_EQ (opaquePixels(), 0);
    label.setText ("Vox", juce::dontSendNotification);
    // A low bar out of 150 x 40 = 6000 pixels: the strokes of a short word are enough, whatever
    // the exact shape of the letters.
    EXPECT_GT (opaquePixels(), 50);

    ModernLookAndFeel flat;
    // The label keeps the marker look; the default alone changes. The marker look must therefore
    // follow the default to know when to draw the box.
    DefaultLook flatDefault (flat);
    label.setText ({}, juce::dontSendNotification);
    // The text is empty again, so these pixels, more than a sixth of the label, belong to the box.
    EXPECT_GT (opaquePixels(), 1000);
    label.setLookAndFeel (nullptr);
}

class HardwareLearnTest : public EngineFixture
{
};

TEST_F (HardwareLearnTest, UnderTheFlatLookKeysAreFlatWithTheWhiteLearnFrame)
{
    ModernLookAndFeel flat;
    flat.setDarkMode (true);
    DefaultLook flatDefault (flat);
    KestromButtonLook keyLook;
    FormatDisplayLook displayLook;
    LookTest::EditorStandIn editor (*engine);
    for (auto* frame : { &keyLook.learnFrame, &displayLook.learnFrame })
        frame->setState (&editor.context);

    juce::TextButton key ("SOS"), display ("1/4\"");
    key.setComponentID ("SOUND_ON_SOUND");
    display.setComponentID ("FORMAT");
    for (auto* b : { &key, &display })
    {
        b->setSize (80, 40);
        // The panels' hardware key colour, which the flat look shows as its own.
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));
        // The context frames the learn target only among the controls inside its learnArea, which
        // is the editor, so the buttons must be its children.
        editor.addAndMakeVisible (b);
    }

    // Drawn by the flat look itself.
    key.setLookAndFeel (&flat);
    // Taken before any learning starts, so this is the plain key. It serves twice: to compare the
    // key look with the flat look, and later to show that learning lightens the face.
    const auto flatKey = snapshot (key);
    key.setLookAndFeel (&keyLook);
    EXPECT_LT (LookTest::meanDifference (snapshot (key), flatKey), 0.01);

    display.setLookAndFeel (&flat);
    const auto flatDisplay = snapshot (display);
    display.setLookAndFeel (&displayLook);
    EXPECT_LT (LookTest::meanDifference (snapshot (display), flatDisplay), 0.01);

    for (auto* b : { &key, &display })
    {
        SCOPED_TRACE (b->getComponentID().toRawUTF8());
        // The component ID doubles as the name of the learn target; this is how the frame finds
        // its button.
        engine->startMidiLearn (b->getComponentID());
        const auto framed = snapshot (*b);
        // On the frame's line, white over the flat key; the face whitened.
        EXPECT_GT (framed.getPixelAt (2, 20).getBrightness(), 0.75f);
        // At half the width and near the top, away from the frame's line at the left edge, so this
        // measures the face and not the frame.
        EXPECT_GT (framed.getPixelAt (40, 8).getBrightness(),
                   (b == &key ? flatKey : flatDisplay).getPixelAt (40, 8).getBrightness());
        engine->cancelMidiLearn();
        b->setLookAndFeel (nullptr);
    }
}

TEST (KestromButtonLook, KeysArePressedInWhenOn)
{
    KestromButtonLook look;
    juce::TextButton key ("PUNCH");
    key.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff202020));
    key.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    key.setSize (80, 40);

    const auto up = drawButton (look, key, false);
    key.setToggleState (true, juce::dontSendNotification);
    // The held-down flag is false in both pictures, so the toggle state alone must press the key
    // in.
    const auto on = drawButton (look, key, false);

    // The face keeps even a dark colour; pressed, it sits 3 px lower, so its
    // top edge shows the base.
    EXPECT_NEAR (up.getPixelAt (10, 2).getRed(), 0x29, 10);
    // The base's red is 0x15 = 21, while the raised key above must show 0x29 = 41 give or take 10,
    // so 31 at the least. The two states cannot be mistaken for each other.
    EXPECT_EQ (on.getPixelAt (10, 2), juce::Colour (0xff151515));
}

TEST_F (HardwareLearnTest, PaintsEveryControlKindForReview)
{
    // The looks are declared before the controls that use them, so they are destroyed after them.
    CustomLookAndFeel vintage;
    DefaultLook vintageDefault (vintage);
    KestromButtonLook keyLook;
    FormatDisplayLook displayLook;
    KestromTabLook tabLook;
    MarkerLabelLook markerLook;
    LookTest::EditorStandIn editor (*engine);
    for (auto* frame : { &vintage.learnFrame, &keyLook.learnFrame, &displayLook.learnFrame })
        frame->setState (&editor.context);
    // As large as the sheet, so that the bounds given to put() mean the same place in the editor
    // and in the picture.
    editor.setSize (1400, 760);

    juce::Image sheet (juce::Image::ARGB, 1400, 760, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff3b3630));
    g.setColour (juce::Colours::white);
    g.setFont (MachineFonts::font (MachineFonts::Role::ui, 13.0f));

    std::vector<std::unique_ptr<juce::Component>> owned;
    // Takes over a control, places it in the editor, paints it onto the sheet at the same place
    // and keeps it until the end. The learn state is set before painting, and a call without a
    // target cancels the last one, so a frame does not carry over to the next control.
    auto put = [&] (std::unique_ptr<juce::Component> c, juce::Rectangle<int> bounds,
                    const juce::String& learnTarget = {})
    {
        c->setBounds (bounds);
        editor.addAndMakeVisible (*c);
        if (learnTarget.isNotEmpty())
            engine->startMidiLearn (learnTarget);
        else
            engine->cancelMidiLearn();
        juce::Graphics::ScopedSaveState state (g);
        // The origin moves first, since the clip is given in the control's own coordinates. The
        // other way round, it would cut at the sheet's corner. The saved state undoes both for the
        // next control.
        g.setOrigin (bounds.getPosition());
        g.reduceClipRegion (c->getLocalBounds());
        c->paintEntireComponent (g, true);
        // c is empty after the move, so the result is read from the vector. The pointer stays good
        // when the vector grows, because the control itself does not move.
        owned.push_back (std::move (c));
        return owned.back().get();
    };

    // Without a look of its own the button falls back to the default, which is the vintage look in
    // this test.
    auto button = [] (const juce::String& id, const juce::String& text = {}, bool on = false,
                      juce::LookAndFeel* look = nullptr, juce::uint32 colour = 0xffd0c0b0,
                      juce::uint32 textColour = 0xff000000)
    {
        auto b = std::make_unique<juce::TextButton> (text);
        b->setComponentID (id);
        b->setToggleState (on, juce::dontSendNotification);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (colour));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (textColour));
        if (look != nullptr)
            b->setLookAndFeel (look);
        return b;
    };

    auto slider = [] (juce::Slider::SliderStyle style, const juce::String& id, double value)
    {
        auto s = std::make_unique<RightClickSlider>();
        s->setSliderStyle (style);
        s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s->setRange (0.0, 1.0);
        s->setValue (value, juce::dontSendNotification);
        s->setComponentID (id);
        return s;
    };

    const char* keys[] = { "play_button", "stop_button", "rec_button", "rew_button",
                           "ff_button",   "rtz_button",  "zero_button" };
    // Seven keys of 100 px, one every 110 px: the last one starts at 680 and ends at 780, clear of
    // the loop keys at 800.
    for (int i = 0; i < 7; ++i)
    {
        put (button (keys[i]), { 20 + i * 110, 30, 100, 70 });
        put (button (keys[i], {}, true), { 20 + i * 110, 110, 100, 70 });
    }
    g.drawText ("transport keys off / on", 20, 8, 400, 18, juce::Justification::left);

    put (button ("loop_in", "LOOP IN"), { 800, 30, 96, 60 });
    put (button ("loop_toggle", "LOOP", true), { 906, 30, 96, 60 });
    auto toggle = std::make_unique<juce::ToggleButton> ("CLICK");
    put (std::move (toggle), { 1012, 30, 96, 60 });
    g.drawText ("key pictures, toggle", 800, 8, 300, 18, juce::Justification::left);

    g.drawText ("knobs at 0, 0.5, 1", 20, 190, 300, 18, juce::Justification::left);
    const char* knobIds[] = { "DRIVE", "EQ_HI_1", "PAN_1" };
    // Three knobs at three values make nine columns of 84 px. For example, PAN_1 at 1.0 has k = 2
    // and v = 2, so it stands at 20 + 8 * 84 = 692.
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 3; ++v)
            put (slider (juce::Slider::RotaryHorizontalVerticalDrag, knobIds[k], v * 0.5),
                 { 20 + (k * 3 + v) * 84, 212, 76, 76 });

    put (slider (juce::Slider::LinearVertical, "MASTER_VOL", 0.7), { 800, 110, 45, 220 });
    put (slider (juce::Slider::LinearHorizontal, "ZOOM", 0.3), { 870, 200, 240, 30 });
    put (slider (juce::Slider::TwoValueHorizontal, "RANGE", 0.3), { 870, 250, 240, 30 });

    g.drawText ("push keys, display, tabs, scribble strip", 20, 300, 500, 18,
                juce::Justification::left);
    put (button ("EJECT", "EJECT", false, &keyLook), { 20, 322, 90, 40 });
    put (button ("SAVE", "SAVE", false, &keyLook, 0xffc0392b, 0xffffffff), { 120, 322, 90, 40 });
    auto punch = button ("PUNCH", "PUNCH", true, &keyLook);
    // The helper sets the colour for the off state; a key that is on needs this one as well.
    punch->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb0a090));
    put (std::move (punch), { 220, 322, 90, 40 });
    put (button ("FORMAT", "1/2\" 30 IPS", false, &displayLook, 0xff222222), { 320, 322, 140, 40 });
    auto pressed = button ("FORMAT2", "1/2\" 30 IPS", true, &displayLook, 0xff222222);
    put (std::move (pressed), { 470, 322, 140, 40 });

    auto tabs = std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setLookAndFeel (&tabLook);
    for (auto* name : { "AUDIO", "METRONOME", "SYSTEM" })
        tabs->addTab (name, juce::Colours::grey, -1);
    // The middle tab is in front, so the sheet shows a back tab on either side of it.
    tabs->setCurrentTabIndex (1, false);
    put (std::move (tabs), { 630, 322, 360, 34 });

    auto tape = std::make_unique<juce::Label>();
    tape->setText ("Lead Vox", juce::dontSendNotification);
    tape->setJustificationType (juce::Justification::centred);
    tape->setLookAndFeel (&markerLook);
    {
        // The marker look paints no background under the vintage default, so the strip goes onto
        // the sheet before the label's text.
        const juce::Rectangle<int> strip (1010, 318, 160, 46);
        g.setColour (juce::Colour (0xffe9e0bf));
        g.fillRect (strip);
        // The captions that follow are drawn with whatever colour is current, so white has to be
        // put back.
        g.setColour (juce::Colours::white);
    }
    put (std::move (tape), { 1010, 318, 160, 46 });

    g.drawText ("MIDI learn frames: cyan (vintage), white (push keys, display)", 20, 380, 600, 18,
                juce::Justification::left);
    // The transport row has a key with this ID too, but it is already painted, so the frame shows
    // on this one alone.
    put (button ("play_button"), { 20, 402, 100, 70 }, "play_button");
    put (button ("loop_out", "LOOP OUT"), { 130, 402, 96, 60 }, "loop_out");
    put (slider (juce::Slider::RotaryHorizontalVerticalDrag, "WOW", 0.4), { 240, 400, 76, 76 },
         "WOW");
    put (slider (juce::Slider::LinearVertical, "VOL_1", 0.5), { 330, 400, 45, 200 }, "VOL_1");
    put (button ("SOUND_ON_SOUND", "S.O.S.", false, &keyLook), { 390, 402, 90, 40 },
         "SOUND_ON_SOUND");
    put (button ("FORMAT", "1/4\" 15 IPS", false, &displayLook, 0xff222222), { 490, 402, 140, 40 },
         "FORMAT");

    // Dialog keys, an alert box and the close button.
    juce::AlertWindow alert ("Enter Value", {}, juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (&vintage);
    // The alert's message and the layout passed to drawAlertBox are both empty, so the body text
    // reaches the look through this property.
    alert.getProperties().set ("bodyText", "Type a new value for this control:");
    alert.setSize (360, 200);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (660, 400);
        juce::TextLayout layout;
        // The box takes the upper 140 of the alert's 200 px, and the keys are painted below it
        // from 150.
        vintage.drawAlertBox (g, alert, { 0, 0, 360, 140 }, layout);
        for (const auto& [x, on, text] :
             { std::tuple{ 80, false, "OK" }, std::tuple{ 200, true, "Cancel" } })
        {
            juce::TextButton key (text);
            key.setToggleState (on, juce::dontSendNotification);
            key.setSize (90, 32);
            // A child of the alert while it is painted, so that it finds the alert as its parent
            // and takes its look from there.
            alert.addAndMakeVisible (key);
            juce::Graphics::ScopedSaveState inner (g);
            // Origins add up: the first key lands at 660 + 80 = 740 across and 400 + 150 = 550
            // down the sheet.
            g.setOrigin (x, 150);
            key.paintEntireComponent (g, true);
            alert.removeChildComponent (&key);
        }
    }
    alert.setLookAndFeel (nullptr);

    VintageCloseButton close;
    close.setSize (28, 28);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (1040, 410);
        close.paintEntireComponent (g, true);
    }

    // The last control put on the sheet with a target was FORMAT, and the engine is still learning
    // it.
    engine->cancelMidiLearn();
    for (auto& c : owned)
        c->setLookAndFeel (nullptr);

    // The one check of this test: it fails when the picture cannot be saved, not when a control
    // looks wrong.
    EXPECT_TRUE (Screenshots::save (sheet, "vintage-controls"));
}
