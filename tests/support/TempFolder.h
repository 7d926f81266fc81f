#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder under the system's temporary folder, deleted with its
    contents when the object goes. */
class TempFolder
{
public:
    TempFolder()
        // A unique name: CTest runs many test processes at once, and a
        // check-then-create name could be handed to two of them.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("tamberlo-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& child) const { return folder.getChildFile (child); }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

private:
    juce::File folder;
};
