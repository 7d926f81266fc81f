#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The preset menu of the built-in instrument panels: save the panel's
    settings under a name, delete the current preset, go back to the factory
    defaults, or load one of the instrument's preset files.

    A preset is `<appData>/Presets/<category>/<name>.xml` holding one element
    whose attributes are the panel's keys, written through the settings
    writer. The typed name becomes a file name, so names that could leave the
    folder or hide the file are refused with a notice saying why; the same
    check guards the delete, since a reel's preset name is outside input.
    Failed writes and unreadable files change nothing and say so in a notice
    that names the file and the reason. Message thread throughout. */
namespace BuiltInPresets
{
/** A new element holding the panel's current settings; none when it has none. */
using MakePresetElement = std::function<std::unique_ptr<juce::XmlElement>()>;
/** Sets the panel and its instrument from an element, key by key, each
    missing key taking the panel's default; the tag is not looked at. */
using ApplyPresetElement = std::function<void (const juce::XmlElement&)>;

/** The menu's item ids. */
enum MenuId
{
    saveId = 1,
    deleteId = 2,
    defaultId = 10,
    firstPresetId = 100 // + the name's index in the sorted list
};

static constexpr const char* defaultName = "Default";
static constexpr const char* proposalForDefault = "My Preset";
static constexpr int maxNameBytes = 200;
static constexpr const char* saveTitle = "Save Preset";
static constexpr const char* loadTitle = "Load Preset";
static constexpr const char* deleteTitle = "Delete Preset";

/** The preset names of a category folder: its own "*.xml" files (not those of
    subfolders), each named by its file name less the extension, sorted
    ignoring case. */
juce::StringArray listNames (const juce::File& folder);

/** The menu for `names` (as listNames gives them) with `current` the
    current preset name. */
juce::PopupMenu buildMenu (const juce::StringArray& names, const juce::String& current);

/** Why `name` (already trimmed) cannot be a preset's file name, or empty when
    it can: path separators, control characters, "." and "..", a leading dot
    (a hidden file) and more than maxNameBytes bytes of UTF-8 are refused. */
juce::String nameRefusal (const juce::String& name);

/** What the save dialog proposes: the current name, or "My Preset" for "Default". */
juce::String proposedName (const juce::String& current);

/** What the menu and the save dialog act on. The button is the panel's and
    may go at any time; the name belongs to the panel (or to the slot the
    panel keeps alive), so it is touched only while the button exists. */
struct Target
{
    juce::Component::SafePointer<juce::Button> presetButton;
    juce::String* currentName = nullptr;
    juce::File folder;

    /** Sets the current name and the button's text; false when the button went. */
    bool rename (const juce::String& name) const;
};

/** The menu's result handler: the names as listed when the menu opened. */
class PresetMenuCallback
{
public:
    PresetMenuCallback (Target target, juce::StringArray names, MakePresetElement make,
                        ApplyPresetElement apply);

    void operator() (int result) const;

private:
    Target target;
    juce::StringArray names;
    MakePresetElement make;
    ApplyPresetElement apply;
};

/** The save dialog's result handler: 1 saves the trimmed text of the field
    "name"; the dialog is deleted in every case. */
class SavePresetDialogCallback
{
public:
    SavePresetDialogCallback (juce::AlertWindow& dialog, Target target, MakePresetElement make);

    void operator() (int result) const;

private:
    juce::Component::SafePointer<juce::AlertWindow> dialog;
    Target target;
    MakePresetElement make;
};

/** Writes `element` as `<name>.xml` in the folder (a refused name writes
    nothing) and renames the target only when that succeeded; otherwise a
    notice says why. Returns whether it saved. */
bool save (const Target& target, const juce::String& typedName, const juce::XmlElement& element);

/** Opens the save dialog, modal, with the proposal in its "name" field;
    returns it (it deletes itself when answered). */
juce::AlertWindow* showSaveDialog (const Target& target, MakePresetElement make);

/** "Delete Current Preset": a user's file goes only after a question, since
    nothing brings it back. A current name whose file is there asks "Delete
    Preset" first ("Delete", or "Cancel" on Return and Escape) and returns the
    question, which deletes itself when answered; "Delete" removes the file
    and sets the name to "Default", anything else keeps both. A name without
    a file of its own in the folder (gone, or a reel's name that is no plain
    file name) loses nothing: it becomes "Default" at once and null is
    returned. */
juce::AlertWindow* deleteCurrent (const Target& target);
} // namespace BuiltInPresets

/** Opens the preset menu at the panel's preset button for the category
    folder `category` (FactoryPresets' constants) under `appData`; the rest
    happens in the menu's callback. Message thread. */
void showBuiltInPresetMenu (juce::Button& presetButton, juce::String& currentPresetName,
                            const juce::File& appData, const char* category,
                            BuiltInPresets::MakePresetElement makePresetElement,
                            BuiltInPresets::ApplyPresetElement applyPresetElement);

/** Makes `button` a panel's preset button: `currentPresetName` (the slot's)
    in LCD green on `lcdLook`, opening the preset menu of `category` when
    clicked, and adds it to `panel`, visible. The name and the functions are
    the panel's, which owns the button. Message thread. */
void setUpPresetButton (juce::Component& panel, juce::TextButton& button,
                        juce::LookAndFeel& lcdLook, juce::String& currentPresetName,
                        const juce::File& appData, const char* category,
                        BuiltInPresets::MakePresetElement makePresetElement,
                        BuiltInPresets::ApplyPresetElement applyPresetElement);
