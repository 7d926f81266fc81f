#pragma once

#include "engine/TypedNotes.h"
#include "look/ToolWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

class BrevoxaAudioProcessor;

/** The floating window of a hosted plug-in's editor (its own, or the
    framework's generic one). It is found again by its component ID, made
    from the address of what it edits, so that asking twice brings the first
    window forward. Keys it does not use go to the main window's editor; while
    the musical typing window is open its keys play the instruments, as every
    computer keyboard does, through TypedNotes: a note ends when its keys are
    up, when the window stops being the active one (X11 tells only our own
    windows' keys) and when the window goes. Its top edge stays at 35 or
    below. Message thread. */
class PluginEditorWindow : public ToolWindow
{
public:
    PluginEditorWindow (const juce::String& title, BrevoxaAudioProcessor& engine,
                        TypedNotes::KeyStateQuery isKeyDown = juce::KeyPress::isKeyCurrentlyDown);
    ~PluginEditorWindow() override;

    static constexpr int topLimit = 35;

    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void activeWindowStatusChanged() override;
    void moved() override;
    void resized() override;

    const TypedNotes& getTypedNotes() const noexcept { return typedNotes; }
    TypedNotes& getTypedNotes() noexcept { return typedNotes; }

    /** "INS_WIN_" + the lower-case hexadecimal address of `edited`. */
    static juce::String windowId (const void* edited);
    /** The first top-level window with this component ID, in desktop order. */
    static juce::Component* findWindow (const juce::String& id);
    /** Brings the window with this ID forward; false when there is none. */
    static bool bringWindowToFront (const juce::String& id);
    /** Hides and deletes every top-level window with this ID, last first. */
    static void closeWindows (const juce::String& id);

    /** Offers a key to the engine's active editor (the main window's). */
    static std::function<bool (const juce::KeyPress&)> keyForwarder (BrevoxaAudioProcessor& engine);

    /** Makes the window for `editor` (owned from now on), sized to it within
        the main display's work area (placePluginEditorWindow), placed over
        the main window (placeOverMainWindow) and shown; null, doing nothing, when the editor or the
       processor is null. */
    static PluginEditorWindow* open (BrevoxaAudioProcessor& engine,
                                     juce::AudioProcessorEditor* editor,
                                     juce::AudioProcessor* processor,
                                     std::function<bool (const juce::KeyPress&)> forwarder);

    /** The window of a hosted plug-in, found by `id`, else opened on the
        plug-in's own editor (the generic one when it has none) and given the
        ID. Nothing for a null processor. */
    static PluginEditorWindow* openEditor (BrevoxaAudioProcessor& engine,
                                           juce::AudioProcessor* processor, const juce::String& id);

private:
    void clampTop();

    BrevoxaAudioProcessor& engine;
    TypedNotes typedNotes;
    bool clampingTop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};

/** The main window's operation of that name: PluginEditorWindow::open. */
PluginEditorWindow* openPluginEditorWindow (BrevoxaAudioProcessor& engine,
                                            juce::AudioProcessorEditor* editor,
                                            juce::AudioProcessor* processor,
                                            std::function<bool (const juce::KeyPress&)> forwarder);
