/*
 * Checks that mouse gestures on the equalizer graph end up in the slot's stored bands and, after
 * an engine block, in the equalizer that plays. The static axis functions are pinned first because
 * the helpers build on them: nodeOf turns a band's stored frequency and gain into a pixel, and
 * drag presses, moves and releases from such a point. Display and test share one slot, so edits
 * are read straight from its fields. The painting tests compare snapshot pixels and count how
 * often the cached face is rendered.
 */
#include "PanelTestSupport.h"

#include "look/ModernLookAndFeel.h"
#include "panels/InteractiveEQDisplay.h"
#include "support/EngineFixture.h"

namespace
{
constexpr int eqWidth = 532, eqHeight = 185;

std::shared_ptr<SlotRack::InsertPlugin> makeEqualizer()
{
    return SlotRack::makeBuiltInEffect (SlotRack::equalizerType, -1, 48000.0, 256);
}

void drag (InteractiveEQDisplay& display, juce::Point<float> from, juce::Point<float> to)
{
    display.mouseDown (panelMouseAt (display, from));
    display.mouseDrag (panelMouseAt (display, to));
    display.mouseUp (panelMouseAt (display, to));
}

// Computed from the stored values on each call, because drags move the nodes and a pixel kept from
// before would miss the band.
juce::Point<float> nodeOf (const SlotRack::InsertPlugin& slot, int band)
{
    return { InteractiveEQDisplay::xForFrequency (slot.eqFreq[(size_t) band], eqWidth),
             InteractiveEQDisplay::yForGain (slot.eqGain[(size_t) band], eqHeight) };
}
} // namespace

TEST (InteractiveEQDisplay, AxesHitsAndQFollowTheTable)
{
    using D = InteractiveEQDisplay;
    EXPECT_NEAR (D::xForFrequency (20.0f, eqWidth), 0.0f, 1e-3f);
    EXPECT_NEAR (D::xForFrequency (20000.0f, eqWidth), (float) eqWidth, 1e-3f);
    EXPECT_NEAR (D::frequencyForX (D::xForFrequency (1234.0f, eqWidth), eqWidth), 1234.0f, 0.1f);
    EXPECT_FLOAT_EQ (D::gainForY (0.0f, eqHeight), 18.0f);
    EXPECT_FLOAT_EQ (D::yForGain (0.0f, eqHeight), eqHeight / 2.0f);

    const std::array<juce::Point<float>, 5> nodes{
        { { 100, 50 }, { 110, 50 }, { 300, 50 }, { 400, 50 }, { 500, 50 } }
    };
    // Nodes 0 and 1 are 10 px apart: x 104 is 4 px from the first and 6 px from the second, so
    // band 0 wins. At 105 both are 5 px away and the lower index is taken.
    EXPECT_EQ (D::bandNear (nodes, { 104, 50 }, 35), 0);
    EXPECT_EQ (D::bandNear (nodes, { 106, 50 }, 35), 1);
    EXPECT_EQ (D::bandNear (nodes, { 105, 50 }, 35), 0);
    EXPECT_EQ (D::bandNear (nodes, { 200, 50 }, 35), -1);
    // The x matches node 2 exactly, but 25 px of height exceed the radius of 20, so vertical
    // distance counts too.
    EXPECT_EQ (D::bandNear (nodes, { 300, 75 }, 20), -1);

    EXPECT_EQ (D::qThumbX (0.1f, eqWidth), eqWidth - 160);
    EXPECT_EQ (D::qThumbX (10.0f, eqWidth), eqWidth - 25);
    EXPECT_FLOAT_EQ (D::qForX (eqWidth - 160.0f, eqWidth), 0.1f);
    // The thumb ends at x 507 for a Q of 10; 522 lies 15 px beyond that and is held at 10.
    EXPECT_FLOAT_EQ (D::qForX (eqWidth - 10.0f, eqWidth), 10.0f);
    EXPECT_EQ (D::nodeLabel (1000.0f, 3.5f), "1000Hz  +3.5dB");
    EXPECT_EQ (D::nodeLabel (60.0f, -2.0f), "60Hz  -2.0dB");
}

TEST (InteractiveEQDisplay, DragsWheelAndQControlEditTheStoredBands)
{
    const auto slot = makeEqualizer();
    InteractiveEQDisplay display (slot);
    display.setSize (eqWidth, eqHeight);

    struct Case
    {
        const char* name;
        int band;
        juce::Point<float> to;
        // A negative hz marks a row whose frequency isn't checked.
        float hz, db;
    };

    // The order matters: band 0 comes last and stays selected, so the Q drags after the loop edit
    // eqQ[0]. At y 90 the node is 2.5 px above the 0 dB line at 92.5, and 2.5 / 92.5 x 18 gives
    // about 0.5 dB.
    for (const auto& c : { Case{ "left edge", 1, { -40, 90 }, 20.0f, 0.5f },
                           Case{ "past the right edge", 3, { 900, 90 }, 20000.0f, 0.5f },
                           Case{ "above the top", 0, { 100, -30 }, -1.0f, 18.0f } })
    {
        SCOPED_TRACE (c.name);
        drag (display, nodeOf (*slot, c.band), c.to);

        if (c.hz > 0.0f)
        {
            EXPECT_NEAR (slot->eqFreq[(size_t) c.band].load(), c.hz, c.hz * 1e-4f);
        }

        EXPECT_NEAR (slot->eqGain[(size_t) c.band].load(), c.db, 0.2f);
        EXPECT_EQ (display.getSelectedBand(), c.band);
        EXPECT_EQ (display.getDragBand(), -1);
    }

    // The Q track sweeps the selected band from 0.1 to 10.
    drag (display, { eqWidth - 100.0f, eqHeight - 15.0f }, { eqWidth - 10.0f, eqHeight - 15.0f });
    EXPECT_FLOAT_EQ (slot->eqQ[0].load(), 10.0f);
    drag (display, { eqWidth - 100.0f, eqHeight - 15.0f }, { eqWidth - 160.0f, eqHeight - 15.0f });
    EXPECT_FLOAT_EQ (slot->eqQ[0].load(), 0.1f);

    // A node in the Q area is never dragged from there.
    slot->eqFreq[4] = InteractiveEQDisplay::frequencyForX (eqWidth - 100.0f, eqWidth);
    slot->eqGain[4] = InteractiveEQDisplay::gainForY (eqHeight - 15.0f, eqHeight);
    const auto before = slot->eqFreq[4].load();
    drag (display, { eqWidth - 100.0f, eqHeight - 15.0f }, { 50, 50 });
    EXPECT_FLOAT_EQ (slot->eqFreq[4].load(), before);
    EXPECT_EQ (display.getSelectedBand(), 0);

    // One notch up lowers Q by 5 x deltaY, never below 0.1.
    slot->eqQ[2] = 1.0f;
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.1f;
    display.mouseWheelMove (panelMouseAt (display, nodeOf (*slot, 2)), wheel);
    EXPECT_FLOAT_EQ (slot->eqQ[2].load(), 0.5f);
    // 5 x 1.0 would take 0.5 down to -4.5, so the lower limit decides the result.
    wheel.deltaY = 1.0f;
    display.mouseWheelMove (panelMouseAt (display, nodeOf (*slot, 2)), wheel);
    EXPECT_FLOAT_EQ (slot->eqQ[2].load(), 0.1f);

    // Q moves against the pinch scale: a factor of 0.5 doubles it from 0.1 to 0.2.
    display.mouseMagnify (panelMouseAt (display, nodeOf (*slot, 2)), 0.5f);
    EXPECT_FLOAT_EQ (slot->eqQ[2].load(), 0.2f);
}

TEST (InteractiveEQDisplay, WithoutASlotOnlyTheGridShows)
{
    InteractiveEQDisplay empty (nullptr);
    empty.setSize (eqWidth, eqHeight);
    empty.mouseDown (panelMouseAt (empty, { 10, 10 }));
    EXPECT_EQ (empty.getSelectedBand(), 2);
    EXPECT_FALSE (empty.isDraggingQ());

    const auto slot = makeEqualizer();
    InteractiveEQDisplay full (slot);
    full.setSize (eqWidth, eqHeight);

    const auto bare = empty.createComponentSnapshot (empty.getLocalBounds());
    const auto drawn = full.createComponentSnapshot (full.getLocalBounds());
    const auto node = nodeOf (*slot, 2).toInt();
    EXPECT_NE (bare.getPixelAt (node.x, node.y), drawn.getPixelAt (node.x, node.y));
    EXPECT_EQ (bare.getPixelAt (5, 5), drawn.getPixelAt (5, 5));
}

TEST (InteractiveEQDisplay, PaintsReuseTheCurvesUntilABandOrTheLookChanges)
{
    const auto slot = makeEqualizer();
    InteractiveEQDisplay display (slot);
    display.setSize (eqWidth, eqHeight);
    const auto paint = [&display]
    { return display.createComponentSnapshot (display.getLocalBounds(), true, 2.0f); };

    const auto before = paint();
    paint();
    EXPECT_EQ (display.getFace().getRenderCount(), 1);

    // A band's gain pulled up: its curve moves, and the next paint shows it.
    const auto node = nodeOf (*slot, 2);
    drag (display, node, node.translated (0.0f, -40.0f));
    const auto after = paint();
    EXPECT_EQ (display.getFace().getRenderCount(), 2);
    // Snapshot pixels are twice the component's. The sample lies 30 px above the old node and 10
    // px below the new one, in the strip the curve moved through.
    const auto x = juce::roundToInt (node.x * 2.0f), y = juce::roundToInt ((node.y - 30.0f) * 2.0f);
    EXPECT_NE (before.getPixelAt (x, y), after.getPixelAt (x, y));

    // Selecting another band moves no curve: the nodes are drawn over the kept face.
    display.mouseDown (panelMouseAt (display, nodeOf (*slot, 4)));
    display.mouseUp (panelMouseAt (display, nodeOf (*slot, 4)));
    paint();
    EXPECT_EQ (display.getFace().getRenderCount(), 2);

    ModernLookAndFeel flat;
    {
        const ScopedDefaultLook look (flat);
        paint();
        EXPECT_EQ (display.getFace().getRenderCount(), 3) << "the flat look draws its own face";
    }
}

// GoogleTest doesn't allow TEST and TEST_F under one suite name, so the engine test needs its own.
class InteractiveEQDisplayEngineTest : public EngineFixture
{
};

TEST_F (InteractiveEQDisplayEngineTest, NextBlockPlaysTheEditedBand)
{
    prepare();
    engine->addBuiltInEffect (SlotRack::equalizerType, -1, SlotRack::masterInsertList);
    const auto slot = engine->getSlots().masterInserts.front();
    InteractiveEQDisplay display (slot);
    display.setSize (eqWidth, eqHeight);
    drag (display, nodeOf (*slot, 2), { 300.0f, 40.0f });

    run (shape.blockSize);

    const auto& band = slot->equalizer->getBandSettings (2);
    EXPECT_FLOAT_EQ (band.frequencyHz, slot->eqFreq[2].load());
    EXPECT_FLOAT_EQ (band.gainDb, slot->eqGain[2].load());
    EXPECT_FLOAT_EQ (band.q, slot->eqQ[2].load());
    // The comparisons above would also hold if the drag had missed the node. Height 40 is 52.5 px
    // above the middle, about 10 dB, so passing 5 dB proves the edit arrived.
    EXPECT_GT (band.gainDb, 5.0f);
}
