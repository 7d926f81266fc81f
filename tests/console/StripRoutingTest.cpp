/*
 * Checks how a strip's routing is changed, labelled and offered in menus. Table tests feed menu
 * results and source codes straight into the routing functions, with no engine involved. The menu
 * tests instead install a test audio device in the engine, gather an offer for one strip from it,
 * build the menus from that offer and flatten them into plain lists. Both halves rest on the same
 * numbering, in which one integer tells inputs, instruments, tracks, aux returns and outputs
 * apart, so a change of ids must be made on both sides.
 */
#include "console/StripRouting.h"
#include "support/EngineFixture.h"
#include "support/TestAudioDeviceType.h"

#include <gtest/gtest.h>

namespace
{
using StripRouting::Routing;

// The cast comes before the shift, so the arithmetic is unsigned and bit 31 is allowed too; k has
// to lie between 0 and 31.
constexpr juce::uint32 bit (int k)
{
    return (juce::uint32) 1 << k;
}

/** Every item of a menu, depth first: id, text, ticked, enabled, header. */
struct Item
{
    int id;
    juce::String text;
    bool ticked, enabled, header;
};

// The iterator descends into submenus by itself. Separators and the entries that merely open a
// submenu are skipped, while the items inside the submenu are still collected, in menu order.
std::vector<Item> walk (const juce::PopupMenu& menu)
{
    std::vector<Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& i = it.getItem();

        if (i.isSeparator || i.subMenu != nullptr)
            continue;

        items.push_back ({ i.itemID, i.text, i.isTicked, i.isEnabled, i.isSectionHeader });
    }

    return items;
}

// Section headers are left out because they are no choices. The order is kept, so comparing with a
// literal list checks the arrangement of the menu as well as its contents.
std::vector<int> idsOf (const std::vector<Item>& items)
{
    std::vector<int> ids;

    for (const auto& i : items)
        if (! i.header)
            ids.push_back (i.id);

    return ids;
}

juce::StringArray headersOf (const std::vector<Item>& items)
{
    juce::StringArray headers;

    for (const auto& i : items)
        if (i.header)
            headers.add (i.text);

    return headers;
}

// Gives the first match, or null when the id is not offered. The pointer leads into `items`, so
// that vector has to outlive it unchanged.
const Item* find (const std::vector<Item>& items, int id)
{
    for (const auto& i : items)
        if (! i.header && i.id == id)
            return &i;

    return nullptr;
}
} // namespace

TEST (StripRouting, ChoicesChangeTheRoutingAsTheMenuSays)
{
    struct Case
    {
        const char* name;
        int result;
        Routing before, after;
        bool changed;
    };

    const auto main = bit (0) | bit (1);
    const auto mode = bit (StripRouting::preFaderModeBit);
    // Bits 2 to 23, that is 0xfffffc: every channel that can be an extra output when the master
    // pair is 0 and 1.
    juce::uint32 allButMain = 0;

    for (int k = 2; k < 24; ++k)
        allButMain |= bit (k);

    // A Routing lists source, output mask and pre-fader mask. Hardware ids are one above the
    // source (5 gives source 4), instrument, track and aux ids are the source itself, and 999
    // gives -1. From 1001 up an id means output channel id - 1001, so 1004 toggles bit 3. Adding
    // an output sets its pre-fader bit when the mode is on and clears a leftover one when it is
    // off; removing an output leaves that bit alone.
    const Case cases[] = {
        { "dismissed", 0, { 3, main, 0 }, { 3, main, 0 }, false },
        { "placeholder inputs", 9999, { 3, main, 0 }, { 3, main, 0 }, false },
        { "placeholder outputs", 9998, { 3, main, 0 }, { 3, main, 0 }, false },
        { "hardware input 5", 5, { -1, main, 0 }, { 4, main, 0 }, true },
        { "instrument 2 right", 103, { 0, main, 0 }, { 103, main, 0 }, true },
        { "track 7", 206, { 0, main, 0 }, { 206, main, 0 }, true },
        { "aux 2 left", 302, { 0, main, 0 }, { 302, main, 0 }, true },
        { "disconnect", 999, { 0, main, 0 }, { -1, main, 0 }, true },
        { "main off keeps the extra output",
          1000,
          { 0, main | bit (5), 0 },
          { 0, bit (5), 0 },
          true },
        { "half main becomes whole", 1000, { 0, bit (1), 0 }, { 0, main, 0 }, true },
        { "pre-fader on marks every extra channel",
          2000,
          { 0, main, 0 },
          { 0, main, mode | allButMain },
          true },
        { "pre-fader off clears them",
          2000,
          { 0, main, mode | allButMain | bit (0) },
          { 0, main, bit (0) },
          true },
        { "extra output under pre-fader mode",
          1004,
          { 0, main, mode },
          { 0, main | bit (3), mode | bit (3) },
          true },
        { "extra output removed under the mode keeps its bit",
          1004,
          { 0, main | bit (3), mode | bit (3) },
          { 0, main, mode | bit (3) },
          true },
        { "extra output without the mode",
          1006,
          { 0, main, bit (5) },
          { 0, main | bit (5), 0 },
          true },
        { "unknown output", 1500, { 0, main, 0 }, { 0, main, 0 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last two arguments are the master pair, here channels 0 and 1, which the id 1000
        // switches together.
        const auto out = StripRouting::applyChoice (c.result, c.before, 0, 1);
        EXPECT_TRUE (out.routing == c.after)
            << out.routing.source << " " << out.routing.outputMask << " " << out.routing.preMask;
        EXPECT_EQ (out.changed, c.changed);
    }
}

TEST (StripRouting, ButtonTextAndColourShowTheRouting)
{
    struct Case
    {
        const char* name;
        int source;
        juce::uint32 mask;
        const char* text;
        juce::uint32 colour;
    };

    const auto main = bit (0) | bit (1);
    // White means that the outputs are exactly the master pair, orange that they are anything
    // else, and grey that source and outputs are both off. Instruments have two codes each and the
    // text drops the side: 115 is 15 above 100, and 15 / 2 + 1 gives "INST 8". Code 116 is past
    // the last instrument and reads "OFF", whereas 400 leaves the text as it was.
    const Case cases[] = {
        { "off, nowhere", -1, 0, "OFF", 0xff808080 },
        { "input 1 on main", 0, main, "IN 1", 0xffffffff },
        { "input 24 on main and out 3", 23, main | bit (2), "IN 24", 0xffffa500 },
        { "instrument 1 left", 100, main, "INST 1", 0xffffffff },
        { "instrument 8 right", 115, main, "INST 8", 0xffffffff },
        { "instrument 9", 116, main, "OFF", 0xffffffff },
        { "track 3", 202, main, "TRK 3", 0xffffffff },
        { "aux 1 right", 301, main, "AX1 R", 0xffffffff },
        { "aux 2 right", 303, main, "AX2 R", 0xffffffff },
        { "unknown high code keeps the text", 400, main, "previous", 0xffffffff },
        { "input off the main mix", 0, 0, "IN 1", 0xffffa500 },
        { "off with only an extra output", -1, bit (4), "OFF", 0xffffa500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (StripRouting::ioText (c.source, "previous"), c.text);
        EXPECT_EQ (StripRouting::ioColour (c.source, c.mask, 0, 1).getARGB(), c.colour);
    }
}

// Owns the device manager that the engine knows only by raw pointer, so attaching and detaching
// have to follow the manager's lifetime.
class StripRoutingMenus : public EngineFixture
{
protected:
    // The counts say how many channels the device has, the bit sets which of them are active. The
    // second input and the fourth output get an empty name, to bring out the menus' substitute
    // texts.
    void useDevice (int inputs, int outputs, const juce::BigInteger& activeIn,
                    const juce::BigInteger& activeOut)
    {
        TestAudioDeviceType::Shape deviceShape;

        for (int i = 0; i < inputs; ++i)
            deviceShape.inputNames.add (i == 1 ? juce::String() : "Mic " + juce::String (i + 1));
        for (int i = 0; i < outputs; ++i)
            deviceShape.outputNames.add (i == 3 ? juce::String() : "Line " + juce::String (i + 1));

        // The assignment destroys any earlier manager, so a test that calls this repeatedly first
        // detaches the old one from the engine.
        manager = TestAudioDeviceType::makeManager (deviceShape, activeIn, activeOut);
        engine->setAudioDeviceManager (manager.get());
    }

    // The engine lets go of the manager while both still exist; only then is the manager
    // destroyed, and the base class cleans up last.
    void TearDown() override
    {
        engine->setAudioDeviceManager (nullptr);
        manager.reset();
        EngineFixture::TearDown();
    }

    std::unique_ptr<juce::AudioDeviceManager> manager;
};

TEST_F (StripRoutingMenus, InputMenuOffersTheDeviceSlotsTracksAndReturns)
{
    juce::BigInteger in, out;
    // Three of the four inputs are active, so ids 1 to 3 are offered and 4 is not.
    in.setRange (0, 3, true);
    out.setRange (0, 4, true);
    useDevice (4, 4, in, out);
    engine->createTapeTracks (3);
    engine->setTrackName (3, "Bass");
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);

    // The offer is for strip 1, whose own track has the id 201. That id is passed as the current
    // source too, so "Disconnect" must stay unticked.
    const auto offer = StripRouting::gatherOffer (*engine, 1);
    const auto items = walk (StripRouting::buildInputMenu (offer, 201));

    EXPECT_EQ (headersOf (items), juce::StringArray ({ "Hardware Inputs", "Digital Routing",
                                                       "Internal Bounce", "Aux Returns" }));
    EXPECT_EQ (idsOf (items),
               (std::vector<int>{ 1, 2, 3, 100, 101, 200, 202, 300, 301, 302, 303, 999 }));
    EXPECT_EQ (find (items, 1)->text, "Mic 1");
    EXPECT_EQ (find (items, 2)->text, "Input 2"); // the device gives no name
    // Only the beginning is compared, which leaves the text inside the bracket open.
    EXPECT_TRUE (find (items, 100)->text.startsWith ("Inst 1 L ("));
    EXPECT_EQ (find (items, 200)->text, "From Track 1");
    EXPECT_EQ (find (items, 202)->text, "From Track 3 (Bass)");
    EXPECT_EQ (find (items, 301)->text, "From Aux 1 (Right)");
    EXPECT_EQ (find (items, 999)->text, "Disconnect (Mute)");
    EXPECT_EQ (find (items, 201), nullptr); // never its own track
    EXPECT_FALSE (find (items, 999)->ticked);
}

TEST_F (StripRoutingMenus, OutputMenuOffersExtraChannelsButTheMasterPair)
{
    juce::BigInteger in, out;
    in.setRange (0, 2, true);
    out.setRange (0, 6, true);
    useDevice (2, 6, in, out);
    engine->createTapeTracks (2);

    const auto offer = StripRouting::gatherOffer (*engine, 0);
    // Main and channel 3 are on and the pre-fader mode is set, so exactly these entries should be
    // ticked: 1000, 1004 and 2000. Channel 4, id 1005, stands for an unticked extra output.
    const Routing routing{ 0, bit (0) | bit (1) | bit (3), bit (StripRouting::preFaderModeBit) };
    const auto items = walk (StripRouting::buildOutputMenu (offer, routing, 0, 1));

    EXPECT_EQ (headersOf (items), juce::StringArray ({ "Main Mix", "Direct / Cue Outputs" }));
    EXPECT_EQ (idsOf (items), (std::vector<int>{ 1000, 1003, 1004, 1005, 1006, 2000 }));
    EXPECT_TRUE (find (items, 1000)->ticked);
    EXPECT_EQ (find (items, 1003)->text, "Line 3");
    EXPECT_EQ (find (items, 1004)->text, "Out 4");
    EXPECT_TRUE (find (items, 1004)->ticked);
    EXPECT_FALSE (find (items, 1005)->ticked);
    EXPECT_TRUE (find (items, 2000)->ticked);
}

TEST_F (StripRoutingMenus, PlaceholdersStandInForMissingChannels)
{
    struct Case
    {
        const char* name;
        bool device;
        std::vector<int> inputIds, outputIds;
    };

    // Without a device the input section has its header but no placeholder; 9999 appears once a
    // device is there with no input active. The output placeholder 9998 appears in both cases.
    const Case cases[] = {
        { "no device", false, { 300, 301, 302, 303, 999 }, { 1000, 9998, 2000 } },
        { "device without active channels",
          true,
          { 9999, 300, 301, 302, 303, 999 },
          { 1000, 9998, 2000 } },
    };

    engine->createTapeTracks (1); // no other track to bounce from

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->setAudioDeviceManager (nullptr);

        if (c.device)
        {
            // `none` stays empty. The active outputs are just the master pair, which is not
            // offered as an extra output.
            juce::BigInteger none, masters;
            masters.setRange (0, 2, true);
            useDevice (2, 2, none, masters);
        }

        const auto offer = StripRouting::gatherOffer (*engine, 0);
        const auto inputs = walk (StripRouting::buildInputMenu (offer, 0));
        const auto outputs = walk (StripRouting::buildOutputMenu (offer, {}, 0, 1));
        EXPECT_EQ (idsOf (inputs), c.inputIds);
        EXPECT_EQ (idsOf (outputs), c.outputIds);
        EXPECT_TRUE (headersOf (inputs).contains ("Hardware Inputs"));

        // Present in the second case only; whether it should be there has already been checked
        // through the id lists.
        if (auto* placeholder = find (inputs, 9999))
        {
            EXPECT_EQ (placeholder->text, "(No Inputs Enabled)");
            EXPECT_FALSE (placeholder->enabled);
        }

        EXPECT_EQ (find (outputs, 9998)->text, "(No extra outputs enabled)");
        EXPECT_FALSE (find (outputs, 9998)->enabled);
    }
}

TEST_F (StripRoutingMenus, ChannelsFrom24UpAreNotOffered)
{
    juce::BigInteger all;
    all.setRange (0, 32, true);
    useDevice (32, 32, all, all);
    engine->createTapeTracks (1);

    // Makes sure that the device really runs 32 channels, so that the limit seen below comes from
    // the offer and not from the device.
    EXPECT_EQ (manager->getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(),
               32);
    const auto offer = StripRouting::gatherOffer (*engine, 0);
    const auto inputs = idsOf (walk (StripRouting::buildInputMenu (offer, 0)));
    const auto outputs = idsOf (walk (StripRouting::buildOutputMenu (offer, {}, 0, 1)));

    EXPECT_EQ (
        std::count_if (inputs.begin(), inputs.end(), [] (int id) { return id >= 1 && id <= 24; }),
        24);
    // The last id is the pre-fader switch, 2000, and is left out of the search. The highest output
    // is then 1024, channel 23.
    EXPECT_EQ (*std::max_element (outputs.begin(), outputs.end() - 1), 1024);
    // The ids 1003 to 1024: 24 channels less the master pair.
    EXPECT_EQ (std::count_if (outputs.begin(), outputs.end(),
                              [] (int id) { return id > 1000 && id < 2000; }),
               22);
}
