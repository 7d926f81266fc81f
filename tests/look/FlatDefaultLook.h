#pragma once

#include "look/ModernLookAndFeel.h"

/** Makes the flat look the default for a scope, as the editor does under the
    modern UI. */
struct FlatDefaultLook
{
    FlatDefaultLook()
    {
        // Light, so that the review pictures tell the two looks apart.
        look.setDarkMode (false);
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }
    ~FlatDefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    ModernLookAndFeel look;
};
