#pragma once

#include "look/TextSizes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** What the instrument panels (mono and poly synthesizer, slide instrument,
    stage keyboard) share in their controls and drawing: how a knob and a
    choice box with their captions are made, the knobs' value texts and the
    typed text read back, the colours of captions, text boxes and choice boxes
    under each look, and the rounded sections the controls sit in.

    The texts are pure functions (any thread); everything else is message
    thread. */
namespace PanelKnobs
{
//==============================================================================
// Value texts

/** A knob's value text by its unit suffix: " oct" a signed whole number
    without unit ("+1", "0", "-3"); " st" and " ct" a signed whole number and
    the unit ("+25 ct"); " ms" from 1000 up seconds with one decimal ("1.0 s"),
    else whole milliseconds ("999 ms"); " Hz" from 1000 up kilohertz with one
    decimal ("1.0 kHz"), below 10 one decimal ("5.0 Hz"), else whole hertz
    ("12 Hz"); any other suffix one decimal and the suffix ("0.5"). Whole
    numbers round halves to even; "+" is shown above 0 only. */
juce::String formatKnobValue (double value, const juce::String& suffix);

/** Typed text back to a value in the knob's own unit (its suffix as for
    formatKnobValue): the number with the unit the box shows, or one of its
    siblings: "2 kHz" and "2000 Hz" into a " Hz" knob, "1.5 s" and "1500 ms"
    into a " ms" knob, "+12 st", "-5 ct", "1 oct". Units are read in any case;
    a bare number, or a unit of another kind, is taken in the knob's unit.
    Nothing when the text holds no number. */
std::optional<double> parseKnobText (const juce::String& text, const juce::String& suffix);

/** The value of typed text for a knob of range minimum .. maximum: the parsed
    value clamped to the range, or `current` when the text holds no number. */
double knobValueFromText (const juce::String& text, const juce::String& suffix, double minimum,
                          double maximum, double current);

//==============================================================================
// Looks

/** The look a panel draws in, read from the application's default look:
    flat while that is a ModernLookAndFeel (dark by its theme's dark test),
    else vintage. */
struct PanelLook
{
    bool flat = false;
    bool dark = false;
    juce::Colour background; // cBg of the flat look
    juce::Colour chassis;    // cChassis1
    juce::Colour text;       // cDark
    juce::Colour accent;     // cAccent

    static PanelLook current();
};

/** Caption text colour: cDark when flat, else 0xffe0e0e0. */
juce::Colour captionColour (const PanelLook& look);

/** Colour of the panel's title: cDark when flat, else 0xffd0c0b0. */
juce::Colour titleColour (const PanelLook& look);

/** Text colour (off and on) of the header's rack buttons (MIDI LEARN, KBD):
    white when dark, cDark when flat and light, black in the vintage look. */
juce::Colour headerButtonTextColour (const PanelLook& look);

/** A choice box's colours: background 0xff222222 (dark), white (flat light)
    or 0xff151515 (vintage); text cDark when flat, else 0xfffff0dd; outline
    0xff444444 (dark), 0xffbdc3c7 (flat light) or black at alpha 0x80. */
void styleChoiceForLook (juce::ComboBox& choice, const PanelLook& look);

/** Gives the panel's captions their colour, every child knob its text-box
    text colour (cDark when flat, else white) and every child choice box its
    colours. */
void applyLook (juce::Component& panel, const juce::OwnedArray<juce::Label>& labels,
                const PanelLook& look);

//==============================================================================
// Controls

/** The knob's text-box size, below the knob. */
inline constexpr int textBoxWidth = 65, textBoxHeight = 16;

/** How a knob is made. Without a value text of its own the knob shows
    formatKnobValue with its suffix and reads typed text with parseKnobText;
    a panel with other texts gives both functions. */
struct KnobSpec
{
    juce::String caption;
    double minimum = 0.0, maximum = 1.0;
    juce::String suffix;
    double skew = 1.0;
    double interval = 0.0;
    int decimalPlaces = -1; // -1 leaves the framework's choice
    std::function<juce::String (double)> textFromValue;
    std::function<double (const juce::String&)> valueFromText;
};

/** A caption label (empty name) as the panels make them: the text centred,
    0xffe0e0e0, "Sans-Serif" bold at `fontHeight`; added to `panel`, made
    visible and appended to `labels`. */
juce::Label& addCaption (juce::Component& panel, juce::OwnedArray<juce::Label>& labels,
                         const juce::String& text, float fontHeight);

/** Makes `knob` a rotary knob with vertical drag, an editable 65 x 16 text
    box below with white text and no outline, the spec's range, skew and
    texts, `value` set without notification and `listener` listening; adds it
    to `panel`, visible, then its caption. Returns the caption. */
juce::Label& setupKnob (juce::Component& panel, juce::OwnedArray<juce::Label>& labels,
                        juce::Slider& knob, const KnobSpec& spec, double value,
                        juce::Slider::Listener& listener,
                        float captionFontHeight = TextSizes::leastHeight);

/** Makes `choice` a choice box of `items` (ids from 1) with id index + 1
    selected without notification, centred text and the vintage colours
    (background 0xff151515, text 0xfffff0dd, no arrow colour), `listener`
    listening; adds it to `panel`, visible, then its caption. Returns the
    caption. */
juce::Label& setupChoice (juce::Component& panel, juce::OwnedArray<juce::Label>& labels,
                          juce::ComboBox& choice, const juce::String& caption,
                          const juce::StringArray& items, int index,
                          juce::ComboBox::Listener& listener,
                          float captionFontHeight = TextSizes::leastHeight);

//==============================================================================
// Polling

/** Whether the mouse holds a control (or a part of it, such as a knob's text
    box), which a poll then leaves alone. */
using HeldQuery = std::function<bool (const juce::Component&)>;

bool isHeldByMouse (const juce::Component& control);

/** How far a polled field must be from the knob's value to be shown. */
inline constexpr double pollTolerance = 0.001;

/** One poll step: shows `value` in `knob` without notification when it is
    more than pollTolerance away from the knob's value and `held` does not
    hold the knob. Returns whether it set the knob. */
bool followValue (juce::Slider& knob, double value, const HeldQuery& held = isHeldByMouse);

/** One poll step: selects `id` without notification when another id is
    selected and `held` does not hold the box. Returns whether it set it. */
bool followId (juce::ComboBox& choice, int id, const HeldQuery& held = isHeldByMouse);

//==============================================================================
// Sections

/** The divider a section draws under its title or its row of choice boxes. */
enum class SectionDivider
{
    none,
    underTitle,    // (x + 20, y + 32, w - 40): the mono synthesizer's sections
    underChoiceRow // (x + 15, y + 85, w - 30): the poly synthesizer's choice rows
};

/** A section's box: a rounded rectangle (corner 6) filled with cChassis1 and
    outlined with cDark at alpha 0x33 when flat, black at alpha 0x1f and white
    at alpha 0x14 in the vintage look; the title in "Sans-Serif" 12 bold,
    centred in (x, y + 10, w, 20), in cDark or 0xffb0b0b0; then the divider:
    a line of cDark at alpha 0x33 when flat, and in the vintage look a groove
    of black at alpha 0x26 over white at alpha 0x0d. */
void drawSection (juce::Graphics& g, const PanelLook& look, juce::Rectangle<int> section,
                  const juce::String& title, SectionDivider divider = SectionDivider::none);

/** The panels' title and the rule under it: `title` in "Sans-Serif" 18 bold
    centred in `area` with an ellipsis, and `rule` filled with cDark (flat) or
    black at alpha 0x33. */
void drawTitle (juce::Graphics& g, const PanelLook& look, juce::Rectangle<int> area,
                const juce::String& title, juce::Rectangle<int> rule);
} // namespace PanelKnobs
