#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The shared styles of the settings pages: grey captions, value bars and the
    hardware-style buttons. Message thread. */
namespace SettingsStyles
{
static constexpr juce::uint32 buttonColour = 0xffd0c0b0, buttonOnColour = 0xffb0a090,
                              captionColour = 0xff808080, valueTrackColour = 0xff1abc9c,
                              valueOutlineColour = 0x80808080;

/** A caption: the least text height, plain, grey as far as it reads on the
    panel, shown on `page`. */
void addCaption (juce::Component& page, juce::Label& label, const juce::String& text);

/** The panel's ground behind every page: the flat look's chassis, else near black. */
juce::Colour panelGround();

/** `colour`, or the nearest shade of it that reads on the panel's ground. */
juce::Colour readableOnPanel (juce::Colour colour);

/** The value bar's background and text colours from the framework's default
    look: the flat look's chassis and dark colours, else dark grey and white. */
juce::Colour valueBarBackground();
juce::Colour valueBarText();
/** The value bar's fill: its teal in the nearest shade that the bar's text reads on. */
juce::Colour valueBarTrack();

/** A linear value bar from `minimum` to `maximum` in steps of 0.01 with two
    decimals, set to `value` without notification, shown on `page`. */
void styleValueBar (juce::Component& page, juce::Slider& slider, double minimum, double maximum,
                    double value, const juce::String& suffix);

/** A hardware push button: light beige with black text in `look`. */
void stylePushButton (juce::TextButton& button, juce::LookAndFeel& look);

/** A hardware toggle: a push button that flips on every click, darker when on. */
void styleToggle (juce::TextButton& button, juce::LookAndFeel& look);
} // namespace SettingsStyles
