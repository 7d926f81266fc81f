/*
 * Pins how panel knobs and choice boxes turn values into text and back, how they are set up, how
 * they follow a polled field and how a look colours them. Two tables drive the text tests, and the
 * first is used twice: once for the exact text, once to parse that text back to its value. The
 * setup and polling tests attach a listener that counts calls, which shows whether a change was
 * silent. The last tests read colours and pixels for the vintage and flat looks.
 */
#include "panels/PanelKnobs.h"

#include "look/ModernLookAndFeel.h"
#include "panels/PanelTestSupport.h"

#include <gtest/gtest.h>

namespace PanelKnobsTests
{
namespace
{
struct TextCase
{
    const char* name;
    double value;
    const char* suffix;
    const char* text;
};

// The rows sit on the edges of the format rules. Halves go to the even neighbour, so 2.5 gives +2
// but 3.5 gives +4, and -0.5 becomes a plain 0 without a sign. The switch to seconds looks at the
// value before rounding: 999.6 is still below 1000, so it reads "1000 ms" and not "1.0 s". Octaves
// show no unit at all.
const TextCase valueTexts[] = {
    { "octave up", 1.0, " oct", "+1" },
    { "octave zero", 0.0, " oct", "0" },
    { "octave down", -3.0, " oct", "-3" },
    { "tune cents", 25.0, " ct", "+25 ct" },
    { "tune below zero", -4.6, " ct", "-5 ct" },
    { "semitones", 12.0, " st", "+12 st" },
    { "half rounds to even down", 2.5, " ct", "+2 ct" },
    { "half rounds to even up", 3.5, " st", "+4 st" },
    { "negative half to even", -0.5, " st", "0 st" },
    { "glide a second", 1000.0, " ms", "1.0 s" },
    { "glide just below", 999.6, " ms", "1000 ms" },
    { "milliseconds half to even", 120.5, " ms", "120 ms" },
    { "cutoff kilohertz", 1000.0, " Hz", "1.0 kHz" },
    { "cutoff top", 20000.0, " Hz", "20.0 kHz" },
    { "rate one decimal", 5.0, " Hz", "5.0 Hz" },
    { "rate whole", 12.4, " Hz", "12 Hz" },
    { "rate slowest", 0.01, " Hz", "0.0 Hz" },
    { "level", 0.5, "", "0.5" },
    { "level full", 1.0, "", "1.0" },
};

struct ParseCase
{
    const char* name;
    const char* text;
    const char* suffix;
    double minimum, maximum;
    double expected;
};

// A typed prefix or unit scales into the knob's own unit before the range is applied: "30 kHz"
// becomes 30000 and is then held at 20000, and "1.5 s" on a millisecond knob becomes 1500. A unit
// that doesn't belong to the knob is ignored, so "3 Hz" gives 3 ms.
const ParseCase typedTexts[] = {
    { "kilohertz as shown", "2 kHz", " Hz", 20.0, 20000.0, 2000.0 },
    { "kilohertz any case", "1.5khz", " Hz", 20.0, 20000.0, 1500.0 },
    { "hertz", "440 Hz", " Hz", 20.0, 20000.0, 440.0 },
    { "bare hertz", "300", " Hz", 20.0, 20000.0, 300.0 },
    { "seconds into milliseconds", "1.5 s", " ms", 0.0, 5000.0, 1500.0 },
    { "milliseconds", "250 ms", " ms", 0.0, 1000.0, 250.0 },
    { "semitones with sign", "+12 st", " st", 0.0, 24.0, 12.0 },
    { "cents", "-25 ct", " ct", -100.0, 100.0, -25.0 },
    { "octave as shown", "+1", " oct", -3.0, 3.0, 1.0 },
    { "octave with unit", "-2 oct", " oct", -3.0, 3.0, -2.0 },
    { "plain level", "0.25", "", 0.0, 1.0, 0.25 },
    { "clamped to the top", "30 kHz", " Hz", 20.0, 20000.0, 20000.0 },
    { "clamped to the bottom", "5 ms", " ms", 10.0, 5000.0, 10.0 },
    { "foreign unit in the knob's unit", "3 Hz", " ms", 0.0, 1000.0, 3.0 },
};
} // namespace

TEST (PanelKnobs, ValueTextsFollowTheUnit)
{
    for (const auto& c : valueTexts)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PanelKnobs::formatKnobValue (c.value, c.suffix), juce::String (c.text));
    }
}

TEST (PanelKnobs, TypedTextIsReadInTheUnitItShows)
{
    for (const auto& c : typedTexts)
    {
        SCOPED_TRACE (c.name);
        // The fallback of -1 equals none of the expected values, so a row that fails to parse
        // can't pass by accident.
        EXPECT_DOUBLE_EQ (
            PanelKnobs::knobValueFromText (c.text, c.suffix, c.minimum, c.maximum, -1.0),
            c.expected);
    }

    // A unit without a number is no value; the line after shows the caller's fallback, 42, coming
    // back for unreadable text.
    EXPECT_FALSE (PanelKnobs::parseKnobText ("kHz", " Hz").has_value());
    EXPECT_DOUBLE_EQ (PanelKnobs::knobValueFromText ("fast", " ms", 0.0, 1000.0, 42.0), 42.0);
}

TEST (PanelKnobs, ShownTextReadsBackToTheValueAsShown)
{
    // Within what the text rounds away: half a unit, or 5 % in seconds and kilohertz.
    for (const auto& c : valueTexts)
    {
        SCOPED_TRACE (c.name);
        const auto back =
            PanelKnobs::parseKnobText (PanelKnobs::formatKnobValue (c.value, c.suffix), c.suffix);
        // An assertion and not an expectation, because the next line dereferences the optional.
        ASSERT_TRUE (back.has_value());
        // One decimal can lose 0.05 of a unit, which is 5 % at 1.0 kHz or 1.0 s. For 1000 Hz the
        // allowance is 0.5 + 50, and for 2.5 ct, which reads back as 2, it is 0.625.
        EXPECT_NEAR (*back, c.value, 0.5 + 0.05 * std::abs (c.value));
    }
}

namespace
{
// Knob moves and choices are counted apart, so a test can tell which kind of control notified.
struct CountingListener : juce::Slider::Listener, juce::ComboBox::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++moves; }
    void comboBoxChanged (juce::ComboBox*) override { ++choices; }
    int moves = 0, choices = 0;
};
} // namespace

TEST (PanelKnobs, KnobShowsItsTextAndTakesTypedUnits)
{
    juce::Component panel;
    juce::OwnedArray<juce::Label> labels;
    juce::Slider cutoff;
    CountingListener listener;

    PanelKnobs::KnobSpec spec;
    spec.caption = "CUTOFF";
    spec.minimum = 20.0;
    spec.maximum = 20000.0;
    spec.suffix = " Hz";
    spec.skew = 0.3;
    auto& caption = PanelKnobs::setupKnob (panel, labels, cutoff, spec, 1000.0, listener);

    // Setup puts in the start value of 1000 without telling the listener; a call here would look
    // like an edit by the user.
    EXPECT_EQ (listener.moves, 0);
    EXPECT_EQ (caption.getText(), "CUTOFF");
    EXPECT_EQ (labels.size(), 1);
    EXPECT_EQ (cutoff.getParentComponent(), &panel);
    EXPECT_EQ (cutoff.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (cutoff.getTextBoxWidth(), PanelKnobs::textBoxWidth);
    EXPECT_NEAR (cutoff.getSkewFactor(), 0.3, 1.0e-9);
    EXPECT_EQ (cutoff.getTextFromValue (cutoff.getValue()), "1.0 kHz");
    EXPECT_DOUBLE_EQ (cutoff.getValueFromText ("2 kHz"), 2000.0);
    EXPECT_DOUBLE_EQ (cutoff.getValueFromText ("99 kHz"), 20000.0);
    // Text without a number falls back to the knob's current value, so a typing mistake leaves the
    // sound as it was.
    EXPECT_DOUBLE_EQ (cutoff.getValueFromText ("none"), 1000.0);
}

TEST (PanelKnobs, ChoiceSelectsItsIndexQuietly)
{
    juce::Component panel;
    juce::OwnedArray<juce::Label> labels;
    juce::ComboBox wave;
    CountingListener listener;

    PanelKnobs::setupChoice (panel, labels, wave, "WAVE 2", { "Sawtooth", "Square", "Triangle" }, 1,
                             listener);

    // Setup takes an index from 0, while ComboBox ids start at 1 because JUCE keeps 0 for "nothing
    // selected": index 1 is id 2.
    EXPECT_EQ (wave.getSelectedId(), 2);
    EXPECT_EQ (wave.getText(), "Square");
    EXPECT_EQ (listener.choices, 0);
    EXPECT_EQ (labels[0]->getText(), "WAVE 2");
    // Proves that the listener is attached, so the zero above means a quiet setup. The synchronous
    // notification arrives before the count is read.
    wave.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (listener.choices, 1);
}

TEST (PanelKnobs, APollLeavesAHeldControlAloneAndCatchesUpOnRelease)
{
    juce::Slider knob;
    knob.setRange (0.0, 10.0);
    knob.setValue (2.0, juce::dontSendNotification);
    juce::ComboBox choice;
    choice.addItemList ({ "Sine", "Square", "Saw" }, 1);
    choice.setSelectedId (1, juce::dontSendNotification);
    CountingListener listener;
    knob.addListener (&listener);
    choice.addListener (&listener);

    auto held = true;
    // Captures the flag by reference, so the same query answers differently once `held` is cleared
    // below.
    const PanelKnobs::HeldQuery mouse = [&held] (const juce::Component&) { return held; };

    // Held: the field moved, the control stays where the hand keeps it.
    EXPECT_FALSE (PanelKnobs::followValue (knob, 7.5, mouse));
    EXPECT_FALSE (PanelKnobs::followId (choice, 3, mouse));
    EXPECT_DOUBLE_EQ (knob.getValue(), 2.0);
    EXPECT_EQ (choice.getSelectedId(), 1);

    // Released: the next poll shows the field, quietly; within the tolerance
    // or on the same id nothing is set.
    held = false;
    EXPECT_TRUE (PanelKnobs::followValue (knob, 7.5, mouse));
    EXPECT_TRUE (PanelKnobs::followId (choice, 3, mouse));
    EXPECT_DOUBLE_EQ (knob.getValue(), 7.5);
    EXPECT_EQ (choice.getSelectedId(), 3);
    // Half the tolerance away counts as equal: the call returns false and the knob isn't set.
    EXPECT_FALSE (PanelKnobs::followValue (knob, 7.5 + PanelKnobs::pollTolerance / 2.0, mouse));
    EXPECT_FALSE (PanelKnobs::followId (choice, 3, mouse));
    EXPECT_EQ (listener.moves + listener.choices, 0);

    // Unheld by the real mouse by default.
    EXPECT_TRUE (PanelKnobs::followValue (knob, 1.0));
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0);
    // The listener is declared after both controls and so is destroyed before them; it is detached
    // while it still exists.
    knob.removeListener (&listener);
    choice.removeListener (&listener);
}

TEST (PanelKnobs, LooksColourCaptionsKnobsAndChoices)
{
    juce::Component panel;
    juce::OwnedArray<juce::Label> labels;
    juce::Slider knob;
    juce::ComboBox choice;
    CountingListener listener;
    PanelKnobs::KnobSpec level;
    level.caption = "LEVEL";
    PanelKnobs::setupKnob (panel, labels, knob, level, 0.5, listener);
    PanelKnobs::setupChoice (panel, labels, choice, "TARGET", { "Pitch", "Filter" }, 0, listener);

    ModernLookAndFeel flat;
    flat.cBg = juce::Colour (0xff181818);
    flat.cDark = juce::Colour (0xffeeeeee);

    struct LookCase
    {
        const char* name;
        juce::LookAndFeel* defaultLook;
        juce::uint32 caption, knobText, choiceBackground, choiceText, choiceOutline, button;
    };

    // A null default look makes JUCE fall back to its own, which PanelLook::current() reads as
    // vintage. In the flat dark row, captions, values and choice text take cDark, while the header
    // button text is white.
    const LookCase cases[] = {
        { "vintage", nullptr, 0xffe0e0e0, 0xffffffff, 0xff151515, 0xfffff0dd, 0x80000000,
          0xff000000 },
        { "flat dark", &flat, 0xffeeeeee, 0xffeeeeee, 0xff222222, 0xffeeeeee, 0xff444444,
          0xffffffff },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::LookAndFeel::setDefaultLookAndFeel (c.defaultLook);
        const auto look = PanelKnobs::PanelLook::current();
        PanelKnobs::applyLook (panel, labels, look);

        EXPECT_EQ (labels[0]->findColour (juce::Label::textColourId).getARGB(), c.caption);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId).getARGB(), c.knobText);
        EXPECT_EQ (choice.findColour (juce::ComboBox::backgroundColourId).getARGB(),
                   c.choiceBackground);
        EXPECT_EQ (choice.findColour (juce::ComboBox::textColourId).getARGB(), c.choiceText);
        EXPECT_EQ (choice.findColour (juce::ComboBox::outlineColourId).getARGB(), c.choiceOutline);
        EXPECT_EQ (PanelKnobs::headerButtonTextColour (look).getARGB(), c.button);
    }

    // The same look turned light: the choice background becomes white and the header button text
    // now follows cDark. The PanelLook is fetched again after the colours change.
    flat.cBg = juce::Colours::white;
    flat.cDark = juce::Colour (0xff2c3e50);
    ScopedDefaultLook light (flat);
    const auto look = PanelKnobs::PanelLook::current();
    PanelKnobs::styleChoiceForLook (choice, look);
    EXPECT_EQ (choice.findColour (juce::ComboBox::backgroundColourId), juce::Colours::white);
    EXPECT_EQ (choice.findColour (juce::ComboBox::outlineColourId).getARGB(), 0xffbdc3c7u);
    EXPECT_EQ (PanelKnobs::headerButtonTextColour (look), flat.cDark);
}

TEST (PanelKnobs, SectionDividersSitWhereTheirVariantSays)
{
    const PanelKnobs::PanelLook vintage;
    const juce::Rectangle<int> section (10, 10, 200, 150);

    struct DividerCase
    {
        const char* name;
        PanelKnobs::SectionDivider divider;
        int grooveY; // where a darker line crosses the middle, or -1
    };

    const DividerCase cases[] = {
        { "none", PanelKnobs::SectionDivider::none, -1 },
        { "under the title", PanelKnobs::SectionDivider::underTitle, 10 + 32 },
        { "under the choice row", PanelKnobs::SectionDivider::underChoiceRow, 10 + 85 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image image (juce::Image::ARGB, 220, 170, true);
        {
            // The Graphics object ends with this block, so drawing is finished before any pixel is
            // read.
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff808080));
            PanelKnobs::drawSection (g, vintage, section, "FILTER", c.divider);
        }

        // Row 60 lies between the two possible grooves at 42 and 95, so it gives the plain face
        // brightness to compare with.
        const auto inside = image.getPixelAt (110, 60).getBrightness();

        for (const auto y : { 10 + 32, 10 + 85 })
        {
            const auto darker = image.getPixelAt (110, y).getBrightness() < inside - 0.01f;
            // Both rows are checked in each case, so a divider at the wrong height fails as well
            // as a missing one; -1 matches neither row.
            EXPECT_EQ (darker, y == c.grooveY) << "y " << y;
        }
    }
}
} // namespace PanelKnobsTests
