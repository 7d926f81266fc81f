/*
 * Shows a caption and, on a mouse press, a popup menu whose answer comes back as an item id.
 * buildMenu gives out the ids and menuAnswered decodes them by the same ranges, so the two must
 * change together. The menuOpen flag spans the time between them and keeps a unit to one menu at
 * once. The work itself is done by the actions passed to the constructor; apart from the flag, an
 * answer changes only targetTrack here.
 */
#include "PluginRackUnit.h"

#include "look/ModernLookAndFeel.h"

PluginRackUnit::PluginRackUnit (const juce::String& caption, bool insert, int target,
                                std::function<void()> openEditor, std::function<void()> remove,
                                std::function<void (int)> routeChanged, bool midiMenu,
                                std::function<void (int)> midiChannelChanged,
                                std::function<void()> clearMidiMappings)
    : isInsert (insert), targetTrack (target), onOpenEditor (std::move (openEditor)),
      onRemove (std::move (remove)), onRouteChanged (std::move (routeChanged)),
      showsMidiChannelMenu (midiMenu), onMidiChannelChanged (std::move (midiChannelChanged)),
      onClearMidiMappings (std::move (clearMidiMappings))
{
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (14.0f, juce::Font::bold));
    label.setMinimumHorizontalScale (0.6f);
    // The label lies over the unit and would otherwise take the presses meant for mouseDown.
    label.setInterceptsMouseClicks (false, false);
    label.setColour (juce::Label::textColourId, captionColour());
    addAndMakeVisible (label);
}

juce::Colour PluginRackUnit::captionColour()
{
    if (! isFlatLook())
        return juce::Colours::white;

    // Casting to a reference throws std::bad_cast on a mismatch, so a dark theme under the flat
    // look requires the default look to be a ModernLookAndFeel.
    if (isDarkTheme())
        return dynamic_cast<ModernLookAndFeel&> (juce::LookAndFeel::getDefaultLookAndFeel()).cDark;

    return juce::Colour (0xff34495e);
}

void PluginRackUnit::resized()
{
    label.setBounds (25, 0, getWidth() - 50, getHeight());
}

void PluginRackUnit::lookAndFeelChanged()
{
    // A colour set on the label itself overrides the look's own, so it has to be set again
    // whenever the look changes.
    label.setColour (juce::Label::textColourId, captionColour());
}

juce::PopupMenu PluginRackUnit::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (openEditorId, "Open Editor");
    menu.addSeparator();

    if (isInsert)
    {
        juce::PopupMenu routing;
        routing.addItem (unassignedId, "Unassigned", true, targetTrack == -1);

        // Tracks count from 1 in the menu and from 0 in targetTrack, with -1 for unassigned. A
        // target of 4 ticks "Track 5", whose id is 301 + 5 - 1 = 305, and menuAnswered turns 305
        // back into 4.
        for (int n = 1; n <= 24; ++n)
            routing.addItem (firstTrackId + n - 1, "Track " + juce::String (n), true,
                             n == targetTrack + 1);

        menu.addSubMenu ("Routing", routing);
        menu.addSeparator();
    }

    if (showsMidiChannelMenu)
    {
        juce::PopupMenu channels;
        channels.addItem (omniId, "Omni (All Channels)");

        // Channel 10 gets id 210 and is answered as 10, while Omni itself is answered as 0.
        for (int n = 1; n <= 16; ++n)
            channels.addItem (omniId + n, "Channel " + juce::String (n));

        menu.addSubMenu ("MIDI Input Channel", channels);
        menu.addItem (clearMappingsId, "Clear MIDI Mappings");
        menu.addSeparator();
    }

    menu.addItem (removeId, "Remove Plugin");
    return menu;
}

PluginRackUnit::MenuShower& PluginRackUnit::menuShower()
{
    // One static serves every unit, and returning it by reference lets a caller replace it for all
    // of them.
    static MenuShower shower = [] (juce::PopupMenu menu, std::function<void (int)> answer)
    { menu.showMenuAsync (juce::PopupMenu::Options(), std::move (answer)); };
    return shower;
}

void PluginRackUnit::mouseDown (const juce::MouseEvent&)
{
    if (menuOpen)
        return;

    // Raised before the menu is shown, because a replaced shower may answer at once; raising it
    // afterwards would leave the unit deaf to later presses.
    menuOpen = true;
    menuShower() (buildMenu(), [self = juce::Component::SafePointer<PluginRackUnit> (this)] (int id)
                  { menuAnswered (self, id); });
}

void PluginRackUnit::menuAnswered (juce::Component::SafePointer<PluginRackUnit> unit, int id)
{
    if (unit == nullptr)
        return;

    // Lowered for a dismissed menu too: id 0 matches none of the branches below, so this is then
    // the whole effect.
    unit->menuOpen = false;

    // An action may rebuild the rack and delete this unit with its actions:
    // each runs from a copy, and nothing of the unit is used after it.
    const auto run = [] (auto action, auto... args)
    {
        // An action left empty is skipped, though a routing choice is still stored in the unit.
        if (action != nullptr)
            action (args...);
    };

    if (id == openEditorId)
        run (unit->onOpenEditor);
    else if (id == removeId)
        run (unit->onRemove);
    else if (id == clearMappingsId)
        run (unit->onClearMidiMappings);
    else if (id >= omniId && id <= omniId + 16)
        run (unit->onMidiChannelChanged, id - omniId);
    else if (id == unassignedId || (id >= firstTrackId && id < firstTrackId + 24))
    {
        // Stored before the action runs, since the unit may be gone afterwards; the action
        // receives the track by value.
        unit->targetTrack = id == unassignedId ? -1 : id - firstTrackId;
        unit->repaint();
        run (unit->onRouteChanged, unit->targetTrack);
    }
}
