/*
 * Runs the preset menu from the click on a panel's button to the changed file, name and settings.
 * showBuiltInPresetMenu() lists the category's folder and opens the menu; PresetMenuCallback then
 * saves, deletes, resets or loads according to the item's id. Menu and dialogs answer later, when
 * the panel may have closed, so a Target travels with them and its button is tested before the
 * name or the panel's functions are used. The current name changes last, once a load or save has
 * succeeded.
 */
#include "BuiltInPresets.h"

#include "devices/FactoryPresets.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "reels/SettingsWriter.h"
#include "reels/XmlReadGate.h"

namespace BuiltInPresets
{
namespace
{
// Only builds the path. getChildFile() follows ".." and separators, so a name from outside has to
// pass nameRefusal() before the file is written or deleted.
juce::File presetFileIn (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + ".xml");
}

void tell (const char* title, const juce::String& message)
{
    Question::tell (title, message, juce::MessageBoxIconType::WarningIcon);
}
} // namespace

juce::StringArray listNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
        names.add (file.getFileNameWithoutExtension());

    // The sorted position becomes the menu id, so the menu and its callback have to work from the
    // same list.
    names.sort (true);
    return names;
}

// "Delete Current Preset" is offered only when the current name is not "Default", which stands for
// the factory settings.
juce::PopupMenu buildMenu (const juce::StringArray& names, const juce::String& current)
{
    juce::PopupMenu menu;
    menu.addItem (saveId, "Save Preset...");

    if (current != defaultName)
        menu.addItem (deleteId, "Delete Current Preset");

    menu.addSeparator();
    menu.addItem (defaultId, defaultName);

    // With the names "Bass" and "Lead" the ids are 100 and 101; the callback takes 100 off again
    // to find the name. The current preset is ticked.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (firstPresetId + i, names[i], true, names[i] == current);

    return menu;
}

// The first rule that a name breaks gives the reason, so the order of the tests decides which
// message the user reads.
juce::String nameRefusal (const juce::String& name)
{
    if (name.isEmpty())
        return "The name is empty.";

    // Tested before the leading dot, which would otherwise catch these two names and give the
    // wrong reason.
    if (name == "." || name == "..")
        return "\"" + name + "\" names a folder, not a file.";

    if (name.startsWithChar ('.'))
        return "A name starting with a dot would make a hidden file.";

    if (name.containsAnyOf ("/\\"))
        return "A name cannot hold / or \\, which separate folders.";

    // Goes through the name character by character; a space (0x20) is the lowest code allowed, and
    // 0x7f is the delete character.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return "A name cannot hold control characters.";

    // Counted in bytes, not characters: 101 letters "é" take 202 bytes and are refused. With
    // ".xml" the longest file name has 204 bytes, below the 255 that common file systems allow.
    if (name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        return "The name is longer than " + juce::String (maxNameBytes) + " bytes.";

    return {};
}

juce::String proposedName (const juce::String& current)
{
    return current == defaultName ? juce::String (proposalForDefault) : current;
}

bool Target::rename (const juce::String& name) const
{
    // The button is tested first because it tells whether the panel still exists; once it has
    // gone, the name pointer may point at nothing.
    if (presetButton == nullptr || currentName == nullptr)
        return false;

    *currentName = name;
    presetButton->setButtonText (name);
    return true;
}

//==============================================================================
PresetMenuCallback::PresetMenuCallback (Target t, juce::StringArray n, MakePresetElement m,
                                        ApplyPresetElement a)
    : target (std::move (t)), names (std::move (n)), make (std::move (m)), apply (std::move (a))
{
}

void PresetMenuCallback::operator() (int result) const
{
    // A menu closed without a choice answers 0. That and the unused ids from 3 to 9 and 11 to 99
    // end here.
    if (result != saveId && result != deleteId && result != defaultId && result < firstPresetId)
        return;

    // The panel may close while its menu is open. This has to come before `make` and `apply` are
    // used, since they can refer to the panel.
    if (target.presetButton == nullptr)
        return;

    if (result == saveId)
    {
        showSaveDialog (target, make);
        return;
    }

    if (result == deleteId)
    {
        deleteCurrent (target);
        return;
    }

    if (result == defaultId)
    {
        // An element without attributes: each key is missing, so each setting takes the panel's
        // default, and no file is needed for "Default".
        if (apply != nullptr)
            apply (juce::XmlElement (FactoryPresets::presetTag));

        target.rename (defaultName);
        return;
    }

    // Id 102 is the third name, index 2, of the list the menu was built from.
    const auto index = result - firstPresetId;

    if (index >= names.size())
        return;

    const auto file = presetFileIn (target.folder, names[index]);

    // The list dates from the opening of the menu, so the file may have been removed since.
    if (! file.existsAsFile())
    {
        tell (loadTitle, "The preset \"" + names[index] + "\" cannot be loaded:\n"
                             + file.getFullPathName() + "\nThe file no longer exists.");
        return;
    }

    std::unique_ptr<juce::XmlElement> element;

    // Nothing has been applied yet, so a file that cannot be read leaves the settings and the
    // current name as they were.
    if (const auto read = XmlReadGate::read (file, XmlReadGate::preset, element); read.failed())
    {
        tell (loadTitle,
              "The preset \"" + names[index] + "\" cannot be loaded:\n" + read.getErrorMessage());
        return;
    }

    if (apply != nullptr)
        apply (*element);

    target.rename (names[index]);
}

//==============================================================================
bool save (const Target& target, const juce::String& typedName, const juce::XmlElement& element)
{
    // Trimmed before the check, so that the name tested is exactly the one that becomes the file
    // name and the button's text.
    const auto name = typedName.trim();

    if (const auto refusal = nameRefusal (name); refusal.isNotEmpty())
    {
        tell (saveTitle, "The preset cannot be saved as \"" + name + "\":\n" + refusal);
        return false;
    }

    const auto file = presetFileIn (target.folder, name);

    if (const auto written = SettingsWriter::write (file, element); written.failed())
    {
        tell (saveTitle,
              "The preset \"" + name + "\" was not saved:\n" + written.getErrorMessage());
        return false;
    }

    // Its result is not looked at: when the panel has gone by now the file is still written, and
    // the save counts as done.
    target.rename (name);
    return true;
}

SavePresetDialogCallback::SavePresetDialogCallback (juce::AlertWindow& d, Target t,
                                                    MakePresetElement m)
    : dialog (&d), target (std::move (t)), make (std::move (m))
{
}

void SavePresetDialogCallback::operator() (int result) const
{
    // The modal manager also answers (0) for a dialog deleted under it.
    auto* shown = dialog.getComponent();

    // With the dialog its text has gone too, so there is nothing to save or delete.
    if (shown == nullptr)
        return;

    // Hidden before saving, because save() may open a notice, which would otherwise appear beside
    // the answered dialog.
    shown->setVisible (false);

    const auto typed = shown->getTextEditorContents ("name").trim();

    // Cancel answers 0. An empty name ends the dialog without a notice, and a panel that makes no
    // element saves nothing.
    if (result == 1 && target.presetButton != nullptr && typed.isNotEmpty() && make != nullptr)
        if (const auto element = make())
            save (target, typed, *element);

    // Asks the safe pointer again instead of using `shown`: if the dialog went during the save,
    // this deletes null, which does nothing.
    delete dialog.getComponent();
}

// Reads the current name without a test, so the target's panel has to exist at the call; the
// menu's callback makes sure of that first.
juce::AlertWindow* showSaveDialog (const Target& target, MakePresetElement make)
{
    static constexpr const char* message = "Enter a name for this preset:";
    auto* dialog = new SafeAlertWindow (saveTitle, message, juce::MessageBoxIconType::NoIcon);
    dialog->getProperties().set ("bodyText", message);
    dialog->addTextEditor ("name", proposedName (*target.currentName));
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ModalQueue::show (*dialog,
                      juce::ModalCallbackFunction::create (
                          SavePresetDialogCallback (*dialog, target, std::move (make))),
                      true);
    return dialog;
}
juce::AlertWindow* deleteCurrent (const Target& target)
{
    // A reel's preset name is outside input: only a plain name's own file goes.
    const auto name = *target.currentName;
    const auto file = presetFileIn (target.folder, name);

    // The name is tested first, so for one like "../Other" the disk is not even asked. In both
    // cases no file is touched.
    if (nameRefusal (name).isNotEmpty() || ! file.existsAsFile())
    {
        target.rename (defaultName);
        return nullptr;
    }

    const auto message = "Delete the preset \"" + name + "\"?\nIts file is removed:\n"
                         + file.getFullPathName() + "\nThis cannot be undone.";
    auto* question =
        new SafeAlertWindow (deleteTitle, message, juce::MessageBoxIconType::WarningIcon);
    question->getProperties().set ("bodyText", message);
    // Nothing can undo this: Return answers Cancel, only a click deletes.
    question->addButton ("Delete", 1);
    question->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::returnKey),
                         juce::KeyPress (juce::KeyPress::escapeKey));
    // The answer works on copies of the name and the file, so it removes the file the question
    // named even if another preset has become current meanwhile.
    ModalQueue::show (*question,
                      juce::ModalCallbackFunction::create (
                          [target, name, file] (int answer)
                          {
                              // A closed panel takes its question's answer with it.
                              if (answer != 1 || target.presetButton == nullptr)
                                  return;

                              file.deleteFile();

                              // Only a name that is still the deleted one falls back to "Default";
                              // a preset chosen while the question was open keeps its name.
                              if (*target.currentName == name)
                                  target.rename (defaultName);
                          }),
                      true);
    return question;
}
} // namespace BuiltInPresets

void showBuiltInPresetMenu (juce::Button& presetButton, juce::String& currentPresetName,
                            const juce::File& appData, const char* category,
                            BuiltInPresets::MakePresetElement makePresetElement,
                            BuiltInPresets::ApplyPresetElement applyPresetElement)
{
    const auto folder = FactoryPresets::categoryFolder (appData, category);
    // Made on opening the menu, so that the listing and a later save find the folder; one that
    // exists already is left as it is.
    folder.createDirectory();

    const auto names = BuiltInPresets::listNames (folder);
    const BuiltInPresets::Target target{ &presetButton, &currentPresetName, folder };

    // Returns at once, and the choice arrives in the callback. It gets the same `names` as the
    // menu, which keeps ids and names in step even when files change in between.
    BuiltInPresets::buildMenu (names, currentPresetName)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetButton),
                        BuiltInPresets::PresetMenuCallback (target, names,
                                                            std::move (makePresetElement),
                                                            std::move (applyPresetElement)));
}

// Keeps references to the button and the name and a pointer to the look, so these have to outlive
// the button's use. `category` is kept as a pointer too and needs a lasting string, such as a
// constant.
void setUpPresetButton (juce::Component& panel, juce::TextButton& button,
                        juce::LookAndFeel& lcdLook, juce::String& currentPresetName,
                        const juce::File& appData, const char* category,
                        BuiltInPresets::MakePresetElement makePresetElement,
                        BuiltInPresets::ApplyPresetElement applyPresetElement)
{
    button.setButtonText (currentPresetName);
    button.setLookAndFeel (&lcdLook);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff5aff5a));
    // The click reads the name as it is then, not as it was at set-up. `make` and `apply` are
    // copied for each menu, so the button can be clicked again.
    button.onClick = [&button, &currentPresetName, appData, category,
                      make = std::move (makePresetElement), apply = std::move (applyPresetElement)]
    { showBuiltInPresetMenu (button, currentPresetName, appData, category, make, apply); };
    panel.addAndMakeVisible (button);
}
