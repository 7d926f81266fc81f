/*
 * Loads, clears and reports pad samples, and also applies presets and opens the two extra windows.
 * Menu choices and dropped files both end in loadPadSample, which has the machine read the file
 * and then raises the pad's length through its knob. During a drag, hoverPad holds the target from
 * the last move until the drop uses it. The menu and the file chooser answer later, so their
 * callbacks check that the panel still exists.
 */
#include "BuiltInRhythmEditor.h"

#include "DrumPadsWindow.h"
#include "RhythmBreakoutWindow.h"
#include "RhythmLooks.h"
#include "RhythmPresetElement.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"

namespace
{
bool isPadSampleFile (const juce::String& path)
{
    // Only the ending is tested, ignoring case: "KICK.WAV" passes, "kick.aif" does not. The
    // endings match the file chooser's filter.
    return path.endsWithIgnoreCase (".wav") || path.endsWithIgnoreCase (".aiff");
}
} // namespace

//==============================================================================
juce::PopupMenu BuiltInRhythmEditor::buildSampleMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (loadSampleItem, "Load Custom Sample...");
    menu.addItem (clearSampleItem, "Clear (Revert to Analog Synth)");
    return menu;
}

void BuiltInRhythmEditor::showSampleMenu (int pad)
{
    auto* button = sampleButtons[pad];
    buildSampleMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (button),
        [safe = juce::Component::SafePointer<BuiltInRhythmEditor> (this), pad] (int result)
        {
            if (safe != nullptr)
                safe->handleSampleMenu (pad, result);
        });
}

// A menu dismissed without a choice gives 0, which matches neither item and changes nothing.
void BuiltInRhythmEditor::handleSampleMenu (int pad, int result)
{
    auto* machine = getMachine();

    if (machine == nullptr)
        return;

    if (result == loadSampleItem)
    {
        chooseSampleFile (pad);
    }
    else if (result == clearSampleItem)
    {
        machine->clearPadSample (pad);
        edited();
    }
}

void BuiltInRhythmEditor::chooseSampleFile (int pad)
{
    // Kept in a member because launchAsync returns at once and the chooser must live until its
    // callback has run.
    chooser =
        std::make_unique<juce::FileChooser> ("Load Drum Sample", juce::File(), "*.wav;*.aiff");
    chooser->launchAsync (juce::FileBrowserComponent::openMode
                              | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<BuiltInRhythmEditor> (this),
                           pad] (const juce::FileChooser& fc)
                          {
                              const auto file = fc.getResult();

                              // A cancelled chooser returns an empty File, which leaves the pad as
                              // it was.
                              if (safe != nullptr && file != juce::File() && ! file.isDirectory())
                                  safe->loadPadSample (pad, file);
                          });
}

bool BuiltInRhythmEditor::loadPadSample (int pad, const juce::File& file)
{
    auto* machine = getMachine();

    if (machine == nullptr)
        return false;

    // The machine reads the file here and hands the sample to the render
    // without a lock: the output keeps playing while a file is read.
    const auto loaded =
        machine->loadPadSample (pad, file.getFullPathName(), engine.getAudioFormatManager());
    edited();

    if (loaded.failed())
    {
        tellUnloaded ({ loaded.getErrorMessage() });
        return false;
    }

    // Sent synchronously so that sliderValueChanged stores 1.0 in the pad's length before this
    // returns. Setting the knob silently would leave the machine at the old length, and the next
    // poll would turn the knob back.
    lengthKnobs[(size_t) pad].setValue (1.0, juce::sendNotificationSync);
    return true;
}

// An empty list shows nothing, so a caller can pass its failures without checking; several reasons
// share one notice, one per line.
void BuiltInRhythmEditor::tellUnloaded (const juce::StringArray& reasons)
{
    if (! reasons.isEmpty())
        Question::tell (sampleNoticeTitle, reasons.joinIntoString ("\n"));
}

//==============================================================================
bool BuiltInRhythmEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return getMachine() != nullptr && files.size() == 1 && isPadSampleFile (files[0]);
}

void BuiltInRhythmEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragMove (files, x, y);
}

void BuiltInRhythmEditor::fileDragMove (const juce::StringArray&, int x, int y)
{
    // Stays -1 between buttons, so moving off a button also removes its highlight.
    auto over = -1;

    for (int pad = 0; pad < sampleButtons.size() && over < 0; ++pad)
        if (sampleButtons[pad]->getBounds().contains (x, y))
            over = pad;

    showHoverPad (over);
}

void BuiltInRhythmEditor::fileDragExit (const juce::StringArray&)
{
    showHoverPad (-1);
}

void BuiltInRhythmEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // The drop position is ignored: the pad lit by the last drag move is the target. It must be
    // read before showHoverPad (-1) resets it.
    if (hoverPad >= 0 && files.size() == 1)
        loadPadSample (hoverPad, juce::File (files[0]));

    showHoverPad (-1);
}

void BuiltInRhythmEditor::showHoverPad (int pad)
{
    // Drag moves arrive continually, so colours change only when the pad does. hoverPad must keep
    // the old pad until its button has its normal colour back.
    if (pad == hoverPad)
        return;

    // Out of range gives no button: -1 is no pad.
    if (auto* left = sampleButtons[hoverPad])
        left->setColour (juce::TextButton::textColourOffId, RhythmLooks::sampleText);

    if (auto* entered = sampleButtons[pad])
        entered->setColour (juce::TextButton::textColourOffId, RhythmLooks::hoverText);

    hoverPad = pad;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> BuiltInRhythmEditor::makePresetElement() const
{
    if (auto* machine = getMachine())
        return RhythmPresetElement::make (*machine);

    // Without a machine the caller still gets an element, though an empty one, and never null.
    return std::make_unique<juce::XmlElement> ("PRESET");
}

void BuiltInRhythmEditor::applyPresetElement (const juce::XmlElement& element)
{
    auto* machine = getMachine();

    if (machine == nullptr)
        return;

    // Failures are kept until the end, so the panel already shows the preset when the notice names
    // what could not be loaded.
    const auto failures =
        RhythmPresetElement::apply (element, *machine, engine.getAudioFormatManager());

    // Tempo sync from a preset leaves TEMPO's enabled state alone.
    knobsFollowMachine (true);
    const auto selected = machine->selectedPattern.load();

    // Every button is set here because the poll only ever switches CUSTOM on. No notification is
    // sent, as the machine already holds this selection.
    for (int i = 0; i < patternButtons.size(); ++i)
        patternButtons[i]->setToggleState (i == selected, juce::dontSendNotification);

    grid->followGrid();
    edited();
    tellUnloaded (failures);
}

//==============================================================================
void BuiltInRhythmEditor::openSequencer()
{
    // The pointer does not own the window and turns null once it is deleted. A visible window is
    // brought forward rather than opened twice; a hidden or deleted one is replaced by a new one.
    if (auto* open = sequencerWindow.getComponent(); open != nullptr && open->isVisible())
    {
        open->toFront (true);
        return;
    }

    sequencerWindow = new RhythmBreakoutWindow (engine, instrumentSlot);
}

void BuiltInRhythmEditor::openDrumPads()
{
    if (auto* open = drumPadsWindow.getComponent(); open != nullptr && open->isVisible())
    {
        open->toFront (true);
        return;
    }

    drumPadsWindow = new DrumPadsWindow (engine, instrumentSlot);
}
