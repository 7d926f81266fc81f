#pragma once

#include <juce_core/juce_core.h>

/** The value texts of the built-in effect panels' knobs, and the panels'
    titles. Plain functions of the value, so that the tables fix them.
    Any thread. */
namespace EffectPanelText
{
/** x x 100 rounded, " %". */
juce::String percent (double x);
/** "L 50", "R 20", or "C" within 0.01 of the centre. */
juce::String pan (double x);
/** One decimal with "+" above 0, " dB". */
juce::String decibel (double x);
/** Rounded to a whole number. */
juce::String integer (double x);
/** Two decimals, " ms". */
juce::String attack (double x);
/** Rounded, " ms". */
juce::String release (double x);
/** The echo time in ms (50 to 1000), or its note division while synced. */
juce::String echoTime (double x, bool synced);
/** The multi-modulator's second knob (0 to 1): a percentage in the DISTORT
    mode, a note division while synced, else its rate in Hz. */
juce::String modulatorSpeed (double x, int mode, bool synced);

/** Typed text back to a knob's value, each the reading of the text above, so
    that a number means what the box shows: "30", "30 %" and "30%" are 30 %
    (0.3), "0.3" is 0.3 %; "L 50" is -0.5. The division texts read as their
    names (any case, blanks ignored) and give the middle of their span;
    otherwise a number is in the unit shown (ms or Hz). Text without a number
    gives 0, the framework's own reading. */
double percentFromText (const juce::String& text);
double panFromText (const juce::String& text);
double echoTimeFromText (const juce::String& text, bool synced);
double modulatorSpeedFromText (const juce::String& text, int mode, bool synced);

/** The multi-modulator's modes, by index; stored in reels: never renumber. */
inline constexpr int distortMode = 4, adtMode = 3, numModulatorModes = 7;
inline constexpr const char* modulatorModes[numModulatorModes] = { "PHASER", "FLANGER", "CHORUS",
                                                                   "ADT",    "DISTORT", "VIBRATO",
                                                                   "TREMOLO" };

/** The two captions of the multi-modulator's knobs in a mode. */
std::pair<juce::String, juce::String> modulatorCaptions (int mode);

/** The window's title of an effect type; other types get the multi-modulator's. */
juce::String windowTitle (int type);
/** The title on the panel's face. */
juce::String panelTitle (int type);
/** How often the panel polls: 0 for none. */
int timerIntervalMs (int type);
} // namespace EffectPanelText
