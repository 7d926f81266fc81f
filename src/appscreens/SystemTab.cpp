/*
 * Builds the system page and binds its controls to the engine's parameters. Each control is filled
 * and styled first and attached afterwards, and a parameter absent from the tree leaves its
 * control visible but unbound. Three of the toggles are also written to global_settings.xml on a
 * click, and two buttons lead to the library folder chooser and the loopback latency measurement.
 * Placement is kept apart from this: layoutRows computes rectangles from a fixed design,
 * rowComponents lists the controls in the same order, and resized pairs the two by index.
 */
#include "SystemTab.h"

#include "SettingsStyles.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"
#include "reels/ReelLibrary.h"
#include "reels/SettingsWriter.h"

#include <cmath>

namespace
{
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

// topMargin is both the first row's top and the point that stays put when layoutRows closes the
// rows up.
constexpr int columnWidth = 300, topMargin = 10;

/** The page's rows as designed: top and height, in rowComponents' order. */
struct Row
{
    int y, height;
};

// The 24 entries match rowComponents one for one, so a row added or moved here needs the same
// change there. The rows 20 high are the captions, each directly above its control.
constexpr Row designRows[] = { { 10, 20 },  { 30, 26 },  { 62, 20 },  { 82, 26 },  { 114, 26 },
                               { 144, 26 }, { 174, 26 }, { 204, 26 }, { 234, 26 }, { 264, 20 },
                               { 284, 26 }, { 316, 26 }, { 346, 20 }, { 366, 26 }, { 398, 20 },
                               { 418, 26 }, { 450, 26 }, { 480, 26 }, { 510, 26 }, { 540, 26 },
                               { 570, 26 }, { 600, 26 }, { 632, 26 }, { 672, 32 } };

// The bottom edge of the last row, 704; layoutRows repeats the same 672 and 32 in its scale, so
// the three places change together.
constexpr int designBottom = 672 + 32;

void styleChoice (juce::ComboBox& choice)
{
    choice.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff151515));
    choice.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    choice.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x80808080));
}
} // namespace

// An entry's index is also the index of its button in `toggles`. The order on the page is set
// separately in rowComponents, and an option not named there would get a button without bounds.
const std::array<SystemTab::Option, 12> SystemTab::options{ {
    { "SHOW_TIPS", "Show Tooltips (Help)" },
    { "DISABLE_SFX", "Disable Button Sounds" },
    { "LIGHT_GUI", "Low CPU Mode (Disable Animations)" },
    { "DIRECT_MON", "Mute Input Monitor (Direct Mon)" },
    { "SYNC_LOCK", "DAW Sync Lock (Zero Drift)" },
    { "DISABLE_NOISE", "Don't Print Tape Noise" },
    { "SOUND_ON_SOUND", "Sound On Sound (No Erase)" },
    { "PUNCH_IN", "Punch-In Mode (0ms Delay)" },
    { "SHOW_WAVE", "Show Tape Waveform (Visualizer)" },
    { "DISABLE_AUTO_DISARM", "Disable Auto-Disarm on Stop" },
    { "MOMENTARY_TRANSPORT", "Momentary Rewind/FFWD" },
    { "MIDI_CLOCK", "Send MIDI Clock Out" },
} };

SystemTab::SystemTab (BrevoxaAudioProcessor& e) : engine (e)
{
    auto& tree = engine.parameters;

    SettingsStyles::addCaption (*this, latencyCaption, "DRIVER ERROR (LATENCY OFFSET)");
    // These limits and the zero hold only while the slider is unbound; the attachment below takes
    // range and value from the parameter.
    SettingsStyles::styleValueBar (*this, latencySlider, -2000.0, 5000.0, 0.0, " smp");

    if (auto* offset = tree.getParameter ("REC_OFFSET"))
        latencyAttachment = std::make_unique<juce::SliderParameterAttachment> (
            *offset, latencySlider, tree.undoManager);

    SettingsStyles::addCaption (*this, autoSaveCaption, "AUTO-SAVE (SLOT 1) INTERVAL");
    // Items must be in the box before it is attached, because the attachment turns the parameter's
    // value into a position among them: a normalised 0.5 of five items selects the third, "10
    // Minutes". IDs start at 1 since 0 means no selection.
    autoSaveChoice.addItemList ({ "Off", "5 Minutes", "10 Minutes", "15 Minutes", "30 Minutes" },
                                1);
    styleChoice (autoSaveChoice);
    addAndMakeVisible (autoSaveChoice);

    // The attachment expects an existing parameter, so its presence is tested first here and for
    // the other controls.
    if (tree.getParameter ("AUTO_SAVE_INTERVAL") != nullptr)
        autoSaveAttachment =
            std::make_unique<ComboBoxAttachment> (tree, "AUTO_SAVE_INTERVAL", autoSaveChoice);

    for (size_t i = 0; i < options.size(); ++i)
    {
        auto& toggle = toggles[i];
        toggle.setButtonText (options[i].caption);
        // The component ID carries the parameter's ID, which lets a button be found from outside
        // by the same name.
        toggle.setComponentID (options[i].parameterId);
        SettingsStyles::styleToggle (toggle, buttonLook);
        addAndMakeVisible (toggle);

        if (tree.getParameter (options[i].parameterId) != nullptr)
            toggleAttachments.push_back (
                std::make_unique<ButtonAttachment> (tree, options[i].parameterId, toggle));
    }

    SettingsStyles::addCaption (*this, calibrationCaption, "TAPE CALIBRATION (FREQUENCY RESPONSE)");
    calibrationChoice.addItemList ({ "Modern (Hi-Fi)", "Studio (Warm)", "Vintage (Dark)" }, 1);
    styleChoice (calibrationChoice);
    addAndMakeVisible (calibrationChoice);

    if (tree.getParameter ("CALIBRATION") != nullptr)
        calibrationAttachment =
            std::make_unique<ComboBoxAttachment> (tree, "CALIBRATION", calibrationChoice);

    SettingsStyles::addCaption (*this, clockResolutionCaption, "MIDI Clock Resolution");
    // The attachment works by position, not by the number in the text, so 12 PPQN stays last:
    // sorting the items would give each stored choice another meaning.
    clockResolutionChoice.addItemList ({ "24 PPQN (Standard)", "48 PPQN", "96 PPQN", "12 PPQN" },
                                       1);
    addAndMakeVisible (clockResolutionChoice);

    if (tree.getParameter ("MIDI_PPQN") != nullptr)
        clockResolutionAttachment =
            std::make_unique<ComboBoxAttachment> (tree, "MIDI_PPQN", clockResolutionChoice);

    SettingsStyles::addCaption (*this, clockOffsetCaption, "Clock Sync Offset (ms)");
    clockOffsetSlider.setSliderStyle (juce::Slider::LinearBar);
    clockOffsetSlider.setColour (juce::Slider::trackColourId, SettingsStyles::valueBarTrack());
    clockOffsetSlider.setColour (juce::Slider::backgroundColourId,
                                 SettingsStyles::valueBarBackground());
    clockOffsetSlider.setColour (juce::Slider::textBoxTextColourId, SettingsStyles::valueBarText());
    clockOffsetSlider.setColour (juce::Slider::textBoxOutlineColourId,
                                 juce::Colour (SettingsStyles::valueOutlineColour));
    // Halves go away from zero: 2.5 ms becomes 3 and -2.5 ms becomes -3.
    clockOffsetSlider.customSnap = [] (double ms) { return std::round (ms); };
    addAndMakeVisible (clockOffsetSlider);

    if (tree.getParameter ("MIDI_OFFSET") != nullptr)
        clockOffsetAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                tree, "MIDI_OFFSET", clockOffsetSlider);

    // The parameter has no step, so its own text runs to seven decimals; the
    // snap keeps whole milliseconds.
    clockOffsetSlider.textFromValueFunction = [] (double ms)
    { return juce::String (juce::roundToInt (ms)); };
    // The text function is set after the attachment, which installs one of its own and would
    // otherwise replace it. The value was already shown in the old form, so its text is renewed
    // here.
    clockOffsetSlider.updateText();

    // The click has flipped the toggle before this runs; the choice holds for
    // this run even when it cannot be stored.
    for (auto* id : { "MOMENTARY_TRANSPORT", "DISABLE_AUTO_DISARM", "MIDI_CLOCK" })
        findToggle (id)->onClick = [this]
        {
            // Only a failure is reported; a successful save passes without a message.
            if (const auto result = saveGlobalSettings(); result.failed())
                Question::tell ("Settings Not Saved", result.getErrorMessage());
        };

    SettingsStyles::stylePushButton (libraryButton, buttonLook);
    libraryButton.onClick = [this] { chooseLibraryFolder(); };
    addAndMakeVisible (libraryButton);
    SettingsStyles::stylePushButton (calibrationButton, buttonLook);
    calibrationButton.onClick = [this] { showLoopbackCalibration(); };
    addAndMakeVisible (calibrationButton);
}

SystemTab::~SystemTab()
{
    // The attachments go before the controls they hold.
    clockOffsetAttachment.reset();
    clockResolutionAttachment.reset();
    calibrationAttachment.reset();
    toggleAttachments.clear();
    latencyAttachment.reset();
    autoSaveAttachment.reset();

    for (auto& toggle : toggles)
        toggle.setLookAndFeel (nullptr);

    // The buttons merely point to buttonLook and have to let go of it before it is destroyed.
    libraryButton.setLookAndFeel (nullptr);
    calibrationButton.setLookAndFeel (nullptr);
}

juce::TextButton* SystemTab::findToggle (const juce::String& parameterId) noexcept
{
    // A linear search that gives null for an unknown ID. The pointer leads into this page and is
    // good only as long as the page lives.
    for (size_t i = 0; i < options.size(); ++i)
        if (parameterId == options[i].parameterId)
            return &toggles[i];

    return nullptr;
}

juce::Result SystemTab::saveGlobalSettings()
{
    juce::NamedValueSet values;
    // All three values are written whichever toggle was clicked, and they are read from the
    // buttons rather than the parameters. The IDs used here and in the constructor must stay in
    // `options`, as findToggle's result is used directly.
    values.set ("momentaryTransport", findToggle ("MOMENTARY_TRANSPORT")->getToggleState());
    values.set ("disableAutoDisarm", findToggle ("DISABLE_AUTO_DISARM")->getToggleState());
    values.set ("midiClockOut", findToggle ("MIDI_CLOCK")->getToggleState());

    return SettingsWriter::setAttributes (
        engine.getFolders().appData.getChildFile ("global_settings.xml"), "SETTINGS", values);
}

void SystemTab::chooseLibraryFolder()
{
    // launchAsync returns at once, so the chooser is kept in a member; a local one would be
    // destroyed before the user had picked anything.
    folderChooser = std::make_unique<juce::FileChooser> ("Select New Reels Library Folder",
                                                         engine.getLibraryFolder(), "");
    folderChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
        [this] (const juce::FileChooser& chooser) { showLibraryFolderChanged (chooser); });
}

void SystemTab::showLibraryFolderChanged (const juce::FileChooser& chooser)
{
    applyLibraryFolder (chooser.getResult());
}

void SystemTab::applyLibraryFolder (const juce::File& folder)
{
    // A cancelled chooser gives no file; neither it nor a file is a library.
    if (! folder.isDirectory())
        return;

    // The engine does the change and the storing; this page only passes on the outcome.
    if (const auto result = engine.setLibraryFolder (folder); result.failed())
    {
        // The library may have changed for this run only: say why it will not last.
        Question::tell ("Library Folder Not Saved", result.getErrorMessage());
        // Leaves before the success message, so that a failure is not followed by a box saying the
        // folder was updated.
        return;
    }

    const auto message = "Your reels folder has been updated to:\n" + folder.getFullPathName()
                         + "\n\nAny existing reels in the old folder will need to be manually "
                           "moved using your OS file explorer.";
    Question::tell ("Library Folder Changed", message, juce::MessageBoxIconType::InfoIcon);
}

void SystemTab::showLoopbackCalibration()
{
    // The burst is noise near full scale: ears and speakers come first.
    const juce::String message =
        "Connect Output 1 -> Input 1.\nA loud beep will play to measure latency.\n\n"
        "Take off your headphones and turn your monitors down before you press START.";
    // The answer comes after this method has returned. The callback holds a weak reference to the
    // engine and nothing of the page, so the page may be closed while the question is open.
    const juce::WeakReference<BrevoxaAudioProcessor> target (&engine);
    Question::ask ("Loopback Calibration", message, juce::MessageBoxIconType::InfoIcon, nullptr,
                   { { "START", 1, Question::returnKey }, { "CANCEL", 0, Question::escapeKey } },
                   [target] (int result, SafeAlertWindow&)
                   {
                       // Only START carries 1; CANCEL and the escape key give 0 and end without a
                       // measurement.
                       if (result == 1 && target != nullptr)
                           target->startLoopbackMeasurement();
                   });
}

std::vector<juce::Rectangle<int>> SystemTab::layoutRows (int width, int height)
{
    // The column is centred: a width of 480 puts it at 90. Below 300 the result is negative and
    // the column sticks out on both sides.
    const auto x0 = (width - columnWidth) / 2;
    // Below the design's height (the panel's tabs leave a little less) the rows
    // close up evenly, so that the last button stays on the page.
    const auto room = height - topMargin;
    // Heights from 714 up keep the design. At 690, room is 680 and the scale (680 - 42) / 662,
    // about 0.964; the last row then starts at 648 and ends at 680, 10 above the page's edge. At a
    // height of 52 or less the scale is zero and every row starts at the top margin.
    const auto scale = room >= designBottom
                           ? 1.0
                           : juce::jmax (0.0, (double) (room - 32 - topMargin) / (672 - topMargin));

    std::vector<juce::Rectangle<int>> rows;

    // Only the distance from the top margin is scaled; the row heights stay as designed, so
    // shrinking eats into the gaps between rows.
    for (const auto& row : designRows)
        rows.emplace_back (x0, topMargin + juce::roundToInt ((row.y - topMargin) * scale),
                           columnWidth, row.height);

    return rows;
}

std::vector<juce::Component*> SystemTab::rowComponents()
{
    const auto toggle = [this] (const char* id) -> juce::Component* { return findToggle (id); };

    // Same order as designRows, from top to bottom. It differs from the order of `options`:
    // MIDI_CLOCK stands above the clock settings it belongs with, and SHOW_WAVE closes the
    // toggles.
    return { &latencyCaption,
             &latencySlider,
             &autoSaveCaption,
             &autoSaveChoice,
             toggle ("SHOW_TIPS"),
             toggle ("DISABLE_SFX"),
             toggle ("LIGHT_GUI"),
             toggle ("DIRECT_MON"),
             toggle ("SYNC_LOCK"),
             &calibrationCaption,
             &calibrationChoice,
             toggle ("MIDI_CLOCK"),
             &clockResolutionCaption,
             &clockResolutionChoice,
             &clockOffsetCaption,
             &clockOffsetSlider,
             toggle ("DISABLE_NOISE"),
             toggle ("SOUND_ON_SOUND"),
             toggle ("PUNCH_IN"),
             toggle ("DISABLE_AUTO_DISARM"),
             toggle ("MOMENTARY_TRANSPORT"),
             toggle ("SHOW_WAVE"),
             &libraryButton,
             &calibrationButton };
}

void SystemTab::resized()
{
    const auto rows = layoutRows (getWidth(), getHeight());
    const auto components = rowComponents();

    // Stops at the shorter list, so unequal lengths never read past an end; a control without a
    // row would simply keep its old bounds.
    for (size_t i = 0; i < rows.size() && i < components.size(); ++i)
        components[i]->setBounds (rows[i]);
}
