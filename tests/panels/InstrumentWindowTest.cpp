/*
 * Checks how instrument windows are sized and how they open and close. The size arithmetic
 * consists of plain functions tested by table, and the wrapper, which scales a panel of fixed
 * design size into the room it gets, is tested around an empty component. The last fixture opens
 * real windows on engine slots and follows them through resizing, closing, focus changes and the
 * removal of a slot. The keyboard setting and the last widths are static, so they carry over
 * between windows.
 */
#include "PanelTestSupport.h"

#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"
#include "panels/InstrumentWindowSizing.h"
#include "panels/InternalInstrumentWindow.h"
#include "panels/SynthPanel.h"
#include "support/EngineFixture.h"

TEST (InstrumentWindowSizing, OpensAndRefitsAsTheTableSays)
{
    using namespace InstrumentWindowSizing;
    const juce::Rectangle<int> area (0, 0, 1920, 1040);

    struct Case
    {
        const char* name;
        Sizes sizes;
        int width, height, minWidth, minHeight, maxWidth, maxHeight;
    };

    // At half the design's size every text still reads: the sizes of the
    // panels' table alone.
    constexpr auto half = 0.5f;
    // Texts that read down to 0.9 of their size: no window is narrower, and
    // one opens that wide where the work area holds it.
    constexpr auto readable = 0.9f;
    const juce::Rectangle<int> laptop (0, 0, 1366, 768);

    // A height follows from the width and the design's aspect ratio, cut to a whole number: three
    // quarters of 1350 is 1012, and 1012 / (1350 / 480) = 359.8 gives 359. A shown keyboard adds
    // 320 to the design height, so the mono's 1100 by 555 becomes 1100 by 875, and an area 1040
    // high limits its width to 1307. On the laptop 0.9 of that design, 990 by 787, is too tall, so
    // least and opening width both drop to 965.
    const Case cases[] = {
        { "first stage keyboard, keyboard hidden", opening (5, false, 0, area, half), 1012, 359,
          675, 240, 1920, 682 },
        { "first mono, keyboard shown", opening (1, true, 0, area, half), 825, 656, 550, 437, 1307,
          1040 },
        { "a remembered mono width", opening (1, false, 1000, area, half), 1000, 504, 550, 277,
          1920, 968 },
        { "a rhythm machine ignores the keyboard", opening (2, true, 0, area, half), 1350, 480, 675,
          240, 1920, 682 },
        { "a small display: at least the least size",
          opening (4, false, 0, juce::Rectangle<int> (0, 0, 800, 300), half), 675, 249, 675, 249,
          800, 296 },
        { "no display: no clamps", opening (3, false, 0, std::nullopt, half), 1012, 416, 675, 277,
          2700, 1110 },
        { "poly keyboard on at 1012", refit (1350, 555, true, 1012, 0, area, half), 1012, 655, 675,
          437, 1604, 1040 },
        { "poly keyboard off at 1012", refit (1350, 555, false, 1012, 0, area, half), 1012, 416,
          675, 277, 1920, 789 },
        { "a remembered width wins in a refit", refit (1100, 555, false, 900, 1000, area, half),
          1000, 504, 550, 277, 1920, 968 },
        { "first stage keyboard, its texts readable", opening (5, false, 0, area, readable), 1215,
          432, 1215, 432, 1920, 682 },
        { "a rhythm machine on a laptop", opening (2, false, 0, laptop, readable), 1266, 450, 1215,
          432, 1366, 485 },
        { "mono with the keyboard on a laptop: as wide as the height allows",
          opening (1, true, 0, laptop, readable), 965, 767, 965, 767, 965, 768 },
        { "poly keyboard on, its texts readable", refit (1350, 555, true, 1012, 0, area, readable),
          1215, 787, 1215, 787, 1604, 1040 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.sizes.width, c.width);
        EXPECT_EQ (c.sizes.height, c.height);
        EXPECT_EQ (c.sizes.minWidth, c.minWidth);
        EXPECT_EQ (c.sizes.minHeight, c.minHeight);
        EXPECT_EQ (c.sizes.maxWidth, c.maxWidth);
        EXPECT_EQ (c.sizes.maxHeight, c.maxHeight);
    }

    // At y = 900 the window would end below the area, so it moves up to 1040 - 655 = 385. One
    // taller than the area starts at its top and overhangs below.
    EXPECT_EQ (refitBounds ({ 100, 900 }, 1012, 655, area),
               juce::Rectangle<int> (100, 385, 1012, 655));
    EXPECT_EQ (refitBounds ({ 100, 50 }, 1012, 1200, area).getY(), 0);
    // The window manager's frame stays on the work area too: its bottom edge
    // and, for a window taller than the area, its title bar.
    const juce::BorderSize<int> frame (22, 1, 5, 1);
    // The bottom border takes its 5 pixels as well: 1040 - 5 - 655 = 380.
    EXPECT_EQ (refitBounds ({ 100, 900 }, 1012, 655, area, frame),
               juce::Rectangle<int> (100, 380, 1012, 655));
    EXPECT_EQ (refitBounds ({ 100, 50 }, 1012, 1200, area, frame).getY(), 22);
    // Type 9 lies outside the types opened above and yields the poly synthesizer's entry.
    EXPECT_STREQ (panelType (9).title, "KVL Quillan Poly Synthesizer");
}

TEST (InstrumentScalingWrapper, ScalesCentresAndFillsPerLook)
{
    InstrumentScalingWrapper wrapper (std::make_unique<juce::Component>(), 1350, 480);
    wrapper.setSize (1350, 960);
    // The scale is the smaller of 1350 / 1350 and 960 / 480, and the spare height is halved: (960
    // - 480) / 2 = 240. The panel's own bounds keep the design size; only the transform changes.
    // At 675 by 480 the scale is 0.5, the panel 240 high and the offset 120.
    const auto t = wrapper.getPanel().getTransform();
    EXPECT_FLOAT_EQ (t.mat00, 1.0f);
    EXPECT_FLOAT_EQ (t.mat12, 240.0f);
    EXPECT_EQ (wrapper.getPanel().getBounds(), juce::Rectangle<int> (0, 0, 1350, 480));

    wrapper.setSize (675, 480);
    EXPECT_FLOAT_EQ (wrapper.getPanel().getTransform().mat00, 0.5f);
    EXPECT_FLOAT_EQ (wrapper.getPanel().getTransform().mat12, 120.0f);

    // Pixel (2, 2) lies in the empty band above the panel, so it shows the wrapper's own fill.
    EXPECT_EQ (wrapper.createComponentSnapshot ({ 0, 0, 10, 10 }).getPixelAt (2, 2),
               juce::Colour (0xffa0a0a0));

    struct Case
    {
        const char* name;
        bool dark;
        juce::Colour fill;
    };

    for (const auto& c : { Case{ "light flat look", false, {} },
                           Case{ "dark flat look", true, juce::Colours::black } })
    {
        SCOPED_TRACE (c.name);
        ModernLookAndFeel flat;
        flat.cBg = ModernLookAndFeel::defaultColour (ModernLookAndFeel::bg, c.dark);
        // Declared after flat, so this scope ends before flat is destroyed.
        ScopedDefaultLook scoped (flat);
        const auto expected = c.dark ? c.fill : flat.cBg;
        EXPECT_EQ (wrapper.createComponentSnapshot ({ 0, 0, 10, 10 }).getPixelAt (2, 2), expected);
    }
}

class InstrumentWindowTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        // A window that closed during its test has left a null pointer here, and deleting null
        // does nothing. The others go before the base teardown, as they were built on the engine.
        for (auto& window : windows)
            delete window.getComponent();

        // Without this reset, the next test's windows would open with this test's keyboard setting
        // and widths.
        InternalInstrumentWindow::instrumentKeyboardShown = false;
        InternalInstrumentWindow::lastInstrumentWindowWidth = {};
        EngineFixture::TearDown();
    }

    // The returned reference is valid only until its window closes; a test that outlasts the
    // window needs a safe pointer.
    InternalInstrumentWindow& open (int slotIndex)
    {
        auto* window = new InternalInstrumentWindow (
            *engine, engine->getSlots().instrumentSlots[(size_t) slotIndex]);
        windows.add (window);
        return *window;
    }

    juce::Array<juce::Component::SafePointer<InternalInstrumentWindow>> windows;
};

TEST_F (InstrumentWindowTest, RemembersWidthsPerTypeAndRefitsWithTheKeyboard)
{
    engine->addBuiltInInstrument (SlotRack::monoSynthType);
    engine->addBuiltInInstrument (SlotRack::polySynthType);

    auto& mono = open (0);
    EXPECT_EQ (mono.getName(), "KVL Ostrel Mono Synthesizer");
    mono.setSize (1050, 529);
    mono.closeButtonPressed();
    runMessageLoop (30);

    auto& monoAgain = open (0);
    EXPECT_EQ (monoAgain.getWidth(), 1050);
    auto& poly = open (1);
    // Three quarters of the design, or more where the texts need it.
    const auto first = juce::jmax (InstrumentWindowSizing::firstWidth (3),
                                   (int) std::ceil (1350.0 * MachineFonts::leastScale()));
    EXPECT_EQ (poly.getWidth(), first);

    auto& panel = dynamic_cast<SynthPanel&> (poly.getWrapper().getPanel());
    panel.setKeyboardShown (true);
    EXPECT_EQ (poly.getWidth(), first);
    // The width stays and only the height follows the keyboard: a width of 1012 gives 655 with it
    // and 416 without.
    EXPECT_EQ (poly.getHeight(), (int) (first / (1350.0 / 875.0)));
    EXPECT_NE (panel.getKeyboard(), nullptr);
    EXPECT_EQ (poly.getWrapper().designHeight, 875);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1350, 875));

    panel.setKeyboardShown (false);
    EXPECT_EQ (poly.getHeight(), (int) (first / (1350.0 / 555.0)));
    EXPECT_EQ (panel.getKeyboard(), nullptr);
}

TEST_F (InstrumentWindowTest, EscapeClosesCtrlTabMovesOnAndARemovedSlotCloses)
{
    engine->addBuiltInInstrument (SlotRack::rhythmMachineType);
    engine->addBuiltInInstrument (SlotRack::stageKeyboardType);
    juce::Component::SafePointer<InternalInstrumentWindow> first (&open (0));
    juce::Component::SafePointer<InternalInstrumentWindow> second (&open (1));
    EXPECT_EQ (second->getName(), "KVL Stage Keyboard");

    // Activation arrives while the message loop runs, so it is waited for. The Ctrl+Tab check
    // means nothing unless the second window is active first, hence the ASSERT.
    ASSERT_TRUE (runPanelLoopUntil ([&] { return second->isActiveWindow(); }));
    EXPECT_TRUE (second->keyPressed (
        juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (runPanelLoopUntil ([&] { return first->isActiveWindow(); }));

    EXPECT_TRUE (first->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (runPanelLoopUntil ([&] { return first == nullptr; }));

    engine->removeInstrument (1);
    // Removing the instrument leaves its window open until the slot check, called by hand here,
    // finds the slot gone. The ASSERT guards the dereference that follows.
    ASSERT_NE (second, nullptr);
    second->runSlotCheck();
    EXPECT_TRUE (runPanelLoopUntil ([&] { return second == nullptr; }));
}
