/*
 * Lets the user set where and how dropped audio files go onto the tape, then hands those choices
 * to an import job. The constructor counts the channels of a single file, builds the controls and
 * picks colours that read on the current look. updateTrackChoices() fills the track list, and
 * refills it when the mode changes, because a stereo split needs two tracks. startImport() gathers
 * the controls into the job's settings and shows a progress window that shares ownership of the
 * job. When the job reports its end, that window is deleted first and then the close callback
 * runs.
 */
#include "ImportPanel.h"

#include "exchange/ImportJob.h"
#include "look/ColourContrast.h"
#include "look/ColourSteps.h"
#include "look/ModalQueue.h"
#include "look/ModernLookAndFeel.h"
#include "look/SafeAlertWindow.h"
#include "look/TextSizes.h"

#include <cmath>

namespace
{
// The labels' grey is a step lighter than a mid grey, which reads at only 4:1
// on the dark background.
constexpr juce::uint32 orange = 0xffffa500, vintageBackground = 0xff222222, labelGrey = 0xff909090,
                       driveTrack = 0xffd35400;

/** WCAG's relative luminance of a colour. */
double luminance (juce::Colour c)
{
    // Undoes the sRGB curve, because luminance is a weighted sum of linear light: a straight
    // segment near black, a power curve above it. For the label grey, 0x90 is 0.565 and comes out
    // at about 0.279.
    const auto linear = [] (float v)
    { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen())
           + 0.0722 * linear (c.getFloatBlue());
}

// The order of the arguments does not matter, since the lighter colour always goes on top. The
// result runs from 1 for equal luminance to 21 for white on black. The label grey on the vintage
// background gives (0.279 + 0.05) / (0.016 + 0.05), about 5. Alpha is ignored, so a translucent
// colour has to be composited before it is passed in.
double contrastOf (juce::Colour a, juce::Colour b)
{
    const auto x = luminance (a), y = luminance (b);
    return (juce::jmax (x, y) + 0.05) / (juce::jmin (x, y) + 0.05);
}

// Null when the application's default look is of another class. Callers take null as the sign to
// use the vintage colours.
const ModernLookAndFeel* flatLook()
{
    return dynamic_cast<const ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

// Opens the file just long enough to read its channel count. A file for which no reader can be
// made counts as mono, so the constructor needs no error path.
int fileChannels (BrevoxaAudioProcessor& engine, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        engine.getAudioFormatManager().createReaderFor (file));
    return reader != nullptr ? (int) reader->numChannels : 1;
}
} // namespace

//==============================================================================
/** "Importing Audio": the modal window over the panel while the job runs,
    its bar following the job's progress. Its Cancel (and Escape, and the
    window's close) stops the job as a quit's stop does; the window stays
    until the job has ended, and the job's summary says what landed. */
class ImportPanel::ProgressWindow : public SafeAlertWindow
{
public:
    // The progress bar keeps a reference to `shown`, so the value has to live in the window. The
    // timer starts last, once the bar and the button are in place.
    explicit ProgressWindow (std::shared_ptr<ImportJob> j)
        : SafeAlertWindow ("Importing Audio", "Importing", juce::MessageBoxIconType::NoIcon),
          job (std::move (j))
    {
        getProperties().set ("bodyText", "Importing...");
        addProgressBarComponent (shown);
        addButton (cancelText, 0, juce::KeyPress (juce::KeyPress::escapeKey));

        // The framework's own click would end the window while the job runs on.
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                if (button->getButtonText() == cancelText)
                    button->onClick = [this] { stopJob(); };

        // 50 ms gives about twenty updates a second.
        follower.startTimer (50);
    }

    // The default handling would dismiss the window, so a close request is turned into a stop
    // request too.
    void userTriedToCloseWindow() override { stopJob(); }

    static constexpr const char* cancelText = "Cancel";

private:
    // Only asks the job to stop and leaves the window open. The end callback in startImport()
    // takes the window down once the job reports back.
    void stopJob()
    {
        job->cancel();
        getProperties().set ("bodyText", "Stopping...");
        repaint();

        // Disabled buttons show that the request was taken and keep Cancel from being clicked
        // again.
        for (auto* child : getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                button->setEnabled (false);
    }

    /** Copies the job's progress into the value the bar reads. */
    struct Follower : juce::Timer
    {
        explicit Follower (ProgressWindow& w) : window (w) {}
        void timerCallback() override { window.shown = window.job->getProgress(); }
        ProgressWindow& window;
    };

    // Shared with the running job, so getProgress() and cancel() have a live object to act on for
    // as long as the window exists.
    std::shared_ptr<ImportJob> job;
    // JUCE's progress bar shows an indeterminate animation for a value outside 0 to 1, so -1
    // stands until the first timer tick copies in real progress.
    double shown = -1.0;
    // Declared last so that it is destroyed first: the timer has stopped before `shown` and `job`
    // go.
    Follower follower{ *this };
};

//==============================================================================
void ImportPanel::SwitchLook::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                              bool highlighted, bool down)
{
    // Only a lit switch outside the flat look is drawn here. The other cases keep the base class's
    // caption.
    if (defaultLookIsFlat() || ! button.getToggleState())
    {
        KestromButtonLook::drawButtonText (g, button, highlighted, down);
        return;
    }

    // The pressed face sits lower; a lit caption would not read on it.
    const juce::Rectangle<int> face (2, 5, juce::jmax (button.getWidth() - 4, 0),
                                     juce::jmax (button.getHeight() - 4, 0));
    g.setColour (button.findColour (juce::TextButton::textColourOnId));
    g.setFont (juce::Font (TextSizes::leastHeight, juce::Font::bold));
    g.drawFittedText (button.getButtonText(), face, juce::Justification::centred, 2);
}

//==============================================================================
ImportPanel::Layout ImportPanel::layoutFor (int width, int height, bool withMode)
{
    // Rows are cut from the top of one shrinking area, so the order of the calls is the order on
    // screen and inserting a row moves everything below it. The first 45 pixels, a margin of 20
    // and a gap of 25, are left for the title that paint() draws.
    Layout l;
    auto area = juce::Rectangle<int> (width, height).reduced (20);
    const auto row = [&area, width] (int h)
    { return area.removeFromTop (h).withX (20).withWidth (width - 40); };

    area.removeFromTop (25); // the title
    l.header = row (25);
    area.removeFromTop (10);
    l.trackLabel = row (20);
    l.trackBox = row (25);
    area.removeFromTop (10);

    // Without the mode row its two rectangles keep their default value and the rows below move up
    // by 55 pixels (20 + 25 + 10). The panel's height has to be chosen by the same condition, as
    // the constructor does.
    if (withMode)
    {
        l.modeLabel = row (20);
        l.modeBox = row (25);
        area.removeFromTop (10);
    }

    l.timeLabel = row (20);
    l.timeSlider = row (25);
    l.note = row (noteHeight);
    area.removeFromTop (5);
    l.driveLabel = row (20);
    l.driveSlider = row (25);
    area.removeFromTop (10);

    for (auto& s : l.switches)
    {
        s = area.removeFromTop (switchHeight).withX (30).withWidth (width - 60);
        area.removeFromTop (6);
    }

    // Taken from what the switches left over, so a panel that is too short squeezes these buttons
    // first. At a width of 400 the row is 360 wide: 100 for cancel, a gap of 20 and 240 for print.
    auto bottom = area.removeFromBottom (35);
    l.cancel = bottom.removeFromLeft (100);
    bottom.removeFromLeft (20);
    l.print = bottom;
    return l;
}

// The reverse of timeText(), for text typed into the time slider. A bare number means minutes, so
// "2" gives 120 seconds and "1:30" gives 90. Text without leading digits counts as 0, so ":45"
// gives 45.
double ImportPanel::parseTimeText (const juce::String& text)
{
    if (! text.containsChar (':'))
        return 60.0 * text.getIntValue();

    return text.upToFirstOccurrenceOf (":", false, false).getIntValue() * 60.0
           + text.fromFirstOccurrenceOf (":", false, false).getIntValue();
}

// Returns the text colour unchanged if it already reaches minimumContrast. Otherwise it is moved
// one step at a time and the contrast measured again, for at most 20 steps, so the loop ends even
// when the target is not reached.
juce::Colour ImportPanel::readableOn (juce::Colour text, juce::Colour background)
{
    // Towards black on a light background, towards white on a dark one, in
    // small steps, so that the theme's hue stays where it can.
    const auto darken = luminance (background) > 0.18;

    for (int step = 0; step < 20 && contrastOf (text, background) < minimumContrast; ++step)
        text = darken ? ColourSteps::scaled (text, 0.85f) : ColourSteps::brightened (text, 0.85f);

    return text;
}

// Fractions of a second are cut off, not rounded: 90.7 shows as "01:30". The slider's upper end of
// 600 shows as "10:00".
juce::String ImportPanel::timeText (double seconds)
{
    const auto whole = (int) seconds;
    return juce::String::formatted ("%02d:%02d", whole / 60, whole % 60);
}

// The position in the list is the 0-based track, and in a pair it is the left one. With pairing,
// three unnamed tracks give "Track 1 & Track 2", "Track 2 & Track 3" and "Track 3": the last has
// no neighbour but keeps its entry, so the count matches the track count either way.
juce::StringArray ImportPanel::trackChoices (const juce::StringArray& names, bool pairing)
{
    const auto label = [&names] (int i)
    {
        const auto& name = names[i - 1];
        return "Track " + juce::String (i) + (name.isNotEmpty() ? " (" + name + ")" : "");
    };

    juce::StringArray items;
    const auto n = names.size();

    for (int i = 1; i <= n; ++i)
        items.add (pairing && i < n ? label (i) + " & " + label (i + 1) : label (i));

    return items;
}

ImportPanel::ImportPanel (BrevoxaAudioProcessor& e, juce::Array<juce::File> dropped,
                          std::function<void()> close)
    : onClose (std::move (close)), engine (e), files (std::move (dropped))
{
    batch = files.size() > 1;
    // A batch is not opened here and is simply given two channels. With no file at all the count
    // is 1.
    channelCount = batch ? 2 : files.isEmpty() ? 1 : fileChannels (engine, files.getFirst());

    const auto* flat = flatLook();
    const auto background = flat != nullptr ? flat->cBg : juce::Colour (vintageBackground);
    const auto labelColour =
        readableOn (flat != nullptr ? flat->cAccent : juce::Colour (labelGrey), background);

    header.setText (batch ? "BATCH IMPORT: " + juce::String (files.size()) + " Files"
                          : "FILE: " + (files.isEmpty() ? juce::String() : files[0].getFileName()),
                    juce::dontSendNotification);
    header.setColour (juce::Label::textColourId,
                      flat != nullptr ? labelColour : juce::Colours::white);

    trackLabel.setText (batch ? "START TRACK" : "TARGET TRACK", juce::dontSendNotification);
    timeLabel.setText ("INSERT TIME", juce::dontSendNotification);
    modeLabel.setText ("IMPORT MODE", juce::dontSendNotification);
    driveLabel.setText ("INPUT DRIVE (SATURATION)", juce::dontSendNotification);
    note.setText ("*Note: Motor spin-up takes ~0.5s. Start at 00:01 to avoid fade-in.",
                  juce::dontSendNotification);
    note.setColour (juce::Label::textColourId, readableOn (juce::Colour (orange), background));

    // The labels join the panel hidden, and the next loop shows the ones that every import needs.
    // The mode label stays hidden unless the mode box is offered.
    for (auto* label : { &header, &trackLabel, &timeLabel, &modeLabel, &driveLabel, &note })
    {
        label->setFont (juce::Font (TextSizes::fieldText));
        if (label != &header && label != &note)
            label->setColour (juce::Label::textColourId, labelColour);
        addChildComponent (label);
    }

    for (auto* c :
         std::initializer_list<juce::Component*>{ &header, &trackLabel, &trackBox, &timeLabel,
                                                  &timeSlider, &note, &driveLabel, &driveSlider })
        c->setVisible (true);

    addAndMakeVisible (trackBox);
    trackBox.setComponentID ("import_track");

    if (showsModeBox())
    {
        modeLabel.setVisible (true);
        addAndMakeVisible (modeBox);
        modeBox.setComponentID ("import_mode");
        modeBox.addItem ("Mono Mixdown (Sum L+R)", 1);
        modeBox.addItem ("Split Stereo / Auto-Split", 2);
        modeBox.addItem ("Mono (Left Channel Only)", 3);
        modeBox.addItem ("Mono (Right Channel Only)", 4);
        // Splitting is the default. It is selected before onChange is attached, and the call to
        // updateTrackChoices() after this block builds the first list from it.
        modeBox.setSelectedId (2, juce::dontSendNotification);
        modeBox.onChange = [this] { updateTrackChoices(); };
    }

    updateTrackChoices();

    timeSlider.setSliderStyle (juce::Slider::LinearBar);
    // The range comes before setValue(), which limits and rounds to it: whole seconds up to ten
    // minutes.
    timeSlider.setRange (0.0, 600.0, 1.0);
    timeSlider.textFromValueFunction = [] (double v) { return timeText (v); };
    timeSlider.valueFromTextFunction = [] (const juce::String& t) { return parseTimeText (t); };
    // The insert time starts at the first track's current position, counted from the zero point.
    // At 48000 Hz, sample 480000 is 10 seconds, and with a zero offset of 4 the slider shows
    // "00:06". The rate is held to at least 1 so that a rate of 0 cannot divide. The result starts
    // no earlier than 1 second, in line with the note about the motor, though the user may still
    // choose 0.
    const auto* first = engine.getNumTapeTracks() > 0 ? engine.getTapeTrack (0) : nullptr;
    const auto position = first != nullptr ? first->getPublishedPositionSamples()
                                                 / juce::jmax (1.0, first->getSampleRate())
                                           : 0.0;
    timeSlider.setValue (juce::jmax (1.0, position - engine.getZeroOffset()),
                         juce::dontSendNotification);
    timeSlider.setComponentID ("import_time");
    addAndMakeVisible (timeSlider);

    driveSlider.setSliderStyle (juce::Slider::LinearBar);
    driveSlider.setRange (-60.0, 24.0, 0.1);
    driveSlider.setValue (0.0, juce::dontSendNotification);
    driveSlider.setTextValueSuffix (" dB");
    driveSlider.setComponentID ("import_drive");
    if (flat == nullptr)
    {
        // The value is written over the orange: a deeper orange where the text needs it.
        driveSlider.setColour (juce::Slider::trackColourId,
                               ColourContrast::nearestReadable (
                                   juce::Colour (driveTrack),
                                   { driveSlider.findColour (juce::Slider::textBoxTextColourId) },
                                   (float) minimumContrast));
    }
    else
    {
        // The value is written over the bar: a light wash of the accent, so
        // that the text reads on the filled and the empty part alike.
        const auto bar = flat->cAccent.withAlpha (0.3f);

        for (auto* slider : { &timeSlider, &driveSlider })
        {
            slider->setColour (juce::Slider::trackColourId, bar);
            // The bar colour is translucent, so it is laid over the background first. The contrast
            // is then measured against the colour actually seen under the filled part.
            slider->setColour (juce::Slider::textBoxTextColourId,
                               readableOn (slider->findColour (juce::Slider::textBoxTextColourId),
                                           background.overlaidWith (bar)));
        }
    }
    addAndMakeVisible (driveSlider);

    const struct
    {
        juce::TextButton& button;
        const char* tip;
        bool on;
    } switches[] = {
        { physicsButton, "Warning: If left ON, tape playback will 'double dip' the effects.",
          false },
        { gainEqButton,
          "Bakes the track's current fader volume, input trim, and EQ into the imported audio.",
          false },
        { nameButton, "Automatically renames the track to the imported file's name.", false },
        { groupButton, "Automatically groups Left and Right channels of split stereo tracks.",
          true },
    };

    for (const auto& s : switches)
    {
        s.button.setClickingTogglesState (true);
        s.button.setToggleState (s.on, juce::dontSendNotification);
        s.button.setTooltip (s.tip);
        addAndMakeVisible (s.button);
    }

    printButton.onClick = [this] { startImport(); };
    cancelButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (printButton);
    addAndMakeVisible (cancelButton);

    for (auto* b :
         { &physicsButton, &gainEqButton, &nameButton, &groupButton, &printButton, &cancelButton })
    {
        if (flat == nullptr)
        {
            KestromButtonLook::dressAsKey (*b, buttonLook);
            b->setColour (juce::TextButton::buttonOnColourId,
                          juce::Colour (KestromButtonLook::keyOnColour));
        }
    }

    // Comes last because setSize() calls resized(), which places the children set up above.
    setSize (panelWidth, showsModeBox() ? panelHeightWithMode : panelHeight);
}

// JUCE requires that no component still refers to a look when that look is destroyed, so the
// buttons let go of theirs before the members are torn down.
ImportPanel::~ImportPanel()
{
    for (auto* b :
         { &physicsButton, &gainEqButton, &nameButton, &groupButton, &printButton, &cancelButton })
        b->setLookAndFeel (nullptr);
}

// Rebuilds the list while keeping the user's track. Item ids are 1-based track numbers in both
// forms of the list, so an id stays meaningful when pairing goes on or off.
void ImportPanel::updateTrackChoices()
{
    // Read before clear(), which drops the selection. It is 0 on the first call, and track 1 is
    // then chosen.
    const auto previous = trackBox.getSelectedId();
    // Pairs are offered only for a single file of two or more channels in split mode, id 2.
    // Without a mode box the selected id is 0, so pairing stays off.
    const auto pairing = ! batch && channelCount >= 2 && modeBox.getSelectedId() == 2;

    juce::StringArray names;
    for (int i = 1; i <= engine.getNumTapeTracks(); ++i)
        names.add (engine.hasTrackName (i) ? engine.getTrackName (i) : juce::String());

    trackBox.clear (juce::dontSendNotification);
    const auto items = trackChoices (names, pairing);

    for (int i = 0; i < items.size(); ++i)
        trackBox.addItem (items[i], i + 1);

    auto selected = previous > 0 ? previous : 1;

    // The last track has no right-hand neighbour. With 8 tracks, a selection of 8 becomes 7,
    // "Track 7 & Track 8".
    if (pairing && selected == items.size() && selected > 1)
        selected -= 1;

    trackBox.setSelectedId (juce::jmin (selected, juce::jmax (1, items.size())),
                            juce::dontSendNotification);
}

// Takes a snapshot of the controls, so changing them later does not affect the running job. The
// panel is not closed here: onClose runs from the callback given to ImportJob::start().
void ImportPanel::startImport()
{
    ImportJob::Settings settings;
    settings.files = files;
    // The box counts tracks from 1 and the job from 0. For a pair this is the left track.
    settings.firstTrack = trackBox.getSelectedId() - 1;
    settings.insertTime = timeSlider.getValue();
    // Box ids 1 to 4 become modes 0 to 3, so the order of the items in the constructor must match
    // the job's numbering. Without a mode box the mode is 0.
    settings.mode = showsModeBox() ? modeBox.getSelectedId() - 1 : 0;
    const auto driveDb = (float) driveSlider.getValue();
    // The job takes a linear gain: 0 dB gives 1.0, 24 dB about 15.8 and -60 dB 0.001.
    settings.drive = driveDb <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (driveDb);
    settings.tapePhysics = physicsButton.getToggleState();
    settings.gainAndEq = gainEqButton.getToggleState();
    settings.autoName = nameButton.getToggleState();
    settings.autoGroup = groupButton.getToggleState();

    auto job = std::make_shared<ImportJob> (engine, std::move (settings));
    auto* window = new ProgressWindow (job);
    window->setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    ModalQueue::showProgress (*window);

    // The job and the window's end hold their own copies, so the panel may go
    // while the job runs; the engine owns the job's thread.
    const juce::Component::SafePointer<juce::Component> progress (window);
    ImportJob::start (std::move (job),
                      [progress, close = onClose]
                      {
                          // The safe pointer turns null if the window has already been deleted,
                          // which guards against deleting it twice. The modal state is ended
                          // before the deletion, and the owner's close callback comes after both.
                          if (auto* w = progress.getComponent())
                          {
                              w->exitModalState (0);
                              delete w;
                          }

                          if (close)
                              close();
                      });
}

void ImportPanel::paint (juce::Graphics& g)
{
    if (const auto* flat = flatLook())
    {
        g.fillAll (flat->cBg);
        g.setColour (flat->cAccent.withAlpha ((juce::uint8) 0x33));
        g.drawRect (getLocalBounds(), 2);
        // The border's accent is at one fifth opacity, too faint for the title, so the title gets
        // its own colour. In the vintage branch the title keeps the border's orange.
        g.setColour (readableOn (flat->cAccent, flat->cBg));
    }
    else
    {
        g.fillAll (juce::Colour (vintageBackground));
        g.setColour (juce::Colour (orange));
        g.drawRect (getLocalBounds(), 2);
    }

    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText ("IMPORT AUDIO", juce::Rectangle<int> (0, 15, getWidth(), 20),
                juce::Justification::centred);
}

void ImportPanel::resized()
{
    // Uses the same showsModeBox() condition as the panel's height. When it is false the mode
    // controls get the layout's default rectangles.
    const auto l = layoutFor (getWidth(), getHeight(), showsModeBox());
    header.setBounds (l.header);
    trackLabel.setBounds (l.trackLabel);
    trackBox.setBounds (l.trackBox);
    modeLabel.setBounds (l.modeLabel);
    modeBox.setBounds (l.modeBox);
    timeLabel.setBounds (l.timeLabel);
    timeSlider.setBounds (l.timeSlider);
    note.setBounds (l.note);
    driveLabel.setBounds (l.driveLabel);
    driveSlider.setBounds (l.driveSlider);
    // The indices fix the order of the switches from top to bottom, as layoutFor() stacks them.
    physicsButton.setBounds (l.switches[0]);
    gainEqButton.setBounds (l.switches[1]);
    nameButton.setBounds (l.switches[2]);
    groupButton.setBounds (l.switches[3]);
    cancelButton.setBounds (l.cancel);
    printButton.setBounds (l.print);
}
