/*
 * Places everything the editor shows, for one of three views: the listening room, the tape room or
 * the machine. The machine is laid out in fixed design coordinates and scaled as a whole by one
 * transform, so its controls need no arithmetic for the window size. Overlays are placed first,
 * then the first active room fills the editor and ends the layout. Only the machine view goes on
 * to take each control's bounds from EditorLayout, with componentFor linking a layout entry to its
 * component.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"

// The result can be null, for numControls or for a console that does not exist, so callers must
// check it. There is no default label, which lets compilers warn when a new control is left out
// here.
juce::Component* BrevoxaAudioProcessorEditor::componentFor (EditorLayout::Control control) noexcept
{
    using C = EditorLayout::Control;

    switch (control)
    {
    case C::console:
        return console.get();
    case C::masterFader:
        return &masterFader;
    case C::masterFx:
        return &masterFxButton;
    case C::pageTracks:
        return &pageTracksButton;
    case C::midiLearn:
        return &midiLearnButton;
    case C::eject:
        return &ejectButton;
    case C::mixdown:
        return &mixdownButton;
    case C::counter:
        return &counterLabel;
    case C::rtz:
        return &rtzButton;
    case C::zero:
        return &zeroButton;
    case C::rew:
        return &rewButton;
    case C::stop:
        return &stopButton;
    case C::play:
        return &playButton;
    case C::rec:
        return &recButton;
    case C::ff:
        return &ffButton;
    case C::varispeed:
        return &varispeedKnob;
    // The tapeKnobs indices follow the array's own order, not that of the controls here: drive is
    // 0 while wow is 3. Changing the array's order means changing these cases too.
    case C::wow:
        return &tapeKnobs[3];
    case C::flutter:
        return &tapeKnobs[4];
    case C::drive:
        return &tapeKnobs[0];
    case C::age:
        return &tapeKnobs[1];
    case C::noise:
        return &tapeKnobs[2];
    case C::digitalFinger:
        return &tapeKnobs[6];
    case C::time:
        return &tapeKnobs[7];
    case C::format:
        return &formatButton;
    case C::tapeStrip:
        return &tapeStrip;
    case C::cursorTool:
        return &cursorToolButton;
    case C::brushTool:
        return &brushToolButton;
    case C::clearDefects:
        return &clearDefectsButton;
    case C::click:
        return &clickButton;
    case C::monitor:
        return &monitorButton;
    case C::wave:
        return &waveButton;
    case C::zoom:
        return &zoomKnob;
    case C::punch:
        return &punchButton;
    case C::sos:
        return &sosButton;
    case C::wear:
        return &wearButton;
    case C::degradeRate:
        return &tapeKnobs[5];
    case C::loopClear:
        return &loopClearButton;
    case C::loopIn:
        return &loopInButton;
    case C::loopOut:
        return &loopOutButton;
    case C::loop:
        return &loopButton;
    case C::numControls:
        break;
    }

    return nullptr;
}

void BrevoxaAudioProcessorEditor::resized()
{
    // Emptied at every layout so that no background drawn for an earlier size is kept.
    backgroundCache = {};

    // Overlays are centred again at their own size: forcing one size on every
    // panel cut off the buttons of the taller ones.
    for (auto* id : { "about_panel", "special_thanks_panel" })
        if (auto* panel = findChildWithID (id))
        {
            panel->setBounds (
                EditorLayout::centredIn (getLocalBounds(), panel->getWidth(), panel->getHeight()));
            panel->toFront (true);
        }

    const juce::Rectangle<int> design (EditorLayout::designWidth, EditorLayout::designHeight);

    // These panels are children of machinePanel, unlike the two above, which belong to the editor
    // itself. They are placed before the early returns below, so they are handled even while a
    // room hides the machine.
    for (auto* id : { "import_panel", "settings_panel", "export_overlay" })
        if (auto* panel = machinePanel.findChildWithID (id))
        {
            placeOverlay (*panel);

            // The id is a plain char pointer; wrapping it in a String makes this compare the text,
            // not the addresses.
            if (juce::String (id) == "import_panel")
                panel->toFront (true);
        }

    // The listening room outranks the tape room. Its transform is reset so that its bounds are
    // plain editor pixels. Since the machine is hidden and skipped here, another layout must
    // follow when the room closes to bring the machine back.
    if (listeningRoom != nullptr && listeningRoom->isVisible())
    {
        listeningRoom->setTransform ({});
        listeningRoom->setBounds (getLocalBounds());
        machinePanel.setVisible (false);

        if (tapeRoom != nullptr)
            tapeRoom->setVisible (false);

        return;
    }

    if (tapeRoomShowing)
    {
        tapeRoom->setVisible (true);
        tapeRoom->setTransform ({});
        tapeRoom->setBounds (getLocalBounds());
        machinePanel.setVisible (false);
        return;
    }

    // tapeRoom and dustCover are used without a null check in this part, so both must exist before
    // a layout gets here.
    tapeRoom->setVisible (false);
    machinePanel.setVisible (true);
    machinePanel.setBounds (design);
    // The bounds stay at design size and only the transform follows the window, so children keep
    // the same coordinates at every size.
    machinePanel.setTransform (EditorLayout::machineTransform (getWidth(), getHeight()));

    dustCover->setBounds (design);
    // The flat look hides the cover; in the vintage look its present visibility is left as it is.
    if (useModernUI)
        dustCover->setVisible (false);
    // The glass pane is sized in editor coordinates, so it covers the whole window and not just
    // the scaled machine.
    glassPane.setBounds (getLocalBounds());

    saveButton.setVisible (false);
    setupButton.setVisible (false);
    feedbackButton.setVisible (false);
    undoButton.setVisible (false);
    ejectButton.setVisible (true);
    // Paging is offered only above eight tracks: with 8 the button is hidden, with 16 it shows.
    pageTracksButton.setVisible (engine.getNumTapeTracks() > 8);
    mixdownButton.setVisible (engine.isLiveBouncing());
    if (mixdownButton.isVisible())
        mixdownButton.toFront (true);

    const auto look = useModernUI ? EditorLayout::Look::flat : EditorLayout::Look::vintage;
    counterLabel.setVisible (true);
    counterLabel.setFont (MachineFonts::counter (EditorLayout::counterFontHeight (look)));

    // The cast needs the Control values to run from 0 without gaps, with numControls last.
    for (int i = 0; i < EditorLayout::numControls; ++i)
    {
        const auto control = (EditorLayout::Control) i;

        if (auto* component = componentFor (control))
            component->setBounds (EditorLayout::boundsOf (control, look));
    }
}
