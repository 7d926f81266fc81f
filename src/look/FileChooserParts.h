#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The parts of the framework's file chooser that the looks draw their own
    way, so that what the chooser shows reads in every look. Message thread. */
namespace FileChooserParts
{
/** The framework's row (icon and name in the row's text colour, the chosen
    rows filled with the highlight), with the size and date columns in a
    paler shade of the name's colour, as far as it still reads as small
    text on the row's ground, lit or not: the framework draws them dark grey
    whatever the ground, which vanishes on a dark list or a lit row. `look`
    is the look drawing the row. */
void drawRow (juce::LookAndFeel_V4& look, juce::Graphics& g, int width, int height,
              const juce::File& file, const juce::String& filename, juce::Image* icon,
              const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
              bool isDirectory, bool isItemSelected, int itemIndex,
              juce::DirectoryContentsDisplayComponent& display);

/** The chooser's key to the enclosing folder, captioned "Up", which each
    look draws as it draws any key's caption, in a shade that reads on the
    key's face: the framework's key shows a small drawn arrow in one fixed
    colour whatever face the look gives it. */
juce::Button* createGoUpButton();
} // namespace FileChooserParts
