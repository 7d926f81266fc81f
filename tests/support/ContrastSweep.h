#pragma once

#include "TextContrast.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;

/** How the contrast tests go through the looks and what they read of a
    screen. Message thread. */
namespace ContrastSweep
{
/** A text that reads under 4.5:1 where it lies. */
struct Unreadable
{
    juce::String what; // the text's component and where it lies
    float ratio = 0.0f;
};

/** Every text `component` draws with its children, read behind its letters
    with textContrastBehindLetters: each run of glyphs the paint draws
    (labels, captions, menu items) and the caption of each text button and
    toggle (whose letters a look may draw as a path, perhaps in a halo),
    read on the key's face as well, as they stand and again with every
    button's toggle flipped, on or off. Inactive controls (disabled or
    faded) are exempt; a menu bar, which the framework disables while
    another window has the focus, is not. Painted at `screenScale`, the
    scale the component is drawn at on the screen, whose smoothing of small
    letters is what the user reads. */
std::vector<Unreadable> unreadableTexts (juce::Component& component, float screenScale = 1.0f);

/** A text drawn smaller than a user reads it. */
struct TooSmall
{
    juce::String what;   // the text's component and where it lies
    float height = 0.0f; // its capital letters' height in pixels on the screen
};

/** Every text `component` draws with its children (each run of glyphs, as
    unreadableTexts finds them) whose capital letters stand under
    TextSizes::leastCapHeight on the screen, where the component is drawn at
    `screenScale`. Inactive controls are exempt. */
std::vector<TooSmall> tooSmallTexts (juce::Component& component, float screenScale);

/** The scale `component` is drawn at on the screen: its own and its
    parents' transforms, up to its window. */
float screenScaleOf (const juce::Component& component);

/** Writes modern_theme.xml for `look` into `appData`, the dust cover off. */
void writeTheme (const juce::File& appData, const ContrastLook& look);

/** Opens the machine of the engine's reel in a new editor at the design size
    once in each contrast look (theme written into `appData`) and hands it to
    `check`. */
void inEveryContrastLook (
    BrevoxaAudioProcessor& engine, const juce::File& appData,
    const std::function<void (const ContrastLook&, BrevoxaAudioProcessorEditor&)>& check);
} // namespace ContrastSweep
