#pragma once

#include "RackUnit.h"

#include <functional>

/** A loaded slot of the studio rack: the rack front with the slot's caption,
    and a menu on any click: "Open Editor", the "Routing" submenu of an input
    insert, the MIDI items of an instrument, and "Remove Plugin". The actions
    are the rack's; the unit only remembers an insert's target track. A unit
    may be deleted while its menu shows (the rack rebuilds): the answer then
    does nothing. Message thread. */
class PluginRackUnit : public RackUnit
{
public:
    /** Menu item ids. */
    enum ItemId
    {
        openEditorId = 1,
        removeId = 2,
        clearMappingsId = 3,
        unassignedId = 99,
        omniId = 200,      // 201-216: channels 1-16
        firstTrackId = 301 // 301-324: tracks 1-24
    };

    PluginRackUnit (const juce::String& caption, bool isInsert, int targetTrack,
                    std::function<void()> onOpenEditor, std::function<void()> onRemove,
                    std::function<void (int)> onRouteChanged, bool showsMidiChannelMenu,
                    std::function<void (int)> onMidiChannelChanged,
                    std::function<void()> onClearMidiMappings);

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;

    /** The unit's menu as it stands. */
    juce::PopupMenu buildMenu() const;

    /** Acts on a menu answer for `unit` (0: dismissed); nothing when the unit is gone. */
    static void menuAnswered (juce::Component::SafePointer<PluginRackUnit> unit, int itemId);

    /** Shows a menu and hands its answer on later; the framework's
        asynchronous menu at the mouse unless a test puts its own. */
    using MenuShower = std::function<void (juce::PopupMenu, std::function<void (int)>)>;
    static MenuShower& menuShower();

    /** The caption's colour under the current look. */
    static juce::Colour captionColour();

    juce::Label label;
    const bool isInsert;
    int targetTrack;
    std::function<void()> onOpenEditor, onRemove;
    std::function<void (int)> onRouteChanged;
    const bool showsMidiChannelMenu;
    std::function<void (int)> onMidiChannelChanged;
    std::function<void()> onClearMidiMappings;
    bool menuOpen = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRackUnit)
};
