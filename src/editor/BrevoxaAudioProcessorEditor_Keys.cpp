/*
 * Routes key presses, shortcut bindings and dropped files from the editor to the engine. A key
 * press is offered in turn to a waiting shortcut capture, the musical typing keyboard, the
 * bindings in the shortcut table and the fixed menu keys, and the first taker ends the search. A
 * binding yields an action name, which runShortcut turns into an engine call, a parameter change
 * or a menu command. Wind keys in momentary mode span two callbacks: the press sets a held flag,
 * and a later key state change sees the key up and stops the tape. Tool windows pass their unused
 * keys into the same two entry points.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "MusicalTypingWindow.h"
#include "engine/BrevoxaAudioProcessor.h"

namespace
{
const char* const shortcutsNotSavedTitle = "Shortcuts Not Saved";

void toggleParameter (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
}

/** The File menu's fixed keys: their commands run while no binding takes the
    key; the save keys, like their items, only while a reel is loaded. */
int fixedMenuCommand (const juce::KeyPress& key, bool reelLoaded)
{
    // commandModifier is Cmd on macOS and Ctrl elsewhere.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    if (key == juce::KeyPress ('o', ctrl, 0))
        return 6;
    // KeyPress equality compares the modifiers exactly, so Ctrl+S does not match while Shift is
    // also down and the order of these tests is free. The text character 0 matches any character.
    if (reelLoaded && key == juce::KeyPress ('s', ctrl, 0))
        return 4;
    if (reelLoaded && key == juce::KeyPress ('s', ctrl | shift, 0))
        return 5;

    // Zero means no command; keyPressed relies on it being false in its condition.
    return 0;
}
} // namespace

juce::KeyPress BrevoxaAudioProcessorEditor::getKeyBinding (const juce::String& action) const
{
    return shortcuts.get (action);
}

void BrevoxaAudioProcessorEditor::resetDefaultShortcuts()
{
    // The defaults replace the whole table in memory and are written out at once, so the next load
    // gives the same bindings.
    shortcuts.setDefaults();
    saveShortcuts();
}

void BrevoxaAudioProcessorEditor::loadShortcuts()
{
    const auto file = engine.getFolders().appData.getChildFile (ShortcutTable::fileName);
    tellIfFailed (shortcutsNotSavedTitle, shortcuts.load (file));
}

void BrevoxaAudioProcessorEditor::saveShortcuts()
{
    const auto file = engine.getFolders().appData.getChildFile (ShortcutTable::fileName);
    tellIfFailed (shortcutsNotSavedTitle, shortcuts.save (file));
}

void BrevoxaAudioProcessorEditor::beginShortcutCapture (const juce::String& action,
                                                        std::function<void()> onCaptured)
{
    // Nothing is bound yet: the next key to reach keyPressed completes the capture. Beginning
    // again before that replaces both the action and its callback, and the earlier callback is
    // dropped without being called.
    pendingCaptureAction = action;
    captureCallback = std::move (onCaptured);
}

void BrevoxaAudioProcessorEditor::cancelShortcutCapture()
{
    // The waiting callback is dropped, not called. An empty action name is what tells keyPressed
    // that no capture is pending.
    pendingCaptureAction = {};
    captureCallback = nullptr;
}

bool BrevoxaAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Capture comes before everything else, so a key that already plays a note or runs a shortcut
    // can still be bound. The pending name is cleared before the callback runs; clearing it
    // afterwards would wipe out a capture the callback had just begun.
    if (pendingCaptureAction.isNotEmpty())
    {
        shortcuts.set (pendingCaptureAction, key);
        saveShortcuts();
        pendingCaptureAction = {};

        // The callback may start another capture: it runs from a local copy.
        const auto callback = std::move (captureCallback);
        // A moved-from std::function has no guaranteed state, so it is emptied explicitly, and
        // before the call for the same reason as the pending name.
        captureCallback = nullptr;

        if (callback != nullptr)
            callback();

        return true;
    }

    auto& typing = engine.getMusicalTyping();
    const auto mods = key.getModifiers();

    // With Ctrl or Alt down the typing keyboard is skipped, so such combinations stay free for
    // shortcuts. Shift does not skip it.
    if (typing.globalQwerty.load() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        // A step of zero means the key is not an octave key. Octave and velocity keys are tried
        // before notes, so they win over a note on the same key.
        if (const auto step = MusicalTyping::octaveStepForKey (key.getKeyCode()))
        {
            typing.stepOctave (step);
            return true;
        }

        if (const auto step = MusicalTyping::velocityStepForKey (key.getKeyCode()); step != 0.0f)
        {
            typing.stepVelocity (step);
            return true;
        }

        // A key the note keyboard does not take falls through to the bindings below.
        if (typedNotes.keyPressed (key.getKeyCode()))
            return true;
    }

    // The bindings are searched before the fixed menu keys, so a user who binds Ctrl+O gets that
    // action instead of the menu command.
    const auto action = shortcuts.findAction (key);

    if (action.isNotEmpty())
    {
        runShortcut (action);
        return true;
    }

    // A reel with an empty name or the name "Untitled" counts as not loaded. Ctrl+S then matches
    // no fixed command and the key is reported as unused, while Ctrl+O still works.
    const auto reelName = engine.getCurrentReelName();

    if (const auto command =
            fixedMenuCommand (key, reelName.isNotEmpty() && reelName != "Untitled"))
    {
        performMenuAction (command, -1);
        return true;
    }

    return false;
}

void BrevoxaAudioProcessorEditor::runShortcut (const juce::String& action)
{
    // Actions are matched by exact text, so these names must agree with those in the shortcut
    // table; an unknown name does nothing. Play / Stop starts only from the stopped state: while
    // the tape winds or is moved by hand, it stops it.
    if (action == "Play / Stop")
        engine.setTransportState (engine.getTransportState() == BrevoxaAudioProcessor::stopped
                                      ? BrevoxaAudioProcessor::playing
                                      : BrevoxaAudioProcessor::stopped);
    else if (action == "Record Arm")
        engine.recordButtonPressed();
    else if (action == "Rewind")
        windFromKey (BrevoxaAudioProcessor::rewinding);
    else if (action == "Fast Forward")
        windFromKey (BrevoxaAudioProcessor::fastForwarding);
    else if (action == "RTZ")
        engine.returnToZero();
    else if (action == "Direct Monitor")
        toggleParameter (parameter ("DIRECT_MON"));
    else if (action == "Enable Click")
    {
        // A missing click track means the click is off, so the action turns it on. Unusable
        // project values fall back one by one: a tempo of 0 with 3 beats and a unit of 0 gives 120
        // and 3/4.
        const auto tempo = engine.getProjectTempo();
        const auto beats = engine.getBeatsPerBar();
        const auto unit = engine.getBeatUnit();
        engine.setClickEnabled (engine.getClickTrack() == nullptr, tempo > 0.0 ? tempo : 120.0,
                                beats < 1 ? 4 : beats, unit < 1 ? 4 : unit,
                                engine.getStoredClickSubdivision());
    }
    else if (action == "Show Waveforms")
        toggleParameter (parameter ("SHOW_WAVE"));
    else if (action == "Page Tracks")
        pageTracksButton.triggerClick();
    else if (action == "Musical Keyboard")
        performMenuAction (61, -1);
    else if (action == "Toggle Full Screen")
    {
        if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
            window->setFullScreen (! window->isFullScreen());
    }
    else if (action == "Save Reel")
        performMenuAction (4, -1);
    else if (action == "Save State 2")
        performMenuAction (12, -1);
    else if (action == "Save State 3")
        performMenuAction (13, -1);
    else if (action == "Load Auto-Save (Slot 1)")
        performMenuAction (15, -1);
    else if (action == "Load State 2")
        performMenuAction (16, -1);
    else if (action == "Load State 3")
        performMenuAction (17, -1);
}

void BrevoxaAudioProcessorEditor::windFromKey (int state)
{
    // In momentary mode the tape winds only while the key is down, and the held flag makes
    // keyStateChanged stop it. Otherwise the key latches: the same key again stops, and the other
    // wind key changes direction directly.
    if (switchOn ("MOMENTARY_TRANSPORT"))
    {
        engine.setTransportState (state);
        (state == BrevoxaAudioProcessor::rewinding ? rewindKeyHeld : fastForwardKeyHeld) = true;
        return;
    }

    engine.setTransportState (engine.getTransportState() == state ? BrevoxaAudioProcessor::stopped
                                                                  : state);
}

bool BrevoxaAudioProcessorEditor::keyStateChanged (bool)
{
    // The sweep comes before the early return because typed notes need it whatever the transport
    // mode.
    typedNotes.sweep();

    if (! switchOn ("MOMENTARY_TRANSPORT"))
        return false;

    // The callback does not say which key changed, so each held wind key is checked. Only the key
    // code of the binding is tested, so letting go of a modifier alone does not stop the wind.
    const auto release = [this] (bool& held, const char* action, int state)
    {
        if (! held || ! shortcuts.contains (action))
            return;

        if (! typedNotes.isKeyDown (shortcuts.get (action).getKeyCode()))
        {
            held = false;

            // A transport stopped by something else meanwhile stays as it is.
            if (engine.getTransportState() == state)
                engine.setTransportState (BrevoxaAudioProcessor::stopped);
        }
    };

    release (rewindKeyHeld, "Rewind", BrevoxaAudioProcessor::rewinding);
    release (fastForwardKeyHeld, "Fast Forward", BrevoxaAudioProcessor::fastForwarding);
    return false;
}

void BrevoxaAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType)
{
    // The argument true counts focus in child components too, so moving between controls keeps
    // notes sounding. Once focus has left the editor, key releases may not arrive here, and held
    // notes would hang.
    if (! hasKeyboardFocus (true))
        typedNotes.releaseAll();
}

bool BrevoxaAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // One audio file among the paths is enough to accept the drag. Extensions are lower-cased
    // first, so "Take.WAV" counts as ".wav".
    for (const auto& path : paths)
    {
        const auto extension =
            juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();

        if (extension == ".wav" || extension == ".aif" || extension == ".aiff"
            || extension == ".flac" || extension == ".ogg" || extension == ".mp3")
            return true;
    }

    return false;
}

void BrevoxaAudioProcessorEditor::filesDropped (const juce::StringArray& paths, int, int)
{
    if (paths.isEmpty())
        return;

    if (engine.isReadOnlyReel())
    {
        showReadOnlyImportNotice();
        return;
    }

    // Every dropped path goes on, audio or not; the import decides per file
    // and names the ones it could not print.
    auto sorted = paths;
    // The argument is JUCE's ignoreCase flag, so the order is case-sensitive: "B.wav" comes before
    // "a.wav".
    sorted.sort (false);

    // When set, importOpener takes the place of the import panel and receives the same sorted
    // list.
    if (importOpener != nullptr)
        importOpener (sorted);
    else
        openImportPanel (sorted);
}

void BrevoxaAudioProcessorEditor::openMusicalTypingWindow()
{
    // At most one typing window is kept: a second request raises the open one.
    if (auto* open = musicalTypingWindow.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto* window = new MusicalTypingWindow (engine);
    forwardUnusedKeys (*window);
    musicalTypingWindow = window;
}

void BrevoxaAudioProcessorEditor::forwardUnusedKeys (ToolWindow& window)
{
    // The window may outlive the editor.
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    // Both forwarders are needed: the first runs shortcuts while the tool window has focus, the
    // second lets a held wind key be noticed when released there. With the editor gone they report
    // the key as unused.
    window.keyPressForwarder = [self] (const juce::KeyPress& key)
    { return self != nullptr && self->keyPressed (key); };
    window.keyStateForwarder = [self] (bool isKeyDown)
    { return self != nullptr && self->keyStateChanged (isKeyDown); };
}
