/*
 * Draws real JUCE components off screen and measures the pixels that the look-and-feel classes
 * paint. A test builds a look, attaches it to a control or alert, sets the state, takes a snapshot
 * and compares it with an embedded picture, another snapshot or chosen pixels. Looks are declared
 * before the components that use them, so that they outlive them. The later tests run one check
 * over the vintage, flat and tape room looks, and measure contrast or read back the drawn text
 * where there is no reference picture.
 */
#include "LookTestSupport.h"

#include "look/CustomLookAndFeel.h"
#include "look/ModernLookAndFeel.h"
#include "look/RightClickSlider.h"
#include "look/SafeAlertWindow.h"
#include "look/WaitingProgressWindow.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"
#include "support/TextContrast.h"
#include "support/TextRuns.h"
#include "taperoom/ConsoleBrowserLook.h"

#include <gtest/gtest.h>

#include <algorithm>

using LookTest::meanDifference;
using LookTest::snapshot;

namespace
{
// The look is kept by reference, so it must be declared before the button. The component ID picks
// the pictures: "play_button" gets the play key's, while an empty ID gets the small key outside
// dialogs.
struct TextButtonWithLook : juce::TextButton
{
    TextButtonWithLook (juce::LookAndFeel& look, const juce::String& id, int w, int h)
    {
        setComponentID (id);
        setLookAndFeel (&look);
        setSize (w, h);
    }
    // JUCE asserts when a look is destroyed while a component still uses it, so the button lets go
    // of it here.
    ~TextButtonWithLook() override { setLookAndFeel (nullptr); }
};

// The style decides between knob, fader and horizontal thumb, and for a knob the ID decides which
// strip it is drawn from.
struct SliderWithLook : RightClickSlider
{
    SliderWithLook (juce::LookAndFeel& look, juce::Slider::SliderStyle style, int w, int h,
                    const juce::String& id = {})
    {
        setComponentID (id);
        setSliderStyle (style);
        // Without a text box the control has the whole component to draw in, so the pixel
        // positions in the tests follow from its size.
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // With this range a value is its own share of the travel: 0.5 on a slider 300 wide lies at
        // about x = 150.
        setRange (0.0, 1.0);
        setLookAndFeel (&look);
        setSize (w, h);
    }
    ~SliderWithLook() override { setLookAndFeel (nullptr); }
};

// Frames are stacked downwards, each 128 x 128: frame 0 starts at y = 0 and frame 127 at 127 * 128
// = 16256. A clipped image shares the strip's pixels, so createCopy gives the comparison an image
// of its own.
juce::Image frameOf (const juce::Image& strip, int frame)
{
    return strip.getClippedImage ({ 0, frame * 128, 128, 128 }).createCopy();
}
} // namespace

TEST (CustomLookAndFeel, TransportKeysShowTheirPictures)
{
    CustomLookAndFeel look;
    TextButtonWithLook play (look, "play_button", 100, 70);

    EXPECT_LT (
        meanDifference (snapshot (play), CustomLookAndFeel::embeddedPicture ("play_off.png")), 1.0);
    play.setToggleState (true, juce::dontSendNotification);
    EXPECT_LT (meanDifference (snapshot (play), CustomLookAndFeel::embeddedPicture ("play_on.png")),
               1.0);
}

// The off picture is there, yet the small key is expected in both states: a key uses its own
// pictures as a pair or not at all, so toggling it does not change its style.
TEST (CustomLookAndFeel, AKeyMissingItsOnPictureIsDrawnAsTheSmallKey)
{
    // The look asks this function for its pictures by name. A null image stands for a missing
    // picture, and the other names go on to the embedded ones, so just one picture is absent.
    CustomLookAndFeel look (
        [] (const char* name)
        {
            return juce::String (name) == "play_on.png" ? juce::Image()
                                                        : CustomLookAndFeel::embeddedPicture (name);
        });
    TextButtonWithLook play (look, "play_button", 96, 60);

    EXPECT_LT (
        meanDifference (snapshot (play), CustomLookAndFeel::embeddedPicture ("key_small_off.png")),
        1.0);
    play.setToggleState (true, juce::dontSendNotification);
    EXPECT_LT (
        meanDifference (snapshot (play), CustomLookAndFeel::embeddedPicture ("key_small_on.png")),
        1.0);
}

// The parent decides how a key is drawn: inside an alert it is a gradient in its button colour,
// outside it is a picture. A colour too dark or transparent for a light face gives way to the
// standard key colour.
TEST (CustomLookAndFeel, KeysInsideAlertsAreDrawnWithALightFace)
{
    CustomLookAndFeel look;
    juce::AlertWindow alert ("Question", "Really?", juce::MessageBoxIconType::NoIcon);

    struct Case
    {
        const char* name;
        juce::uint32 colour, expectedFace;
    };

    // The transparent case is white beneath its zero alpha, so a check of lightness alone would
    // keep it; the alpha has to count as well.
    for (const auto& c : { Case{ "too dark becomes the key colour", 0xff202020, 0xffd0c0b0 },
                           Case{ "transparent becomes the key colour", 0x00ffffff, 0xffd0c0b0 },
                           Case{ "light enough stays", 0xff90b0e0, 0xff90b0e0 } })
    {
        SCOPED_TRACE (c.name);
        TextButtonWithLook key (look, {}, 80, 40);
        key.setColour (juce::TextButton::buttonColourId, juce::Colour (c.colour));
        // The key must be a child of the alert before the snapshot, since being inside one is what
        // selects the gradient face.
        alert.addAndMakeVisible (key);

        // Halfway down the face's gradient, from the face brightened by 0.1
        // at y = 1 to the face darkened by 0.1 at y = 37.
        const auto face = snapshot (key).getPixelAt (40, 19);
        const auto expected = juce::Colour (c.expectedFace);
        // Brightening and darkening by 0.1 both scale by 1 / 1.1 = 0.909, the first on the
        // distance from 255. For red 0xd0 = 208 the two ends are 212.3 and 189.1, so the middle is
        // 200.7; the tolerance of 3 leaves room for rounding.
        auto halfway = [] (juce::uint8 v)
        { return ((255.0 - (255.0 - v) * 0.909) + v * 0.909) / 2.0; };
        EXPECT_NEAR (face.getRed(), halfway (expected.getRed()), 3.0);
        EXPECT_NEAR (face.getGreen(), halfway (expected.getGreen()), 3.0);
        EXPECT_NEAR (face.getBlue(), halfway (expected.getBlue()), 3.0);
        alert.removeChildComponent (&key);
    }

    // Outside dialogs a key is the small key picture.
    TextButtonWithLook key (look, {}, 96, 60);
    EXPECT_LT (
        meanDifference (snapshot (key), CustomLookAndFeel::embeddedPicture ("key_small_off.png")),
        1.0);
}

// Ties three things together: the control's ID selects a strip, value 0 shows frame 0 and value 1
// shows frame 127. A wrong strip or a reversed direction fails here.
TEST (CustomLookAndFeel, KnobsShowTheStripsFirstAndLastFrame)
{
    CustomLookAndFeel look;
    struct Case
    {
        const char* id;
        const char* strip;
    };

    for (const auto& c : { Case{ "DRIVE", "knob_ivory.png" }, Case{ "EQ_HI_3", "knob_grey.png" },
                           Case{ "PAN_3", "knob_green.png" }, Case{ "AUX1_3", "knob_green.png" } })
    {
        SCOPED_TRACE (c.id);
        const auto strip = CustomLookAndFeel::embeddedPicture (c.strip);
        SliderWithLook knob (look, juce::Slider::RotaryHorizontalVerticalDrag, 128, 128, c.id);
        // Compares the middle 80 x 80 pixels and leaves out a 24 px margin, so what surrounds the
        // knob does not weigh in the mean.
        const juce::Rectangle<int> middle (24, 24, 80, 80);

        for (const auto& [value, frame, other] :
             { std::tuple{ 0.0, 0, 127 }, std::tuple{ 1.0, 127, 0 } })
        {
            knob.setValue (value, juce::dontSendNotification);
            const auto image = snapshot (knob);
            EXPECT_LT (meanDifference (image, frameOf (strip, frame), middle), 1.0);
            // The opposite end's frame must differ clearly. Without this, a middle that looks
            // alike in both frames would pass the check above whatever the value.
            EXPECT_GT (meanDifference (image, frameOf (strip, other), middle), 3.0);
        }
    }
}

TEST (CustomLookAndFeel, TakesTheMachinesLargePicturesOnlyWhenItFirstShowsOne)
{
    // The knob strips, reel flange, chassis and covers are most of the
    // decoding at start, and the tape room shown first needs none of them.
    const juce::StringArray large{ "knob_ivory.png",  "knob_grey.png",   "knob_green.png",
                                   "reel_flange.png", "glass_cover.png", "chassis.png",
                                   "masking_tape.png" };
    // The loader writes to this list by reference, also when a picture is first asked for during
    // drawing, so it must be declared before the look and outlive it.
    juce::StringArray asked;
    CustomLookAndFeel look (
        [&asked] (const char* name)
        {
            asked.add (name);
            return CustomLookAndFeel::embeddedPicture (name);
        });

    // Building and drawing the keys, a fader and the tape room's wall.
    SliderWithLook fader (look, juce::Slider::LinearVertical, 40, 200, "VOL_1");
    TextButtonWithLook play (look, "play_button", 100, 70);
    // The snapshots are taken for their side effect: painting is what makes the look ask for
    // pictures. The images themselves are dropped.
    snapshot (fader), snapshot (play);
    EXPECT_TRUE (look.getTapeRoomWallImage().isValid());

    for (const auto& name : large)
        EXPECT_FALSE (asked.contains (name)) << name;

    // The first knob drawn takes the set once.
    SliderWithLook knob (look, juce::Slider::RotaryHorizontalVerticalDrag, 128, 128, "DRIVE");
    snapshot (knob);
    // The chassis belongs to the set the knob has already taken, so asking for it here must not
    // load anything a second time.
    EXPECT_TRUE (look.getChassisImage().isValid());

    for (const auto& name : large)
    {
        // Exactly one catches both faults: 0 means the first knob did not bring in the whole set,
        // 2 means that a picture was decoded again.
        EXPECT_EQ (std::count (asked.begin(), asked.end(), name), 1) << name;
    }
}

TEST (CustomLookAndFeel, HorizontalSlidersDrawOnlyTheirThumb)
{
    CustomLookAndFeel look;
    SliderWithLook single (look, juce::Slider::LinearHorizontal, 300, 50);
    single.setValue (0.5, juce::dontSendNotification);
    const auto image = snapshot (single);

    // Both points lie on the slider's middle line but away from the thumb at x = 150, so a track
    // would show up here as a pixel that is not transparent.
    EXPECT_EQ (image.getPixelAt (60, 25).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (250, 25).getAlpha(), 0);
    // The thumb's black bar at the value.
    EXPECT_LT (image.getPixelAt (150, 25).getBrightness(), 0.2f);

    // A two-value slider is the framework's: a track across.
    SliderWithLook range (look, juce::Slider::TwoValueHorizontal, 300, 50);
    // The thumbs stand near x = 60 and x = 240, so the pixel at 150 lies between them and can be
    // covered by the track alone.
    range.setMinAndMaxValues (0.2, 0.8, juce::dontSendNotification);
    EXPECT_GT (snapshot (range).getPixelAt (150, 25).getAlpha(), 0);
}

TEST (CustomLookAndFeel, FadersCarryTheCapAtTheirValue)
{
    CustomLookAndFeel look;
    SliderWithLook fader (look, juce::Slider::LinearVertical, 45, 300);
    // The cap is drawn at the picture's proportions: 45 wide, 68 high.
    EXPECT_EQ (look.getSliderThumbRadius (fader), 34);

    // A vertical slider has its highest value at the top, so the cap covers y = 40, while y = 250
    // stays transparent because no track is drawn.
    fader.setValue (1.0, juce::dontSendNotification);
    const auto image = snapshot (fader);
    EXPECT_GT (image.getPixelAt (22, 40).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (22, 250).getAlpha(), 0);
}

class CustomLookLearnTest : public EngineFixture
{
};

// The frame depends on two things: the control's ID is the one the engine is learning, and the
// control sits inside the editor whose context the look was given. The steps change one of them at
// a time.
TEST_F (CustomLookLearnTest, OnlyTheLearnedControlIsFramedInCyan)
{
    CustomLookAndFeel look;
    LookTest::EditorStandIn editor (*engine);
    look.learnFrame.setState (&editor.context);
    TextButtonWithLook play (look, "play_button", 100, 70), stop (look, "stop_button", 100, 70);
    SliderWithLook knob (look, juce::Slider::RotaryHorizontalVerticalDrag, 128, 128, "DRIVE");
    for (juce::Component* c :
         { (juce::Component*) &play, (juce::Component*) &stop, (juce::Component*) &knob })
        editor.addAndMakeVisible (c);

    // Accepts a range of colours, since the frame is blended with what lies beneath. The points
    // passed in are near the left edge at half the control's height, where the frame runs.
    auto cyanAt = [] (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return c.getBlue() > 200 && c.getGreen() > 200 && c.getRed() < 120;
    };

    engine->startMidiLearn ("play_button");
    EXPECT_TRUE (cyanAt (snapshot (play), 2, 35));
    EXPECT_FALSE (cyanAt (snapshot (stop), 2, 35));

    engine->startMidiLearn ("DRIVE");
    knob.repaint();
    // Moving the learning to another control must frame the new one and also clear the old one,
    // without a cancel in between.
    EXPECT_TRUE (cyanAt (snapshot (knob), 5, 64));
    EXPECT_FALSE (cyanAt (snapshot (play), 2, 35));

    engine->cancelMidiLearn();
    knob.repaint();
    EXPECT_FALSE (cyanAt (snapshot (knob), 5, 64));

    // A control that is not the editor's is never framed.
    engine->startMidiLearn ("play_button");
    // The engine is still learning "play_button" and the ID still matches; leaving the editor is
    // the one thing that has changed.
    editor.removeChildComponent (&play);
    EXPECT_FALSE (cyanAt (snapshot (play), 2, 35));
    engine->cancelMidiLearn();
}

TEST (CustomLookAndFeel, AlertsDrawTheirBodyTextInAtMostTenLinesAndSayWhatIsCut)
{
    CustomLookAndFeel look;
    juce::AlertWindow alert ("Twelve Lines", {}, juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (&look);
    juce::StringArray lines;
    for (int i = 1; i <= 12; ++i)
        lines.add ("Line " + juce::String (i));
    // The body travels as a property of the window, and both the alert's message and the layout
    // passed below are empty. The rows counted further down can therefore come from this property
    // alone.
    alert.getProperties().set ("bodyText", lines.joinIntoString ("\n"));
    alert.setSize (400, 500);

    juce::Image image (juce::Image::ARGB, 400, 500, true);
    juce::Graphics g (image);
    juce::TextLayout layout;
    // The text area given is 400 high but the window is 500. The body colour expected at y = 480
    // shows that the box fills the window and not just that area.
    look.drawAlertBox (g, alert, { 0, 0, 400, 400 }, layout);
    alert.setLookAndFeel (nullptr);

    // Header and body colours.
    EXPECT_EQ (image.getPixelAt (200, 30).getPixelARGB().getNativeARGB(),
               juce::Colour (0xffd0c0b0).getPixelARGB().getNativeARGB());
    EXPECT_EQ (image.getPixelAt (10, 480), juce::Colour (0xff2b2b2b));

    // Rows of text: count the bands of white pixels below the header.
    int bands = 0;
    // A band starts where a row with white follows a row without, so a line of text counts once
    // however many pixel rows it covers. Rows white, white, dark, white make two bands.
    bool inBand = false;
    for (int y = 65; y < 440; ++y)
    {
        bool white = false;
        for (int x = 15; x < 385 && ! white; ++x)
            white = image.getPixelAt (x, y).getBrightness() > 0.6f;
        if (white && ! inBand)
            ++bands;
        inBand = white;
    }
    EXPECT_EQ (bands, 10);

    // The last of them says what is not shown; a body that fits shows whole.
    struct Case
    {
        const char* name;
        int lines;
        const char* lastShown;
    };

    // Ten rows is the limit, and the notice takes one of them. Twelve lines show nine and the
    // notice, which leaves 12 - 9 = 3 unshown; ten lines fit and need no notice.
    const Case cases[] = {
        { "twelve lines", 12, "and 3 more" },
        { "eleven lines", 11, "and 2 more" },
        { "ten lines", 10, "Line 10" },
        { "one line", 1, "Line 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray body;
        for (int i = 1; i <= c.lines; ++i)
            body.add ("Line " + juce::String (i));

        const auto shown = juce::StringArray::fromLines (
            CustomLookAndFeel::alertBodyShown (body.joinIntoString ("\n")));
        EXPECT_EQ (shown.size(), juce::jmin (c.lines, 10));
        EXPECT_EQ (shown[shown.size() - 1], c.lastShown);
        EXPECT_EQ (shown[0], "Line 1");
    }
}

// The lowest pixel row of body text is looked for in a picture without buttons, then compared with
// where the buttons really are. In a full snapshot the buttons would hide any text beneath them.
TEST (CustomLookAndFeel, AlertsKeepTheirBodyClearOfTheirButtons)
{
    CustomLookAndFeel vintage;
    ModernLookAndFeel flat;
    flat.setDarkMode (false);
    ConsoleBrowserLook tapeRoom;

    struct Case
    {
        const char* name;
        juce::LookAndFeel& look;
    };

    const Case cases[] = { { "vintage", vintage }, { "flat", flat }, { "tape room", tapeRoom } };

    const juce::String message = "No audio device could be opened: the device is busy or missing.\n"
                                 "The machine runs without sound until one is chosen.\n"
                                 "Open Settings > Audio to choose a device.\n"
                                 "Recordings made now are kept.";

    for (const auto& each : cases)
    {
        SCOPED_TRACE (each.name);
        SafeAlertWindow alert ("No Audio Device", message, juce::MessageBoxIconType::NoIcon);
        alert.setLookAndFeel (&each.look);
        alert.getProperties().set ("bodyText", message);
        alert.addButton ("Save", 1);
        alert.addButton ("Don't Save", 2);
        alert.addButton ("Cancel", 0);

        // Starts at the window's bottom edge and shrinks to the topmost button. The positions are
        // read after the last addButton, because each one lays the window out again.
        auto buttonsTop = alert.getHeight();
        for (auto* child : alert.getChildren())
            if (dynamic_cast<juce::Button*> (child) != nullptr)
                buttonsTop = juce::jmin (buttonsTop, child->getY());

        // The body alone, without the buttons over it.
        juce::Image body (juce::Image::ARGB, alert.getWidth(), alert.getHeight(), true);
        {
            juce::Graphics g (body);
            juce::TextLayout layout;
            each.look.drawAlertBox (g, alert, { 0, 0, alert.getWidth(), alert.getHeight() },
                                    layout);
        }

        // The ground is sampled at the left edge, clear of the text. Comparing brightness with it
        // in either direction lets one loop serve dark text on light and light text on dark.
        const auto ground = body.getPixelAt (4, alert.getHeight() / 2);
        auto lowestText = 0;
        for (int y = 46; y < alert.getHeight() - 8; ++y)
            for (int x = 8; x < alert.getWidth() - 8; ++x)
                if (std::abs (body.getPixelAt (x, y).getBrightness() - ground.getBrightness())
                    > 0.2f)
                    lowestText = y;

        // Proves that text was found at all: with no body drawn, lowestText would stay 0 and the
        // next check would pass for nothing.
        EXPECT_GT (lowestText, 65);
        // At least 12 px must separate text and buttons: with the buttons at y = 200, the last
        // text row may be at 188 but not at 189.
        EXPECT_LE (lowestText + 12, buttonsTop);

        EXPECT_TRUE (Screenshots::save (
            alert.createComponentSnapshot (alert.getLocalBounds(), true, 1.0f),
            juce::String ("alert-") + juce::String (each.name).replace (" ", "-")));
        alert.setLookAndFeel (nullptr);
    }
}

namespace
{
/** The alert looks of the app: the vintage and flat machines and the tape room. */
struct AlertLooks
{
    AlertLooks() { flatLight.setDarkMode (false); }

    CustomLookAndFeel vintage;
    ModernLookAndFeel flatLight, flatDark;
    ConsoleBrowserLook tapeRoom;

    // Refers to a look owned by AlertLooks, so that object must stay alive as long as the list
    // from cases() is in use.
    struct Case
    {
        const char* name;
        juce::LookAndFeel& look;
    };

    std::vector<Case> cases()
    {
        flatDark.setDarkMode (true);
        return { { "vintage", vintage },
                 { "flat light", flatLight },
                 { "flat dark", flatDark },
                 { "tape room", tapeRoom } };
    }
};
} // namespace

// Draws each question with and without its message. The title band must match to the pixel, so the
// message neither reaches into it nor moves the title, and the area below must differ, so the
// message was really drawn.
TEST (CustomLookAndFeel, AFrameworkQuestionShowsItsTitleOnceInItsBand)
{
    AlertLooks looks;

    struct Question
    {
        const char* title;
        const char* message;
        juce::MessageBoxIconType icon;
    };

    // The framework's own questions carry no body of ours: the looks draw its layout.
    const Question questions[] = {
        { "File already exists",
          "There's already a file called: /home/user/Take 1.wav\n\nAre you sure you want to "
          "overwrite it?",
          juce::MessageBoxIconType::WarningIcon },
        { "Loading Reel...", "Reading \"Demo\" from disk...", juce::MessageBoxIconType::NoIcon },
    };

    for (const auto& each : looks.cases())
        for (const auto& q : questions)
        {
            SCOPED_TRACE (juce::String (each.name) + ": " + q.title);
            juce::AlertWindow alert (q.title, q.message, q.icon);
            alert.setLookAndFeel (&each.look);
            alert.addButton ("OK", 1);
            const auto shown = snapshot (alert);

            // The same alert without its message: the band with the title alone.
            alert.setMessage ({});
            const auto titleOnly = snapshot (alert);
            alert.setLookAndFeel (nullptr);

            const juce::Rectangle<int> band (0, 0, alert.getWidth(), 44);
            EXPECT_EQ (meanDifference (shown, titleOnly, band), 0.0);

            // The message is there below the band.
            const juce::Rectangle<int> body (10, 50, alert.getWidth() - 20, 30);
            EXPECT_GT (meanDifference (shown, titleOnly, body), 1.0);
        }
}

namespace
{
/** A progress window whose work waits until the window goes. */
class WaitingWork : public WaitingProgressWindow
{
public:
    explicit WaitingWork (const juce::String& status)
        : WaitingProgressWindow ("Saving Reel...", true, false)
    {
        setStatusMessage (status);
    }

    // The thread runs this class's run(), so it has to end before this part of the object is
    // destroyed. stopThread raises the exit flag, wakes the thread from its wait and then waits
    // for it.
    ~WaitingWork() override { stopThread (waitForeverMs); }

    void run() override
    {
        // A value outside 0 to 1 tells the framework's progress bar that the amount done is
        // unknown.
        setProgress (-1.0);

        while (! threadShouldExit())
            wait (10);
    }
};
} // namespace

// A progress window says what it does in its status, the framework's message:
// no body of the window's, also one of white space only (as progress windows
// used to set, which hid the status), keeps it from being drawn.
TEST (CustomLookAndFeel, AProgressWindowShowsItsStatusInEveryLook)
{
    AlertLooks looks;
    const juce::String lines[] = { "Writing \"Song\" into your reels library.",
                                   "The machine waits until every track is safely on the disk." };

    for (const auto& each : looks.cases())
        for (const auto* body : { "", " " })
        {
            SCOPED_TRACE (juce::String (each.name) + ", body '" + body + "'");
            WaitingWork work (lines[0] + "\n" + lines[1]);
            auto& window = *work.getAlertWindow();
            window.setLookAndFeel (&each.look);

            // The empty string means that the property is not set at all, so the two passes cover
            // a window without a body and one whose body is a single space.
            if (*body != 0)
                window.getProperties().set ("bodyText", body);

            work.launchThread();
            // Taken after launchThread, when the framework has handed the status to the window as
            // its message. TextRuns gives back the text as drawn, so a status that is set but not
            // painted fails.
            const TextRuns drawn (window);

            for (const auto& line : lines)
                EXPECT_TRUE (drawn.spells (line)) << line;

            Screenshots::save (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                               juce::String ("progress window, ") + each.name);
            window.setLookAndFeel (nullptr);
        }
}

TEST (CustomLookAndFeel, AProgressBarFillsTheShareDoneInEveryLook)
{
    AlertLooks looks;

    for (const auto& each : looks.cases())
    {
        SCOPED_TRACE (each.name);
        const auto bar = [&each] (double value)
        {
            // The progress bar keeps a reference to this variable instead of a copy, so it needs a
            // variable that is declared first and outlives the bar.
            auto progress = value;
            juce::ProgressBar shown (progress);
            shown.setLookAndFeel (&each.look);
            shown.setSize (300, 20);
            auto image = snapshot (shown);
            shown.setLookAndFeel (nullptr);
            return image;
        };

        const auto empty = bar (0.0), half = bar (0.5), full = bar (1.0);
        // Away from the text in the middle and from the rounded ends.
        const auto track = empty.getPixelAt (40, 10), filled = full.getPixelAt (40, 10);

        // The share done stands out from the track as a part of a control must (3:1).
        EXPECT_GE (ColourContrast::ratio (filled, track), 3.0f);
        EXPECT_EQ (half.getPixelAt (40, 10), filled);
        EXPECT_EQ (half.getPixelAt (260, 10), track);
        EXPECT_EQ (full.getPixelAt (260, 10), filled);

        // "50%" reads where it lies on the fill and where it lies on the track.
        EXPECT_GE (textContrastEitherWay (half, { 120, 0, 30, 20 }), ColourContrast::readableText);
        EXPECT_GE (textContrastEitherWay (half, { 150, 0, 30, 20 }), ColourContrast::readableText);
        EXPECT_GE (textContrastEitherWay (full, { 120, 0, 60, 20 }), ColourContrast::readableText);
    }
}

TEST (CustomLookAndFeel, AChoiceBoxKeepsItsItemBesideTheArrow)
{
    CustomLookAndFeel look;

    // Items of the panels' choice boxes, centred in them as the panels do.
    for (const auto* item : { "Sawtooth", "Square", "Plate", "Compress", "Sine", "Triangle" })
    {
        SCOPED_TRACE (item);
        juce::ComboBox box;
        box.setLookAndFeel (&look);
        box.setJustificationType (juce::Justification::centred);
        box.addItem (item, 1);
        box.setSize (90, 24);
        // The item is already in the list but not yet selected, so the two pictures differ by the
        // chosen item's text and nothing else.
        const auto empty = snapshot (box);
        box.setSelectedId (1, juce::dontSendNotification);
        const auto chosen = snapshot (box);

        // The framework's arrow zone, the box's right 30 px: the item stays out of it.
        EXPECT_EQ (meanDifference (chosen, empty, { 60, 0, 30, 24 }), 0.0);

        // And the item is there whole: it fits its label, squeezed at most as
        // far as a label squeezes text before it cuts it.
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        // Text may be squeezed to the framework's minimum scale before it is cut. At a scale of
        // 0.7, a word 70 px wide needs 49 px and fits a room of 50.
        EXPECT_LE (label->getFont().getStringWidthFloat (item)
                       * juce::Font::getDefaultMinimumHorizontalScaleFactor(),
                   (float) room.getWidth());
        EXPECT_GT (meanDifference (chosen, empty, { 1, 0, 59, 24 }), 1.0);
        box.setLookAndFeel (nullptr);
    }
}
