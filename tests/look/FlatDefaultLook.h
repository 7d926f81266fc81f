#pragma once

#include "look/ModernLookAndFeel.h"

/** Makes the flat look the default for a scope, as the editor does under the
    modern UI. */
struct FlatDefaultLook
{
    // Light by default, so that the review pictures tell the two looks apart.
    explicit FlatDefaultLook (bool dark = false)
    {
        look.setDarkMode (dark);
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }
    ~FlatDefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    ModernLookAndFeel look;
};
