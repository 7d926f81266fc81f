/*
 * Builds, colours, polls and paints the knobs, choice boxes, captions and sections of an
 * instrument panel, as free functions that keep no state of their own. setupKnob and setupChoice
 * give a control the vintage colours; applyLook recolours it from a PanelLook, which
 * PanelLook::current reads from the default look. Unless the spec brings its own functions, a
 * knob's text runs through formatKnobValue one way and through knobValueFromText, parseKnobText
 * and unitFactor the other. The follow functions move a control to a polled value without
 * notifying its listener.
 */
#include "PanelKnobs.h"

#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"
#include "look/TextSizes.h"

#include <cmath>

namespace PanelKnobs
{
namespace
{
/** To the nearest whole number, halves to the even one. */
double roundHalfEven (double v) noexcept
{
    // floor goes down for negative values too, so the fraction is 0 or more and below 1 for either
    // sign.
    const auto whole = std::floor (v);
    const auto fraction = v - whole;

    // An odd negative number leaves -1 in fmod, hence the test against 0. 2.5 stays at 2 and 3.5
    // goes to 4; -2.5 has whole -3, which is odd, and goes to -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (whole, 2.0) != 0.0))
        return whole + 1.0;

    return whole;
}

juce::String wholeNumber (double v)
{
    // (int64) of -0.0 is 0, so a small negative value shows "0", not "-0".
    return juce::String ((juce::int64) roundHalfEven (v));
}

// The minus of a negative value comes from the number's own text, so only the plus is added here.
juce::String sign (double v)
{
    return v > 0.0 ? "+" : "";
}

juce::String oneDecimal (double v)
{
    return juce::String (v, 1);
}

/** The factor from a typed unit to the knob's unit; none for a unit of
    another kind. */
std::optional<double> unitFactor (const juce::String& typed, const juce::String& knobUnit)
{
    // Only the typed unit is lowered here; knobUnit must come trimmed and in lower case, as
    // parseKnobText passes it.
    const auto t = typed.toLowerCase();

    if (knobUnit == "hz")
    {
        if (t == "hz")
            return 1.0;
        if (t == "khz" || t == "k")
            return 1000.0;
    }
    else if (knobUnit == "ms")
    {
        if (t == "ms")
            return 1.0;
        if (t == "s" || t == "sec")
            return 1000.0;
    }
    else if (t == knobUnit)
    {
        return 1.0;
    }

    return std::nullopt;
}
} // namespace

// The suffix is compared exactly, with its leading blank and its capitals: "Hz" without the blank
// would miss its branch and show 440 as "440.0Hz".
juce::String formatKnobValue (double v, const juce::String& suffix)
{
    if (suffix == " oct")
        return sign (v) + wholeNumber (v);

    if (suffix == " st" || suffix == " ct")
        return sign (v) + wholeNumber (v) + suffix;

    // From here the suffix picks the branch but is not appended, because the unit shown can differ
    // from the knob's: 2500 in a " ms" knob shows "2.5 s".
    if (suffix == " ms")
        return v >= 1000.0 ? oneDecimal (v / 1000.0) + " s" : wholeNumber (v) + " ms";

    if (suffix == " Hz")
    {
        if (v >= 1000.0)
            return oneDecimal (v / 1000.0) + " kHz";

        return v < 10.0 ? oneDecimal (v) + " Hz" : wholeNumber (v) + " Hz";
    }

    return oneDecimal (v) + suffix;
}

// Scans an optional sign, digits, and an optional point with more digits; what remains is the
// unit. "1.5 s" for a " ms" knob splits into 1.5 and "s", gets the factor 1000 and gives 1500.
std::optional<double> parseKnobText (const juce::String& text, const juce::String& suffix)
{
    auto p = text.trim().getCharPointer();
    auto start = p;

    if (*p == '+' || *p == '-')
        ++p;

    auto digits = 0;

    while (juce::CharacterFunctions::isDigit (*p))
        ++p, ++digits;

    if (*p == '.')
    {
        ++p;
        while (juce::CharacterFunctions::isDigit (*p))
            ++p, ++digits;
    }

    // Digits on both sides of the point are counted together, so ".5" and "5." are numbers, while
    // "-", "." and "+ 5" are not.
    if (digits == 0)
        return std::nullopt;

    const auto number = juce::String (start, p).getDoubleValue();
    const auto typedUnit = juce::String (p).trim();

    // A very long run of digits can overflow to infinity, which counts as no number.
    if (! std::isfinite (number))
        return std::nullopt;

    if (typedUnit.isEmpty())
        return number;

    const auto factor = unitFactor (typedUnit, suffix.trim().toLowerCase());
    // A unit without a factor falls back to 1, so "3 kHz" typed into a " ms" knob gives 3.
    return number * factor.value_or (1.0);
}

// For a knob of 20 .. 20000 Hz, "30 kHz" is parsed to 30000 and limited to 20000. The current
// value is returned as it is, without limiting. The minimum must not be above the maximum.
double knobValueFromText (const juce::String& text, const juce::String& suffix, double minimum,
                          double maximum, double current)
{
    if (const auto value = parseKnobText (text, suffix))
        return juce::jlimit (minimum, maximum, *value);

    return current;
}

//==============================================================================
PanelLook PanelLook::current()
{
    // The colours are copied, so the result is a snapshot: after a change of theme a panel needs a
    // new one. In the vintage look they stay default-constructed, so flat has to be tested before
    // they are used.
    PanelLook look;

    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        look.flat = true;
        look.dark = flat->isDarkMode();
        look.background = flat->cBg;
        look.chassis = flat->cChassis1;
        look.text = flat->cDark;
        look.accent = flat->cAccent;
    }

    return look;
}

juce::Colour captionColour (const PanelLook& look)
{
    return look.flat ? look.text : juce::Colour (0xffe0e0e0);
}

juce::Colour titleColour (const PanelLook& look)
{
    return look.flat ? look.text : juce::Colour (0xffd0c0b0);
}

juce::Colour headerButtonTextColour (const PanelLook& look)
{
    if (! look.flat)
        return juce::Colours::black;

    return look.dark ? juce::Colours::white : look.text;
}

void styleChoiceForLook (juce::ComboBox& choice, const PanelLook& look)
{
    const auto background = ! look.flat ? juce::Colour (0xff151515)
                            : look.dark ? juce::Colour (0xff222222)
                                        : juce::Colours::white;
    // The cast picks the withAlpha overload that takes 0 .. 255; the float one takes 0 .. 1. 0x80
    // is about half.
    const auto outline = ! look.flat ? juce::Colours::black.withAlpha ((juce::uint8) 0x80)
                         : look.dark ? juce::Colour (0xff444444)
                                     : juce::Colour (0xffbdc3c7);

    choice.setColour (juce::ComboBox::backgroundColourId, background);
    choice.setColour (juce::ComboBox::textColourId,
                      look.flat ? look.text : juce::Colour (0xfffff0dd));
    choice.setColour (juce::ComboBox::outlineColourId, outline);
}

// Only direct children are visited; a knob inside a nested component keeps its colours. The
// captions come from the list and not from the children, so other labels on the panel are left
// alone.
void applyLook (juce::Component& panel, const juce::OwnedArray<juce::Label>& labels,
                const PanelLook& look)
{
    for (auto* label : labels)
        label->setColour (juce::Label::textColourId, captionColour (look));

    for (auto* child : panel.getChildren())
    {
        if (auto* knob = dynamic_cast<juce::Slider*> (child))
            knob->setColour (juce::Slider::textBoxTextColourId,
                             look.flat ? look.text : juce::Colours::white);
        else if (auto* choice = dynamic_cast<juce::ComboBox*> (child))
            styleChoiceForLook (*choice, look);
    }
}

//==============================================================================
juce::Label& addCaption (juce::Component& panel, juce::OwnedArray<juce::Label>& labels,
                         const juce::String& text, float fontHeight)
{
    // The list owns the caption and the panel only refers to it, so the returned reference lasts
    // until the entry is removed from the list.
    auto* label = labels.add (std::make_unique<juce::Label> (juce::String(), text));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (0xffe0e0e0));
    label->setFont (MachineFonts::caption (fontHeight));
    panel.addAndMakeVisible (label);
    return *label;
}

juce::Label& setupKnob (juce::Component& panel, juce::OwnedArray<juce::Label>& labels,
                        juce::Slider& knob, const KnobSpec& spec, double value,
                        juce::Slider::Listener& listener, float captionFontHeight)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);

    // The skew may come before the range, since setRange with three numbers keeps it.
    if (spec.skew != 1.0)
        knob.setSkewFactor (spec.skew);

    // The range has to be in place before setValue, which limits the value to it.
    knob.setRange (spec.minimum, spec.maximum, spec.interval);

    if (spec.decimalPlaces >= 0)
        knob.setNumDecimalPlacesToDisplay (spec.decimalPlaces);

    // The suffix is copied into the function, which lives on in the knob after the spec is gone.
    if (spec.textFromValue != nullptr)
        knob.textFromValueFunction = spec.textFromValue;
    else
        knob.textFromValueFunction = [suffix = spec.suffix] (double v)
        { return formatKnobValue (v, suffix); };

    // Holding the knob by reference works because the knob itself stores the function. Range and
    // value are read when text is typed, so a later setRange counts, and text without a number
    // gives back the value the knob has at that moment.
    if (spec.valueFromText != nullptr)
        knob.valueFromTextFunction = spec.valueFromText;
    else
        knob.valueFromTextFunction = [&knob, suffix = spec.suffix] (const juce::String& text) {
            return knobValueFromText (text, suffix, knob.getMinimum(), knob.getMaximum(),
                                      knob.getValue());
        };

    knob.setValue (value, juce::dontSendNotification);
    // The text box was filled before the value functions came.
    knob.updateText();
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.addListener (&listener);
    panel.addAndMakeVisible (knob);
    return addCaption (panel, labels, spec.caption, captionFontHeight);
}

juce::Label& setupChoice (juce::Component& panel, juce::OwnedArray<juce::Label>& labels,
                          juce::ComboBox& choice, const juce::String& caption,
                          const juce::StringArray& items, int index,
                          juce::ComboBox::Listener& listener, float captionFontHeight)
{
    choice.addItemList (items, 1);
    // Id 0 means no selection in a ComboBox, so the ids start at 1: index 2 selects id 3, and
    // index -1 selects nothing.
    choice.setSelectedId (index + 1, juce::dontSendNotification);
    choice.setJustificationType (juce::Justification::centred);
    choice.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff151515));
    choice.setColour (juce::ComboBox::textColourId, juce::Colour (0xfffff0dd));
    choice.setColour (juce::ComboBox::arrowColourId, juce::Colours::transparentBlack);
    choice.addListener (&listener);
    panel.addAndMakeVisible (choice);
    return addCaption (panel, labels, caption, captionFontHeight);
}

//==============================================================================
bool isHeldByMouse (const juce::Component& control)
{
    return control.isMouseButtonDown (true);
}

// The comparison is negated and not written as <=, so that a value that is not a number leaves the
// knob alone too. With 0.5 in the knob, 0.5005 is ignored and 0.502 is set.
bool followValue (juce::Slider& knob, double value, const HeldQuery& held)
{
    // The distance first: the mouse is asked about a knob that would change only.
    if (! (std::abs (knob.getValue() - value) > pollTolerance) || held (knob))
        return false;

    // A notification would send the polled value to the knob's listener as if the user had turned
    // it.
    knob.setValue (value, juce::dontSendNotification);
    return true;
}

bool followId (juce::ComboBox& choice, int id, const HeldQuery& held)
{
    if (choice.getSelectedId() == id || held (choice))
        return false;

    choice.setSelectedId (id, juce::dontSendNotification);
    return true;
}

//==============================================================================
void drawSection (juce::Graphics& g, const PanelLook& look, juce::Rectangle<int> section,
                  const juce::String& title, SectionDivider divider)
{
    const auto box = section.toFloat();
    const auto x = section.getX(), y = section.getY(), w = section.getWidth();

    g.setColour (look.flat ? look.chassis : juce::Colours::black.withAlpha ((juce::uint8) 0x1f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (look.flat ? look.text.withAlpha ((juce::uint8) 0x33)
                           : juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.drawRoundedRectangle (box, 6.0f, 1.0f);

    g.setColour (look.flat ? look.text : juce::Colour (0xffb0b0b0));
    g.setFont (MachineFonts::caption (TextSizes::leastHeight));
    g.drawText (title, x, y + 10, w, 20, juce::Justification::centred, true);

    if (divider == SectionDivider::none)
        return;

    // In a section at y 100 and 200 wide, underTitle gives a line at y 132, 160 wide, just below
    // the title's box, which ends at 130. The choice row's line is at y 185, 170 wide.
    const auto underTitle = divider == SectionDivider::underTitle;
    const auto inset = underTitle ? 20 : 15;
    const auto lineY = y + (underTitle ? 32 : 85);
    const auto grooveHeight = underTitle ? 1 : 2;
    const auto lineWidth = w - 2 * inset;

    // The flat look draws one line of 1 pixel for either divider, so grooveHeight does not count
    // here.
    if (look.flat)
    {
        g.setColour (look.text.withAlpha ((juce::uint8) 0x33));
        g.fillRect (x + inset, lineY, lineWidth, 1);
        return;
    }

    // The groove is a dark strip with a light one directly below it: under a choice row, dark at y
    // + 85 and y + 86, light at y + 87.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x26));
    g.fillRect (x + inset, lineY, lineWidth, grooveHeight);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
    g.fillRect (x + inset, lineY + grooveHeight, lineWidth, 1);
}

void drawTitle (juce::Graphics& g, const PanelLook& look, juce::Rectangle<int> area,
                const juce::String& title, juce::Rectangle<int> rule)
{
    g.setColour (titleColour (look));
    g.setFont (MachineFonts::caption (18.0f));
    g.drawText (title, area, juce::Justification::centred, true);
    // The look picks only the base colour; the alpha, a fifth, is applied to either.
    g.setColour ((look.flat ? look.text : juce::Colours::black).withAlpha ((juce::uint8) 0x33));
    g.fillRect (rule);
}
} // namespace PanelKnobs
