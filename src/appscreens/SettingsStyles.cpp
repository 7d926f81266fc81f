/*
 * Gives the settings pages their common colours and control styles. The colour functions ask the
 * framework's default look on each call and fall back to fixed dark-theme values when it is not
 * the flat one. The styling functions store the resulting colours in the control, so a control
 * styled earlier keeps its colours after a change of look until it is styled again.
 */
#include "SettingsStyles.h"

#include "look/ColourContrast.h"
#include "look/ModernLookAndFeel.h"
#include "look/TextSizes.h"

namespace
{
// Null when another kind of look is the default, which sends each colour function to its fallback.
ModernLookAndFeel* defaultFlatLook()
{
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}
} // namespace

void SettingsStyles::addCaption (juce::Component& page, juce::Label& label,
                                 const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (TextSizes::leastHeight));
    // The fixed grey is only a starting point: on a ground too close to it, readableOnPanel moves
    // it to a shade that can be read.
    label.setColour (juce::Label::textColourId, readableOnPanel (juce::Colour (captionColour)));
    page.addAndMakeVisible (label);
}

juce::Colour SettingsStyles::panelGround()
{
    // The framework's default look decides, as for every overlay of the editor.
    if (auto* flat = defaultFlatLook())
        return flat->getThemeColour (ModernLookAndFeel::chassis1);

    return juce::Colour (0xff181818);
}

juce::Colour SettingsStyles::readableOnPanel (juce::Colour colour)
{
    // Captions are small: their smoothed edges never reach the full colour.
    return ColourContrast::nearestReadable (colour, { panelGround() },
                                            ColourContrast::readableSmallText);
}

juce::Colour SettingsStyles::valueBarBackground()
{
    if (auto* flat = defaultFlatLook())
        return flat->getThemeColour (ModernLookAndFeel::chassis2);

    return juce::Colour (0xff222222);
}

juce::Colour SettingsStyles::valueBarTrack()
{
    // The value's text crosses the fill: the teal deepened or paled until the text reads on it.
    return ColourContrast::nearestReadable (juce::Colour (valueTrackColour), { valueBarText() },
                                            ColourContrast::readableSmallText);
}

juce::Colour SettingsStyles::valueBarText()
{
    if (auto* flat = defaultFlatLook())
        return flat->getThemeColour (ModernLookAndFeel::dark);

    return juce::Colours::white;
}

void SettingsStyles::styleValueBar (juce::Component& page, juce::Slider& slider, double minimum,
                                    double maximum, double value, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    // The range is set before the value because setValue clamps to the range in force, and a
    // slider's initial range is only 0 to 10.
    slider.setRange (minimum, maximum, 0.01);
    slider.setNumDecimalPlacesToDisplay (2);
    slider.setValue (value, juce::dontSendNotification);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Slider::trackColourId, valueBarTrack());
    slider.setColour (juce::Slider::backgroundColourId, valueBarBackground());
    slider.setColour (juce::Slider::textBoxTextColourId, valueBarText());
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (valueOutlineColour));
    page.addAndMakeVisible (slider);
}

void SettingsStyles::stylePushButton (juce::TextButton& button, juce::LookAndFeel& look)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (buttonColour));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    // The button does not own `look`. Either the look outlives the button or the owner takes it
    // off first, as SettingsPanel and SystemTab do in their destructors.
    button.setLookAndFeel (&look);
}

void SettingsStyles::styleToggle (juce::TextButton& button, juce::LookAndFeel& look)
{
    stylePushButton (button, look);
    // The state flips before onClick runs, so a click handler already reads the new state.
    button.setClickingTogglesState (true);
    // Each channel is 0x20 below the push button's beige: d0c0b0 becomes b0a090.
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (buttonOnColour));
    // The text colour for the on state has an ID of its own; stylePushButton sets only the one for
    // off.
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}
