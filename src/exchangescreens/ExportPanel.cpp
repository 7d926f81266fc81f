/*
 * Lets the user pick a time range and turn it into a mixdown file, a folder of stems, a live
 * recording of the mix, or a bounce printed back onto tape tracks. Each button leads to a dialog,
 * whose answer goes to a start method that sets up a render thread or asks the engine for a live
 * bounce. Dialog answers reach the panel through weak references, and the render callbacks hold no
 * bare pointer to it, as it may be gone by then. Slider values are tape seconds; the renders get
 * them measured from the engine's zero offset.
 */
#include "ExportPanel.h"

#include "ImportPanel.h"
#include "OfflineExportThread.h"
#include "OfflineStemExportThread.h"
#include "exchange/ImportJob.h"
#include "look/ModernLookAndFeel.h"
#include "look/Question.h"
#include "look/TextSizes.h"
#include "reels/ReelName.h"

#include <cmath>
#include <memory>

namespace
{
constexpr juce::uint32 vintageSliderBackground = 0xff222222, vintageSliderTrack = 0xff444444,
                       vintageCard = 0xff2b2b2b, vintageTitle = 0xffe6e6e6,
                       vintageLabel = 0xffd3d3d3, outlineGrey = 0xff808080;

// Null means the default look is not a ModernLookAndFeel, and callers then use the vintage colours
// above.
const ModernLookAndFeel* exportFlatLook()
{
    return dynamic_cast<const ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

void exportNotice (const juce::String& title, const juce::String& text, bool failed)
{
    Question::tell (title, text,
                    failed ? juce::MessageBoxIconType::WarningIcon
                           : juce::MessageBoxIconType::InfoIcon);
}

/** A render's outcome: `text` under `title` when it worked, else the
    failure under `failedTitle`. */
void reportExport (const juce::Result& result, const juce::String& title, const juce::String& text,
                   const juce::String& failedTitle)
{
    if (result.wasOk())
        exportNotice (title, text, false);
    else
        exportNotice (failedTitle, result.getErrorMessage(), true);
}

/** What a cancelled render left: "no audio", or the first seconds of the range. */
juce::String keptText (double secondsKept)
{
    // One decimal is shown: 12.34 becomes "the first 12.3 s of the range". Zero and negative
    // values both read as no audio.
    return secondsKept > 0.0 ? "the first " + juce::String (secondsKept, 1) + " s of the range"
                             : juce::String ("no audio");
}

/** What a cancelled stem export left in `folder`, file by file. */
juce::String stemsCancelledText (const juce::File& folder, const RenderTally& tally,
                                 double secondsKept)
{
    auto text = "The stem export was cancelled.\nIn " + folder.getFullPathName() + ":";

    // Cut and kept files are told separately, since one cancelled export can leave both kinds.
    if (! tally.filesCut.isEmpty())
        text << "\nthese new stems hold " << keptText (secondsKept) << ": "
             << tally.filesCut.joinIntoString (", ") << ".";

    if (! tally.filesKept.isEmpty())
        text << "\nthese stems were not replaced, they hold what they held before: "
             << tally.filesKept.joinIntoString (", ") << ".";

    if (tally.filesCut.isEmpty() && tally.filesKept.isEmpty())
        text << "\nno stem was written.";

    return text;
}

/** A bounce that ended `how` ("cancelled", "stopped") before its print landed. */
juce::String bounceNotPrintedText (const juce::String& how, int track, bool pair)
{
    return "The bounce was " + how + ": nothing was printed. " + ImportJob::tracksText (track, pair)
           + (pair ? " are as they were." : " is as it was.");
}

/** The mixdown's gain before the fixed mix gain and the master volume, which
    a print of the bounce undoes. */
float bounceGain (float masterVolume)
{
    // The floor keeps the division finite: volume 0.5 gives 2 / masterHeadroom, and volume 0 gives
    // 100 / masterHeadroom.
    return 1.0f / (juce::jmax (masterVolume, 0.01f) * ConsoleMix::masterHeadroom);
}
} // namespace

//==============================================================================
ExportPanel::Layout ExportPanel::layoutFor (int width)
{
    Layout l;
    // Centres two 115-wide buttons with a gap of 10, 240 in all. A width of 300 gives x0 = 30,
    // with the columns at 30 and 155 and cancel at 92.
    const auto x0 = (width - 240) / 2;
    l.startLabel = { 30, 60, width - 60, 20 };
    l.startSlider = { 30, 80, width - 60, 25 };
    l.endLabel = { 30, 115, width - 60, 20 };
    l.endSlider = { 30, 135, width - 60, 25 };
    l.offline = { x0, 170, 115, 24 };
    l.stems = { x0 + 125, 170, 115, 24 };
    l.bounce = { x0, 200, 115, 24 };
    l.live = { x0 + 125, 200, 115, 24 };
    l.cancel = { x0 + 62, 230, 115, 24 };
    return l;
}

double ExportPanel::parseTimeText (const juce::String& text, double zeroOffset)
{
    // Text without a colon counts as whole minutes: "2" is 120 seconds. Text that starts with no
    // number gives 0.
    const auto minutes = text.upToFirstOccurrenceOf (":", false, false).getIntValue();
    const auto seconds =
        text.containsChar (':') ? text.fromFirstOccurrenceOf (":", false, false).getIntValue() : 0;
    const auto value = std::abs (seconds) + std::abs (minutes) * 60.0;
    // The sign is looked for in the text because "-0:30" has a minute value of 0, which would lose
    // it. With a zero offset of 10, "-1:30" becomes -90 + 10 = -80, which the slider then limits
    // to its range.
    return (text.containsChar ('-') ? -value : value) + zeroOffset;
}

juce::String ExportPanel::displayText (double tapeSeconds, double zeroOffset)
{
    // The reverse of parseTimeText: the sign is put in front of an absolute time, so tape second 5
    // with a zero offset of 10 shows as minus five seconds.
    return (tapeSeconds < zeroOffset ? "-" : "")
           + ImportPanel::timeText (std::abs (tapeSeconds - zeroOffset));
}

juce::String ExportPanel::mixName (const juce::String& reelName)
{
    return reelName.isEmpty() || reelName == "Untitled" ? juce::String ("My_Mix") : reelName;
}

juce::File ExportPanel::defaultMixFile (const juce::File& library, const juce::String& reelName)
{
    const auto name = mixName (reelName);
    // A reel named Demo gives Demo/Bounces/Demo - Mixdown.wav inside the library. An unnamed reel
    // goes to the library's own Bounces folder, as My_Mix - Mixdown.wav.
    const auto folder = reelName.isEmpty() || reelName == "Untitled"
                            ? library.getChildFile ("Bounces")
                            : library.getChildFile (name).getChildFile ("Bounces");
    return folder.getChildFile (name + " - Mixdown.wav");
}

juce::File ExportPanel::defaultStemsFolder (const juce::File& library, const juce::String& reelName)
{
    const auto name = mixName (reelName);
    // Unlike mixdowns, stems of an unnamed reel get a folder of their own: My_Mix/Stems_My_Mix. A
    // reel named Demo gives Demo/Stems_Demo.
    return library.getChildFile (name).getChildFile ("Stems_" + name);
}

ExportPanel::Notice ExportPanel::liveBounceEndNotice (const ConsoleMix::LiveBounceEnd& end)
{
    if (end.result.failed())
        return { "Mixdown Failed", end.result.getErrorMessage(), true };

    auto text = "Live mixdown saved to:\n" + end.file.getFullPathName();

    // Lost samples do not make the bounce a failure; they are told as time, so 24000 at 48000 Hz
    // reads 0.50 s. The rate is tested because it is the divisor.
    if (end.droppedSamples > 0 && end.sampleRate > 0.0)
        text << "\n\n"
             << juce::String ((double) end.droppedSamples / end.sampleRate, 2)
             << " s of audio were lost: the computer was too busy to write them.";

    return { "Mixdown Complete", text, false };
}

juce::StringArray ExportPanel::bounceDestinations (const juce::StringArray& names)
{
    const auto label = [&names] (int i)
    {
        const auto& name = names[i - 1];
        return "Track " + juce::String (i) + (name.isNotEmpty() ? " (" + name + ")" : "");
    };

    juce::StringArray items;

    // The order is a contract with startBounceToTape, which works out the tracks from the index
    // alone: even items are mono, odd ones are the pair starting at the same track. Four tracks
    // give seven items, as the last track has no right-hand neighbour. Adding or moving an item
    // here would print onto the wrong tracks.
    for (int i = 1; i <= names.size(); ++i)
    {
        items.add (label (i) + " (Mono Mixdown)");

        if (i < names.size())
            items.add (label (i) + " & " + label (i + 1) + " (Stereo)");
    }

    return items;
}

ExportPanel::RememberedTimes& ExportPanel::rememberedTimes()
{
    // One set for the whole program run, so a new panel opens with the times the last export used.
    static RememberedTimes times;
    return times;
}

ExportPanel::Chooser& ExportPanel::chooser()
{
    // Returned by reference, so another function can be put in its place. `done` gets an empty
    // File when the user cancels, and the start methods test for that.
    static Chooser choose = [] (const juce::String& title, const juce::File& initial, bool folder,
                                std::function<void (juce::File)> done)
    {
        auto dialog = std::make_shared<juce::FileChooser> (title, initial, folder ? "" : "*.wav");
        // Only files ask about overwriting; a folder that already exists is accepted without a
        // question.
        const auto flags = juce::FileBrowserComponent::saveMode
                           | (folder ? juce::FileBrowserComponent::canSelectDirectories
                                     : juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::warnAboutOverwriting);
        // The dialog lives until it has answered.
        dialog->launchAsync (flags,
                             [dialog, done] (const juce::FileChooser& c) { done (c.getResult()); });
    };
    return choose;
}

//==============================================================================
ExportPanel::ExportPanel (BrevoxaAudioProcessor& e, double defaultEnd,
                          std::function<void()> closeCallback)
    : onClose (std::move (closeCallback)), engine (e)
{
    auto& times = rememberedTimes();

    if (! times.set)
    {
        // The first panel of a run offers the whole recording, from 0 to its end.
        times = { true, 0.0, defaultEnd, defaultEnd };
    }
    else
    {
        // A longer recording moves the end out; a remembered end never passes
        // the recording.
        if (defaultEnd > times.defaultEnd)
            times.end = defaultEnd;

        // Stored only after the comparison above, which needs the previous panel's value. With a
        // remembered end of 60 in a recording of 100, a new length of 120 gives 120, 80 leaves 60,
        // and 40 gives 40.
        times.defaultEnd = defaultEnd;
        times.end = juce::jmin (times.end, defaultEnd);
    }

    const auto* flat = exportFlatLook();
    const auto background =
        flat != nullptr ? flat->cChassis1 : juce::Colour (vintageSliderBackground);
    // The accent is adjusted against the slider's own background; the labels further down do the
    // same against the card's.
    const auto textColour = flat != nullptr ? ImportPanel::readableOn (flat->cAccent, background)
                                            : juce::Colours::white;
    // The zero offset changes only the text. The slider's value stays in tape seconds, so its
    // range can start at 0 even where the shown time is negative.
    const auto zero = engine.getZeroOffset();

    for (auto* slider : { &startSlider, &endSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearBar);
        // Steps of one second, matching the whole minutes and seconds that parseTimeText reads.
        slider->setRange (0.0, defaultEnd, 1.0);
        slider->setTextBoxStyle (juce::Slider::TextBoxAbove, false, 0, 0);
        slider->textFromValueFunction = [zero] (double v) { return displayText (v, zero); };
        slider->valueFromTextFunction = [zero] (const juce::String& t)
        { return parseTimeText (t, zero); };
        slider->setColour (juce::Slider::backgroundColourId, background);
        // The uint8 cast picks the overload that takes alpha from 0 to 255; 0x4c is 76, about 0.3.
        slider->setColour (juce::Slider::trackColourId,
                           flat != nullptr ? flat->cStrip.withAlpha ((juce::uint8) 0x4c)
                                           : juce::Colour (vintageSliderTrack));
        slider->setColour (juce::Slider::textBoxTextColourId, textColour);
        slider->setColour (juce::Slider::textBoxOutlineColourId,
                           juce::Colour (outlineGrey).withAlpha ((juce::uint8) 0x80));
        addAndMakeVisible (slider);
    }

    startSlider.setComponentID ("export_start");
    endSlider.setComponentID ("export_end");
    // The end was limited to the recording above, but the remembered start was not, so it is
    // limited here.
    startSlider.setValue (juce::jmin (times.start, defaultEnd), juce::dontSendNotification);
    endSlider.setValue (times.end, juce::dontSendNotification);

    // A value equal to the slider's first one shows no text of ours until asked.
    startSlider.updateText();
    endSlider.updateText();

    const auto labelColour = flat != nullptr ? ImportPanel::readableOn (flat->cAccent, flat->cBg)
                                             : juce::Colour (vintageLabel);

    for (auto [label, text] :
         { std::pair{ &startLabel, "START TIME" }, std::pair{ &endLabel, "END TIME" } })
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (TextSizes::leastHeight));
        label->setColour (juce::Label::textColourId, labelColour);
        addAndMakeVisible (label);
    }

    // Closes without storing the times, so moved sliders are forgotten on cancel.
    cancelButton.onClick = [this] { close(); };
    offlineButton.onClick = [this]
    {
        // Stored before the dialog opens, so the range is remembered even if the user then cancels
        // the dialog.
        storeTimes();
        chooseMixFile (false);
    };
    stemsButton.onClick = [this]
    {
        storeTimes();
        chooseStemsFolder();
    };
    bounceButton.onClick = [this]
    {
        storeTimes();
        showBounceToTapeDialog();
    };
    // A live bounce is given no range, so the times are not stored.
    liveButton.onClick = [this] { chooseMixFile (true); };

    for (auto* b : { &cancelButton, &offlineButton, &stemsButton, &liveButton, &bounceButton })
    {
        // In the flat look the buttons keep the default look; only the vintage look dresses them
        // with `buttonLook`.
        if (flat == nullptr)
        {
            // Push keys: held down, the face darkens from the key's own
            // colour, where the caption reads at a window's smaller scales.
            KestromButtonLook::dressAsKey (*b, buttonLook);
            b->setColour (juce::TextButton::buttonOnColourId,
                          juce::Colour (KestromButtonLook::keyColour));
        }

        addAndMakeVisible (b);
    }

    addChildComponent (uploadButton); // the upload mode is not offered in this edition
    setSize (panelWidth, panelHeight);
}

ExportPanel::~ExportPanel()
{
    // JUCE needs a look detached from its components before it is destroyed, and the buttons may
    // still point at `buttonLook`. Clearing one that was never set does no harm.
    for (auto* b :
         { &cancelButton, &offlineButton, &stemsButton, &liveButton, &uploadButton, &bounceButton })
        b->setLookAndFeel (nullptr);
}

void ExportPanel::storeTimes()
{
    auto& times = rememberedTimes();
    times.start = startSlider.getValue();
    times.end = endSlider.getValue();
}

void ExportPanel::close()
{
    // May end in the panel's deletion, depending on the callback. Callers here make this their
    // last step and touch no member afterwards.
    if (onClose)
        onClose();
}

double ExportPanel::startFromZero() const
{
    // Negative when the start lies before the zero point: tape second 4 with an offset of 10 gives
    // -6.
    return startSlider.getValue() - engine.getZeroOffset();
}

double ExportPanel::endFromZero() const
{
    return endSlider.getValue() - engine.getZeroOffset();
}

//==============================================================================
void ExportPanel::chooseMixFile (bool live)
{
    auto file = defaultMixFile (engine.getLibraryFolder(), engine.getCurrentReelName());
    // Made before the dialog opens, so that it has an existing folder to start in; the folder
    // stays even if the user cancels.
    file.getParentDirectory().createDirectory();

    // A live bounce is a new take: offered under a free name, as Save As
    // offers a reel's, it asks no overwrite question at once.
    if (live && file.exists())
        file = file.getSiblingFile (ReelName::freeCopyName (file.getParentDirectory(),
                                                            file.getFileNameWithoutExtension(),
                                                            file.getFileExtension())
                                    + file.getFileExtension());

    // The answer comes later, perhaps after the panel has been deleted, so it is held weakly and
    // tested first.
    chooser() (live ? "Live Bounce Output" : "Export Mix", file, false,
               [self = juce::WeakReference<ExportPanel> (this), live] (juce::File chosen)
               {
                   if (self != nullptr)
                       self->startMixExport (chosen, live);
               });
}

void ExportPanel::startMixExport (const juce::File& chosen, bool live)
{
    // An empty File means the dialog was cancelled, which closes the panel too.
    if (chosen == juce::File())
    {
        close();
        return;
    }

    // Any other extension is replaced, not added to: Mix.aiff becomes Mix.wav.
    const auto file = chosen.hasFileExtension ("wav") ? chosen : chosen.withFileExtension (".wav");

    if (live)
    {
        // A bounce that cannot start says so now, not when it is stopped; one
        // still running is finished first and told as a stop tells it.
        const auto started = engine.startLiveBounce (file);

        // The end of an earlier bounce and the start of this one are separate outcomes, so one
        // click can bring two notices.
        if (started.ended.wasRunning)
        {
            const auto ended = liveBounceEndNotice (started.ended);
            exportNotice (ended.title, ended.text, ended.failed);
        }

        if (started.result.failed())
            exportNotice ("Live Bounce Failed", started.result.getErrorMessage(), true);
    }
    else
    {
        // The panel closes right after the launch, so the callbacks below capture nothing of it
        // and work only from their arguments.
        auto* thread =
            new OfflineExportThread (engine, file, startFromZero(), endFromZero(), {}, false);
        thread->setCompletionCallback (
            [] (const juce::File& target, const juce::Result& result)
            {
                reportExport (result, "Export Complete",
                              "Mixdown successfully saved to:\n" + target.getFullPathName(),
                              "Export Failed");
            });
        thread->setCancelCallback (
            [] (const juce::File& target, const RenderTally&, double kept)
            {
                // The untouched mark is compared before `kept` is read as seconds, because a
                // target left alone differs from a new file that holds no audio.
                exportNotice ("Export Cancelled",
                              "The export was cancelled.\n" + target.getFullPathName()
                                  + (kept == OfflineExportThread::targetUntouched
                                         ? " was not replaced: it holds what it held before."
                                         : " holds " + keptText (kept) + "."),
                              false);
            });
        // Launched last, once both callbacks are in place.
        thread->launchThread();
    }

    close();
}

void ExportPanel::chooseStemsFolder()
{
    // Weakly held for the same reason as the mix dialog's answer.
    chooser() ("Select Destination Folder for Stems",
               defaultStemsFolder (engine.getLibraryFolder(), engine.getCurrentReelName()), true,
               [self = juce::WeakReference<ExportPanel> (this)] (juce::File folder)
               {
                   if (self != nullptr)
                       self->startStemExport (folder);
               });
}

void ExportPanel::startStemExport (const juce::File& folder)
{
    // With no folder chosen nothing is rendered, but the panel still closes below.
    if (folder != juce::File())
    {
        juce::Array<int> tracks;

        // Track indices here start at 0, while the engine's track names count from 1.
        for (int t = 0; t < engine.getNumTapeTracks(); ++t)
            tracks.add (t);

        auto* thread =
            new OfflineStemExportThread (engine, folder, startFromZero(), endFromZero(), tracks);
        thread->setCompletionCallback (
            [] (const juce::File& target, const juce::Result& result)
            {
                reportExport (result, "Stems Exported",
                              "All tracks and auxes have been exported to:\n"
                                  + target.getFullPathName(),
                              "Stem Export Failed");
            });
        thread->setCancelCallback (
            [] (const juce::File& target, const RenderTally& tally, double kept) {
                exportNotice ("Export Cancelled", stemsCancelledText (target, tally, kept), false);
            });
        thread->launchThread();
    }

    close();
}

void ExportPanel::showBounceToTapeDialog()
{
    juce::StringArray names;

    // An unnamed track gives an empty string, which makes bounceDestinations leave out the
    // brackets.
    for (int i = 1; i <= engine.getNumTapeTracks(); ++i)
        names.add (engine.hasTrackName (i) ? engine.getTrackName (i) : juce::String());

    const juce::String message =
        "Select destination track(s):\n(These tracks will be automatically excluded from the "
        "mixdown)";
    Question::ask (
        "Bounce to Tape", message, juce::MessageBoxIconType::InfoIcon, nullptr,
        { { "BOUNCE", 1, Question::returnKey }, { "Cancel", 0, Question::escapeKey } },
        [self = juce::WeakReference<ExportPanel> (this)] (int result, SafeAlertWindow& window)
        {
            // Without the box or a selection the item is -1, which startBounceToTape turns away.
            const auto* box = window.getComboBoxComponent ("dest");
            const auto item = box != nullptr ? box->getSelectedItemIndex() : -1;

            if (self != nullptr)
                self->startBounceToTape (result, item);
        },
        [&names] (SafeAlertWindow& window)
        {
            // `names` is a local taken by reference, so this setup has to run before the function
            // above returns.
            window.addComboBox ("dest", bounceDestinations (names), "Destination:");
            window.setComponentID ("bounce_to_tape");
        });
}

void ExportPanel::startBounceToTape (int result, int item)
{
    // Cancel in the dialog leaves the panel open, so the user can choose another export.
    if (result != 1 || item < 0)
        return;

    // Undoes the order of bounceDestinations: item 4 is track index 2 alone, shown as Track 3, and
    // item 5 is the pair of indices 2 and 3, shown as Tracks 3 & 4.
    const auto track = item / 2;
    const auto stereo = (item % 2) == 1;
    // The destination is kept out of the mix, so what it holds now is not mixed into its own
    // replacement.
    juce::Array<int> excluded{ track };

    if (stereo)
        excluded.add (track + 1);

    // A unique file in the temporary folder, gone when the last holder lets go.
    auto temporary = std::make_shared<juce::TemporaryFile> (".wav");
    const auto gain = bounceGain (EngineValues::valueOr (engine.params.masterVol, 1.0f));
    const auto start = startFromZero();
    // The time parameter is in milliseconds and moves the print earlier: a start of 10 s with 250
    // ms prints at 9.75 s.
    const auto printTime = start - EngineValues::valueOr (engine.params.time, 0.0f) / 1000.0;

    auto* thread = new OfflineExportThread (engine, temporary->getFile(), start, endFromZero(),
                                            excluded, true);
    // The print onto the tracks follows the render on its thread, under its
    // hold: the window's cancel, a quit's stop and the engine's end reach it.
    auto printed = std::make_shared<BrevoxaAudioProcessor::PrintResult>();
    // The thread's work captures the engine and not the panel, which may be gone before the render
    // ends.
    auto& e = engine;
    thread->setAfterRender (
        [&e, temporary, track, stereo, printTime, gain,
         printed] (const EngineJob::ShouldStop& shouldStop)
        {
            *printed = e.printFileToTrack (temporary->getFile(), track, printTime,
                                           stereo ? BrevoxaAudioProcessor::printSplitStereo
                                                  : BrevoxaAudioProcessor::printMonoSum,
                                           1.0f, gain, true, false, false, false, shouldStop);
            // A print that fails becomes the outcome of the whole bounce, so its problem reaches
            // the "Bounce Failed" notice below. `printed` is shared because this step fills it and
            // the completion callback reads it.
            return printed->printed
                       ? juce::Result::ok()
                       : juce::Result::fail ("Nothing was printed: " + printed->problem + ".");
        });
    thread->setCompletionCallback (
        [printed, track] (const juce::File&, const juce::Result& outcome)
        {
            // The second track is named by what the print reports in `split`, not by what was
            // asked for. Index 2 reads as Track 3, with Track 4 added for a pair.
            if (outcome.failed())
                exportNotice ("Bounce Failed", outcome.getErrorMessage(), true);
            else
                exportNotice (
                    "Bounce Complete",
                    "Mixdown successfully printed to Track " + juce::String (track + 1)
                        + (printed->split ? " & " + juce::String (track + 2) : juce::String())
                        + "!",
                    false);
        });
    // The temporary file goes with the callbacks.
    thread->setCancelCallback (
        [track, stereo] (const juce::File&, const RenderTally&, double) {
            exportNotice ("Bounce Cancelled", bounceNotPrintedText ("cancelled", track, stereo),
                          false);
        });
    thread->setStopWords (
        [track, stereo] (const juce::Result& outcome)
        {
            // An ok outcome at a stop means the print had already landed, so the text must not
            // claim the tracks are unchanged.
            return outcome.wasOk()
                       ? "The bounce was printed whole to " + ImportJob::tracksText (track, stereo)
                             + ": the stop came as it landed."
                       : bounceNotPrintedText ("stopped", track, stereo);
        });
    // However the bounce ended, a quit's stop too: the user may stay.
    thread->setEndCallback (
        [panel = juce::WeakReference<ExportPanel> (this)]
        {
            // Unlike the file exports, a bounce leaves the panel open while it runs and closes it
            // only here.
            if (panel != nullptr)
                panel->close();
        });
    thread->launchThread();
}

//==============================================================================
void ExportPanel::paint (juce::Graphics& g)
{
    // The card leaves room for its shadow, 4 pixels down (and right in the vintage look).
    const auto card = getLocalBounds().toFloat().withTrimmedRight (4.0f).withTrimmedBottom (4.0f);
    const auto* flat = exportFlatLook();

    if (flat != nullptr)
    {
        // The shadow is drawn first and the card over it, so only the offset strip stays visible.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (card.translated (0.0f, 4.0f), 6.0f);
        g.setColour (flat->cBg);
        g.fillRoundedRectangle (card, 6.0f);
        g.setColour (flat->cAccent.withAlpha ((juce::uint8) 0x33));
        // Drawn half a pixel in, so the one-pixel line lies wholly inside the card's edge.
        g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (ImportPanel::readableOn (flat->cAccent, flat->cBg));
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawText ("EXPORT MIXDOWN", juce::Rectangle<int> (0, 15, getWidth(), 25),
                    juce::Justification::centred);
        g.setColour (flat->cAccent.withAlpha ((juce::uint8) 0x33));
        g.fillRect (20, 45, getWidth() - 40, 1);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (card.translated (4.0f, 4.0f), 6.0f);
        g.setColour (juce::Colour (vintageCard));
        g.fillRoundedRectangle (card, 6.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (juce::Colour (vintageTitle));
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText ("EXPORT MIXDOWN", juce::Rectangle<int> (0, 15, getWidth(), 25),
                    juce::Justification::centred);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (20, 45, getWidth() - 40, 2);
    }
}

void ExportPanel::resized()
{
    // Only the width matters, as rows sit at fixed heights. The hidden upload button gets no
    // bounds.
    const auto l = layoutFor (getWidth());
    startLabel.setBounds (l.startLabel);
    startSlider.setBounds (l.startSlider);
    endLabel.setBounds (l.endLabel);
    endSlider.setBounds (l.endSlider);
    offlineButton.setBounds (l.offline);
    stemsButton.setBounds (l.stems);
    bounceButton.setBounds (l.bounce);
    liveButton.setBounds (l.live);
    cancelButton.setBounds (l.cancel);
}
