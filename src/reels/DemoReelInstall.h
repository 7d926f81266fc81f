#pragma once

#include <juce_core/juce_core.h>

/** Unpacks the demo reel into the library under `name`, unless an earlier
    install finished there. Reports nothing. Any thread. */
void installDemoReel (const juce::File& library, const juce::String& name);
