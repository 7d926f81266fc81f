/*
 * Hosts a plug-in's editor in a desktop window and shares the keyboard between musical typing, the
 * window and the main editor. openEditor() first looks for a window with the wanted component ID;
 * only without one does it get an editor and hand it to open(), which sizes, constrains and shows
 * the new window. The ID is set after open() returns, so a caller of open() alone has to set one
 * itself if the window is to be found again. Typed notes get a key before the base class does, and
 * they are released when the window loses its active state or is destroyed.
 */
#include "PluginEditorWindow.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/WindowHelpers.h"

PluginEditorWindow::PluginEditorWindow (const juce::String& title, BrevoxaAudioProcessor& e,
                                        TypedNotes::KeyStateQuery isKeyDown)
    : ToolWindow (title, looksWindowGround), engine (e),
      typedNotes (e.getMusicalTyping(), std::move (isKeyDown))
{
    setTitleBarButtonsRequired (juce::DocumentWindow::allButtons, false);
}

PluginEditorWindow::~PluginEditorWindow()
{
    // The notes end before the editor goes: a closed window leaves none sounding.
    typedNotes.releaseAll();
    // Deletes the owned editor here, while this class's members still exist, and not later in a
    // base destructor.
    clearContentComponent();
}

bool PluginEditorWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    auto& typing = engine.getMusicalTyping();

    // Ctrl and Alt combinations skip the typing, so shortcuts still reach the base class. Shift
    // alone does not.
    if (typing.windowOpen.load() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        // The framework gives letters upper-case; the character tells the key too.
        const auto code =
            key.getTextCharacter() != 0 ? (int) key.getTextCharacter() : key.getKeyCode();

        // A step of 0 means that the key is no octave key; it is then tried as a velocity key and
        // last as a note.
        if (const auto step = MusicalTyping::octaveStepForKey (code); step != 0)
        {
            typing.stepOctave (step);
            return true;
        }

        if (const auto step = MusicalTyping::velocityStepForKey (code); step != 0.0f)
        {
            typing.stepVelocity (step);
            return true;
        }

        if (typedNotes.keyPressed (code))
            return true;
    }

    return ToolWindow::keyPressed (key);
}

bool PluginEditorWindow::keyStateChanged (bool isKeyDown)
{
    // JUCE tells only that some key went up or down, not which one, so the typed notes are swept
    // as a whole.
    typedNotes.sweep();
    return ToolWindow::keyStateChanged (isKeyDown);
}

void PluginEditorWindow::activeWindowStatusChanged()
{
    if (! isActiveWindow())
        typedNotes.releaseAll();

    ToolWindow::activeWindowStatusChanged();
}

void PluginEditorWindow::moved()
{
    ToolWindow::moved();
    clampTop();
}

void PluginEditorWindow::resized()
{
    ToolWindow::resized();
    clampTop();
}

void PluginEditorWindow::clampTop()
{
    // setBounds() below calls moved() again before it returns, and clampingTop ends that second
    // round at once. A top of 20 becomes 35 with the size kept, so the bottom edge also moves down
    // by 15. Off the desktop the position is left alone.
    if (clampingTop || getY() >= topLimit || ! isOnDesktop())
        return;

    const juce::ScopedValueSetter<bool> guard (clampingTop, true);
    setBounds (getX(), topLimit, getWidth(), getHeight());
}

juce::String PluginEditorWindow::windowId (const void* edited)
{
    // The address identifies the object only while it lives, so its windows have to be closed
    // before the address can be used again.
    return "INS_WIN_" + juce::String::toHexString ((juce::pointer_sized_int) edited);
}

juce::Component* PluginEditorWindow::findWindow (const juce::String& id)
{
    auto& desktop = juce::Desktop::getInstance();

    // Looks at every kind of component on the desktop, not just editor windows, which is why
    // openEditor() casts the result.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i);
            window != nullptr && window->getComponentID() == id)
            return window;

    return nullptr;
}

bool PluginEditorWindow::bringWindowToFront (const juce::String& id)
{
    auto* window = findWindow (id);

    if (window != nullptr)
        window->toFront (true);

    return window != nullptr;
}

void PluginEditorWindow::closeWindows (const juce::String& id)
{
    auto& desktop = juce::Desktop::getInstance();

    // Runs downwards because a deleted window leaves the desktop's list and moves the later ones
    // up; the indices still to come stay right.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i);
            window != nullptr && window->getComponentID() == id)
        {
            window->setVisible (false);
            delete window;
        }
}

std::function<bool (const juce::KeyPress&)>
PluginEditorWindow::keyForwarder (BrevoxaAudioProcessor& e)
{
    // The engine is held weakly, so a key pressed after it has gone counts as unused. The same
    // answer is given while the main editor is closed.
    return [engine = juce::WeakReference<BrevoxaAudioProcessor> (&e)] (const juce::KeyPress& key)
    {
        if (engine == nullptr)
            return false;

        auto* editor = engine->getActiveEditor();
        return editor != nullptr && editor->keyPressed (key);
    };
}

PluginEditorWindow* PluginEditorWindow::open (BrevoxaAudioProcessor& engine,
                                              juce::AudioProcessorEditor* editor,
                                              juce::AudioProcessor* processor,
                                              std::function<bool (const juce::KeyPress&)> forwarder)
{
    // Checked before anything is made: on this return the editor, if there is one, still belongs
    // to the caller.
    if (editor == nullptr || processor == nullptr)
        return nullptr;

    auto* window = new PluginEditorWindow (processor->getName(), engine);
    window->keyPressForwarder = std::move (forwarder);

    const auto placement = placePluginEditorWindow (findMainWorkArea(), editor->getWidth(),
                                                    editor->getHeight(), editor->isResizable());
    // The size has to be set first, because setContentOwned() with true fits the window to the
    // content as it is at that moment.
    editor->setSize (placement.width, placement.height);
    window->setContentOwned (editor, true);
    window->setResizable (placement.resizable, false);

    auto& limits = window->getToolConstrainer();
    limits.setSizeLimits (100, 100, placement.maxWidth, placement.maxHeight);
    // Amounts larger than the window make the constrainer keep all of it on screen, on all four
    // sides.
    limits.setMinimumOnscreenAmounts (0xffffff, 0xffffff, 0xffffff, 0xffffff);
    limits.window = window;
    limits.preferredWidth = window->getWidth();
    limits.preferredHeight = window->getHeight();
    window->setConstrainer (&limits);

    window->addToDesktop (window->getDesktopWindowStyleFlags());
    // The window is on the desktop by now, so clampTop() already applies to this first placement.
    window->setBounds (placeOverMainWindow (*window, window->getWidth(), window->getHeight()));
    window->setVisible (true);
    window->toFront (true);
    return window;
}

PluginEditorWindow* PluginEditorWindow::openEditor (BrevoxaAudioProcessor& engine,
                                                    juce::AudioProcessor* processor,
                                                    const juce::String& id)
{
    if (processor == nullptr)
        return nullptr;

    // A component with this ID but of another type fails the cast, and a new window is opened.
    if (auto* existing = dynamic_cast<PluginEditorWindow*> (findWindow (id)))
    {
        existing->toFront (true);
        return existing;
    }

    juce::AudioProcessorEditor* editor = nullptr;

    if (processor->hasEditor())
        editor = processor->createEditorIfNeeded();

    // Null both for a plug-in without an editor and for one whose editor could not be made.
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (*processor);

    auto* window = open (engine, editor, processor, keyForwarder (engine));

    if (window != nullptr)
        window->setComponentID (id);

    return window;
}

PluginEditorWindow* openPluginEditorWindow (BrevoxaAudioProcessor& engine,
                                            juce::AudioProcessorEditor* editor,
                                            juce::AudioProcessor* processor,
                                            std::function<bool (const juce::KeyPress&)> forwarder)
{
    return PluginEditorWindow::open (engine, editor, processor, std::move (forwarder));
}
