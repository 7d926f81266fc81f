/*
 * Tests a rack unit through its menu, its callbacks and its painted pixels. Some tests read the
 * built menu and pass an item's id straight to the answering function; others click the unit while
 * the showing of menus is replaced, so that the answer can be given later, even after the unit is
 * deleted. The hook for showing menus is shared by the units, so a scope object puts the old one
 * back. The painting tests compare snapshots in the vintage look and in both modes of the flat
 * one.
 */
#include "pluginscreens/PluginRackUnit.h"
#include "RackTestSupport.h"
#include "look/FlatDefaultLook.h"
#include "pluginscreens/EmptyRackSlot.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** Unit actions that record what they were told. */
struct UnitActionsHeard
{
    // Counters rather than flags, so an action that runs twice is noticed.
    int opened = 0, removed = 0, cleared = 0;
    // Optional because -1 (unassigned) and 0 (omni) are real answers; an empty value means the
    // action was not called.
    std::optional<int> route, channel;
};

// The callbacks keep a reference to `heard`, so it must be declared before the unit and outlive
// it. `target` counts tracks from 0, with -1 for none.
std::unique_ptr<PluginRackUnit> makeTestUnit (UnitActionsHeard& heard, bool insert, int target,
                                              bool midi)
{
    auto unit = std::make_unique<PluginRackUnit> (
        "Unit", insert, target, [&heard] { ++heard.opened; }, [&heard] { ++heard.removed; },
        [&heard] (int t) { heard.route = t; }, midi, [&heard] (int c) { heard.channel = c; },
        [&heard] { ++heard.cleared; });
    unit->setSize (188, 35);
    return unit;
}

/** Replaces the unit menus' showing for the scope: each shown menu and its
    answer are kept, and nothing appears on screen. */
struct CapturedMenus
{
    CapturedMenus()
    {
        // Kept first, so the destructor can put back whatever was installed before.
        saved = PluginRackUnit::menuShower();
        // The lambda holds `this`, so the object must stay where it is until its destructor has
        // replaced the hook.
        PluginRackUnit::menuShower() =
            [this] (juce::PopupMenu menu, std::function<void (int)> answer)
        {
            shown.push_back (menu);
            // Stored without being called, so to the unit its menu is still open until a test
            // gives the answer.
            answers.push_back (std::move (answer));
        };
    }
    ~CapturedMenus() { PluginRackUnit::menuShower() = saved; }

    PluginRackUnit::MenuShower saved;
    std::vector<juce::PopupMenu> shown;
    std::vector<std::function<void (int)>> answers;
};

// A press at (40, 10), which lies inside a unit of 188 by 35.
juce::MouseEvent unitClick (juce::Component& c)
{
    return mouseEventAt (c, { 40.0f, 10.0f });
}
} // namespace

TEST (PluginRackUnit, MenusOfInsertInstrumentAndAuxUnits)
{
    struct Case
    {
        const char* name;
        bool insert, midi;
        int target;
        juce::StringArray topLevel;
        // The path of the item to pick, with "/" between a submenu and its item. In the top-level
        // lists a trailing "/" marks a submenu and "---" a separator.
        const char* choose;
        std::function<void (const UnitActionsHeard&, const PluginRackUnit&)> check;
    };

    const juce::StringArray auxTop{ "Open Editor", "---", "Remove Plugin" };
    const juce::StringArray insertTop{ "Open Editor", "---", "Routing/", "---", "Remove Plugin" };
    const juce::StringArray instrumentTop{ "Open Editor",         "---", "MIDI Input Channel/",
                                           "Clear MIDI Mappings", "---", "Remove Plugin" };

    // Tracks are counted from 1 in the menu and from 0 in the action: "Track 6" reports 5, "Track
    // 24" reports 23 and "Unassigned" reports -1. Channels are passed on as shown, so "Channel 16"
    // reports 16, and omni is 0.
    const Case cases[] = {
        { "aux: open", false, false, -1, auxTop, "Open Editor",
          [] (const UnitActionsHeard& h, auto&) { EXPECT_EQ (h.opened, 1); } },
        { "aux: remove", false, false, -1, auxTop, "Remove Plugin",
          [] (const UnitActionsHeard& h, auto&) { EXPECT_EQ (h.removed, 1); } },
        { "insert: track 6", true, false, 5, insertTop, "Routing/Track 6",
          [] (const UnitActionsHeard& h, const PluginRackUnit& u)
          {
              EXPECT_EQ (h.route, 5);
              EXPECT_EQ (u.targetTrack, 5);
          } },
        { "insert: unassigned", true, false, 5, insertTop, "Routing/Unassigned",
          [] (const UnitActionsHeard& h, const PluginRackUnit& u)
          {
              EXPECT_EQ (h.route, -1);
              EXPECT_EQ (u.targetTrack, -1);
          } },
        { "insert: track 24", true, false, -1, insertTop, "Routing/Track 24",
          [] (const UnitActionsHeard& h, auto&) { EXPECT_EQ (h.route, 23); } },
        { "instrument: omni", false, true, -1, instrumentTop,
          "MIDI Input Channel/Omni (All Channels)",
          [] (const UnitActionsHeard& h, auto&) { EXPECT_EQ (h.channel, 0); } },
        { "instrument: channel 16", false, true, -1, instrumentTop, "MIDI Input Channel/Channel 16",
          [] (const UnitActionsHeard& h, auto&) { EXPECT_EQ (h.channel, 16); } },
        { "instrument: clear", false, true, -1, instrumentTop, "Clear MIDI Mappings",
          [] (const UnitActionsHeard& h, auto&) { EXPECT_EQ (h.cleared, 1); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UnitActionsHeard heard;
        auto unit = makeTestUnit (heard, c.insert, c.target, c.midi);
        const auto menu = unit->buildMenu();
        EXPECT_EQ (topLevelTexts (menu), c.topLevel);

        // With a target of 5 the tick belongs to "Routing/Track 6", with -1 to
        // "Routing/Unassigned". Aux and instrument menus have no such paths, so there the same
        // test expects no ticks.
        for (const auto& item : menuItems (menu))
        {
            // Only the insert's own track is ticked; channels never are.
            const auto tickedTrack = item.path == "Routing/Track " + juce::String (c.target + 1)
                                     || (c.target == -1 && item.path == "Routing/Unassigned");
            EXPECT_EQ (item.ticked, tickedTrack) << item.path;
        }

        if (c.insert)
        {
            // The id carries the shown number, 300 + 24 here and 200 + 1 for the first channel
            // below, which keeps tracks and channels apart.
            EXPECT_EQ (findMenuItem (menu, "Routing/Track 24").id, 324);
        }

        if (c.midi)
        {
            EXPECT_EQ (findMenuItem (menu, "MIDI Input Channel/Channel 1").id, 201);
        }

        const auto chosen = findMenuItem (menu, c.choose);
        // PopupMenu reports 0 for a dismissed menu, so an item that can be chosen needs an id
        // above that.
        ASSERT_GT (chosen.id, 0);
        // Set by hand because this test skips the click that would set it; the answer has to clear
        // it again.
        unit->menuOpen = true;
        PluginRackUnit::menuAnswered (unit.get(), chosen.id);
        EXPECT_FALSE (unit->menuOpen);
        c.check (heard, *unit);
    }
}

TEST (PluginRackUnit, AClickWhileTheMenuShowsOpensNoSecondAndADismissalDoesNothing)
{
    CapturedMenus menus;
    UnitActionsHeard heard;
    auto unit = makeTestUnit (heard, true, 2, false);

    unit->mouseDown (unitClick (*unit));
    // The first menu has not been answered yet, so this second press must not show another.
    unit->mouseDown (unitClick (*unit));
    ASSERT_EQ (menus.shown.size(), 1u);
    EXPECT_TRUE (unit->menuOpen);

    // An answer of 0 is a dismissal: it frees the unit for the next click but runs no action.
    menus.answers[0](0);
    EXPECT_FALSE (unit->menuOpen);
    EXPECT_EQ (heard.opened + heard.removed, 0);
    EXPECT_FALSE (heard.route.has_value());

    unit->mouseDown (unitClick (*unit));
    EXPECT_EQ (menus.shown.size(), 2u) << "answered, the next click shows it again";
}

TEST (PluginRackUnit, AUnitDeletedUnderItsMenuIgnoresTheAnswer)
{
    CapturedMenus menus;
    UnitActionsHeard heard;
    auto unit = makeTestUnit (heard, false, -1, false);
    unit->mouseDown (unitClick (*unit));
    // The stored answer outlives the unit, so it must notice that the unit is gone instead of
    // reaching into it.
    unit.reset();

    menus.answers[0](PluginRackUnit::removeId);
    EXPECT_EQ (heard.removed, 0);
}

TEST (PluginRackUnit, AnActionMayDeleteItsOwnUnit)
{
    UnitActionsHeard heard;
    std::unique_ptr<PluginRackUnit> unit;
    int removedWith = 0;
    // The lambda is stored in the unit that it deletes. Its captured 42 is read after the reset,
    // so the action has to run from something that outlives the unit, and the unit must not be
    // touched afterwards.
    unit = std::make_unique<PluginRackUnit> (
        "Unit", false, -1, nullptr,
        [&unit, &removedWith, captured = 42]
        {
            unit.reset(); // the rack rebuilds
            removedWith = captured;
        },
        nullptr, false, nullptr, nullptr);

    PluginRackUnit::menuAnswered (unit.get(), PluginRackUnit::removeId);
    EXPECT_EQ (unit, nullptr);
    EXPECT_EQ (removedWith, 42) << "the action's own captures outlive the unit";
}

//==============================================================================
namespace
{
juce::Colour unitPixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// A scale of 1 makes one image pixel one component unit, so tests can use layout coordinates
// directly.
juce::Image paintRackUnit (juce::Component& unit)
{
    return unit.createComponentSnapshot (unit.getLocalBounds(), false, 1.0f);
}
} // namespace

TEST (PluginRackUnit, FrontsInBothLooks)
{
    UnitActionsHeard heard;
    auto unit = makeTestUnit (heard, false, -1, false);
    unit->setSize (188, 35);
    // The caption would otherwise cover the middle of the plate, where (94, 17) is sampled below.
    unit->label.setVisible (false);

    {
        const auto image = paintRackUnit (*unit);
        // The screws' silver heads at their centres, the ears black, the plate dark.
        for (const auto& [x, y] :
             { std::pair (10, 10), std::pair (10, 25), std::pair (178, 10), std::pair (178, 25) })
        {
            const auto c = unitPixel (image, x + 2, y);
            EXPECT_GT (c.getBrightness(), 0.55f) << x << "," << y;
        }

        EXPECT_LT (unitPixel (image, 20, 17).getBrightness(), 0.05f) << "left ear";
        EXPECT_LT (unitPixel (image, 168, 17).getBrightness(), 0.05f) << "right ear";
        const auto plate = unitPixel (image, 94, 17);
        EXPECT_NEAR (plate.getRed(), 0x25, 4);
        // Equal red and blue, with red within 4 of 0x25, describe a dark plate without a colour
        // cast.
        EXPECT_EQ (plate.getRed(), plate.getBlue());
    }

    // Comes after the vintage snapshot, which needs the default look as it was.
    FlatDefaultLook flat;

    for (const auto dark : { false, true })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        flat.look.setDarkMode (dark);
        const auto image = paintRackUnit (*unit);
        const auto fill = dark ? flat.look.cChassis1 : juce::Colours::white;
        // The three points are the plate, a screw and an ear of the vintage front, so one shared
        // colour shows that none of these is drawn.
        EXPECT_EQ (unitPixel (image, 94, 17), fill) << "a flat fill";
        EXPECT_EQ (unitPixel (image, 10, 10), fill) << "no screws";
        EXPECT_EQ (unitPixel (image, 20, 17), fill) << "no ears";
    }
}

TEST (PluginRackUnit, CaptionsFollowATheme)
{
    UnitActionsHeard heard;
    auto unit = makeTestUnit (heard, false, -1, false);
    const auto caption = [&] { return unit->label.findColour (juce::Label::textColourId); };
    EXPECT_EQ (caption(), juce::Colours::white) << "vintage";

    FlatDefaultLook flat;
    // Changing the look or its mode is not enough by itself here: the unit is told of it, and then
    // the label's colour is read afresh.
    unit->sendLookAndFeelChange();
    EXPECT_EQ (caption(), juce::Colour (0xff34495e)) << "flat light";

    flat.look.setDarkMode (true);
    unit->sendLookAndFeelChange();
    EXPECT_EQ (caption(), flat.look.cDark) << "flat dark";
}

TEST (PluginRackUnit, EmptySlotsShareOneLookAndPlaceTheirKey)
{
    int clicks = 0;
    EmptyRackSlot a ("+ Load Instrument", [&] { ++clicks; });
    EmptyRackSlot b ("Load Aux 1", {});
    a.setSize (188, 35);
    // Margins of 25 at the sides and 5 above and below: 188 - 50 = 138 wide and 35 - 10 = 25 high.
    EXPECT_EQ (a.button.getBounds(), juce::Rectangle<int> (25, 5, 138, 25));
    // Compares addresses, so both slots must use the very same look object and not two equal ones.
    EXPECT_EQ (&a.button.getLookAndFeel(), &b.button.getLookAndFeel());
    EXPECT_EQ (a.button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffd0c0b0));
    a.button.triggerClick();
    // The click is posted, so the counter stays at 0 until the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (clicks, 1);
}
