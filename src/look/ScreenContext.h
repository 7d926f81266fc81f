#pragma once

#include "LearnState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrevoxaAudioProcessor;

/** What the screens below the editor (the console and its strips, the
    settings panel and its pages) need of it. The editor implements it and
    hands it to what it makes, so that no screen searches the component tree
    for the editor or includes it. Message thread throughout. */
class ScreenContext : public LearnState
{
public:
    /** The engine whose machine the editor shows. */
    virtual BrevoxaAudioProcessor& getEngine() noexcept = 0;

    /** The look the editor wears (the flat one under the modern UI). */
    virtual juce::LookAndFeel& getCurrentLook() noexcept = 0;
    virtual bool isModernUI() const noexcept = 0;

    /** The masking tape over the console's scribble strips; the toggle
        stores the choice in the reel. */
    virtual bool isMaskingTapeShown() const noexcept = 0;
    virtual void toggleMaskingTape() = 0;

    /** Rebuilds the console's strips from the engine. */
    virtual void refreshConsole() = 0;

    /** The keyboard actions the editor binds, in the order of the shortcuts
        page, and the text of an action's key ("None" when unbound). */
    virtual const juce::StringArray& getShortcutActions() const = 0;
    virtual juce::String getShortcutKeyText (const juce::String& action) const = 0;
    /** The next key press that reaches the editor becomes `action`'s key;
        then `onCaptured` runs. A second call replaces both. */
    virtual void beginShortcutCapture (const juce::String& action,
                                       std::function<void()> onCaptured) = 0;
    /** Drops a pending capture and its callback. */
    virtual void cancelShortcutCapture() = 0;
    /** The default keys, written to the shortcuts file. */
    virtual void resetDefaultShortcuts() = 0;

    /** Opens the audio device window, or brings the one open forward: one at
        a time. `onClose` (may be empty) runs when it closes. */
    virtual void openAudioSettings (std::function<void()> onClose) = 0;
};
