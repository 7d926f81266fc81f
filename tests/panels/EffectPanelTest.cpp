/*
 * Covers the built-in effect panels from their text and geometry helpers up to whole editors and
 * the window around them. An editor given a slot works on that insert's fields, while one given
 * null works on the engine's parameters for an aux return. Controls are found by component ID,
 * moved with notification and then compared with what was stored. Typed values, for which the
 * instrument panels are tested too, must come back in the wording their boxes show. The last tests
 * cover idle repaints, a window whose slot is removed, and legibility in each look.
 */
#include "panels/BuiltInEffectEditor.h"
#include "panels/BuiltInInstrumentEditor.h"
#include "panels/BuiltInKeyboardEditor.h"
#include "panels/BuiltInPolySynthEditor.h"
#include "panels/BuiltInTannerinEditor.h"
#include "panels/EffectPanelGeometry.h"
#include "panels/EffectPanelText.h"
#include "panels/InternalEffectWindow.h"

#include "look/FlatDefaultLook.h"
#include "support/EngineFixture.h"
#include "support/TextContrast.h"

#include <cmath>
#include <optional>

using Layer = BuiltInEffectEditor::ContentLayer;

// Calls the text helpers directly, without an engine or editor, so a failure here points at the
// wording and not at a control.
TEST (EffectPanelText, ValueTextsFollowTheTable)
{
    struct Case
    {
        const char* name;
        juce::String text, expected;
    };

    using namespace EffectPanelText;
    // A synced echo time picks one of six divisions by the whole part of (ms - 50) / 950 * 5.99.
    // For 300 that is 1.58, entry 1, "1/4 D"; 1000 gives 5.99, still entry 5, so the top end stays
    // inside the list. An unsynced speed runs as 0.1 + 14.9 * value, from 0.1 to 15.0 Hz. The
    // distortion mode shows a percentage even with sync on.
    const Case cases[] = {
        { "echo time", echoTime (300, false), "300 ms" },
        { "synced echo time", echoTime (300, true), "1/4 D" },
        { "synced echo 1000", echoTime (1000, true), "1/16" },
        { "synced echo 50", echoTime (50, true), "1/2" },
        { "speed 1", modulatorSpeed (1.0, 0, false), "15.0 Hz" },
        { "speed 0", modulatorSpeed (0.0, 0, false), "0.1 Hz" },
        { "synced speed 0.5", modulatorSpeed (0.5, 0, true), "1/4" },
        { "synced speed 1", modulatorSpeed (1.0, 0, true), "1/32" },
        { "distort mix", modulatorSpeed (0.5, distortMode, true), "50 %" },
        { "pan near centre", pan (-0.005), "C" },
        { "pan left", pan (-0.5), "L 50" },
        { "pan right", pan (0.2), "R 20" },
        { "attack", attack (0.8), "0.80 ms" },
        { "input +3", decibel (3.0), "+3.0 dB" },
        { "input 0", decibel (0.0), "0.0 dB" },
        { "input -6", decibel (-6.0), "-6.0 dB" },
        { "release", release (499.6), "500 ms" },
        { "integer", integer (49.5), "50" },
        { "percent", percent (0.333), "33 %" },
        { "reverb title", windowTitle (1), "KVL Analog Reverb" },
        { "unknown title", windowTitle (9), "KVL Multi-Modulator" },
        { "fet panel title", panelTitle (7), "KVL Tovrik" },
        { "echo panel title", panelTitle (2), "KVL TAPE ECHO" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.text, c.expected);
    }
}

TEST (EffectPanelGeometry, InnerAreaRowsAndNeedle)
{
    using namespace EffectPanelGeometry;
    // The centre is taken in whole pixels: 57 + 592 / 2 = 353 across and 23 + 305 / 2 = 175 down,
    // the half pixel being dropped. The meter face begins 90 left of and 55 above that point.
    const auto inner = innerArea (700, 354);
    EXPECT_EQ (inner.x0, 57);
    EXPECT_EQ (inner.y0, 23);
    EXPECT_EQ (inner.width, 592);
    EXPECT_EQ (inner.height, 305);
    EXPECT_EQ (inner.cx(), 353);
    EXPECT_EQ (inner.cy(), 175);
    EXPECT_EQ (meterFace (inner).getPosition(), juce::Point<int> (263, 120));

    // Each further control takes 20 pixels off the spacing, so a fuller row still fits the face.
    for (const auto& [visible, spacing] : { std::pair{ 4, 135 }, { 5, 115 }, { 6, 95 } })
        EXPECT_EQ (rowSpacing (visible), spacing) << visible;

    // 0 dB of reduction at the 0 mark, 20 dB at the -20 mark, stopped beyond.
    EXPECT_NEAR (needleAngle (0.0f), scaleAngle (0.0f), 1e-5f);
    // Reduction is a positive number but the scale is printed in negative dB, so the sign flips
    // between the two calls.
    EXPECT_NEAR (needleAngle (20.0f), scaleAngle (-20.0f), 1e-5f);
    // Beyond the end of the scale the needle rests at -0.75, so heavy reduction cannot swing it
    // off the face.
    EXPECT_FLOAT_EQ (needleAngle (30.0f), -0.75f);
}

// Adds a prepared engine and a way to make loose effect slots. Tests of aux returns pass null
// instead of a slot.
class EffectPanelTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        prepare();
    }

    std::shared_ptr<SlotRack::InsertPlugin> insert (int type)
    {
        // The slot is made on its own and not put in the rack, so the returned pointer is what a
        // test holds it by. The sample rate and block size match those of the fixture.
        return SlotRack::makeBuiltInEffect (type, -1, shape.sampleRate, shape.blockSize);
    }

    /** The visible controls' bounds in face units, keyed by caption or ID. */
    static juce::StringArray visibleCaptions (Layer& layer)
    {
        juce::StringArray captions;

        for (auto* label : layer.labels)
            if (label->isVisible())
                captions.add (label->getText() + "@" + label->getBounds().toString());

        return captions;
    }
};

// An insert has no pan control, so its row has one control fewer than the same effect on an aux
// return and is spaced wider.
TEST_F (EffectPanelTest, RowsSpaceByTheirVisibleControls)
{
    struct Case
    {
        const char* name;
        int type;
        bool insertMode;
        int visible, spacing;
    };

    const Case cases[] = {
        { "reverb insert: no pan", 1, true, 4, 135 },
        { "reverb aux", 1, false, 5, 115 },
        { "echo insert: no pan", 2, true, 5, 115 },
        { "echo aux", 2, false, 6, 95 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The insert flag becomes the presence of a slot: null is what makes the editor an aux
        // panel.
        BuiltInEffectEditor editor (*engine, c.type, c.insertMode ? insert (c.type) : nullptr);
        auto& layer = editor.getContent();
        juce::Array<juce::Label*> shown;

        // Hidden captions stay in the list, so they are filtered out before neighbours are
        // measured.
        for (auto* label : layer.labels)
            if (label->isVisible())
                shown.add (label);

        ASSERT_EQ (shown.size(), c.visible);
        EXPECT_EQ (shown[1]->getX() - shown[0]->getX(), c.spacing);
        // The row's centre line lies 12 pixels below the face's centre at 175, so the 24 pixel
        // high box starts exactly at 175.
        EXPECT_EQ (layer.combo.getBounds().getCentreY(), 175 + 12);
        // The first column belongs to the combo box, so slider 0 stands under caption 1, set in by
        // 15 pixels.
        EXPECT_EQ (layer.sliders[0].getBounds().getX(), shown[1]->getX() + 15);
    }
}

// Moves each insert control once and checks three things together: where it lies, which field it
// writes and that the reel is marked as changed.
TEST_F (EffectPanelTest, InsertControlsWriteTheirSlotAndMarkTheReel)
{
    using Slot = SlotRack::InsertPlugin;

    struct Case
    {
        int type;
        const char* id;
        // For a combo box this is the zero-based choice, for a button the state after one click,
        // and for a slider the value itself.
        double value;
        // Reads the field as a float whatever its type, so one comparison serves numbers, choices
        // and switches alike.
        std::function<float (const Slot&)> stored;
        // Rows are centred on 353. The five echo insert columns stand 115 apart with centres at
        // 123, 238, 353, 468 and 583, so the third knob, 70 wide, starts at 353 - 35 = 318.
        juce::Rectangle<int> bounds;
    };

    // The layout of every control at 700 x 354: cx 353, cy 175, x0 57, y0 23.
    const Case cases[] = {
        { 1,
          "INT_REV_TYPE",
          3,
          [] (const Slot& s) { return (float) s.revType; },
          { 106, 175, 90, 24 } },
        { 1,
          "INT_REV_DECAY",
          0.25,
          [] (const Slot& s) { return s.revDecay.load(); },
          { 251, 170, 70, 85 } },
        { 1,
          "INT_REV_DAMP",
          0.75,
          [] (const Slot& s) { return s.revDamp.load(); },
          { 386, 170, 70, 85 } },
        { 1,
          "INT_REV_MIX",
          0.1,
          [] (const Slot& s) { return s.revMix.load(); },
          { 521, 170, 70, 85 } },
        { 2,
          "INT_ECHO_AGE",
          2,
          [] (const Slot& s) { return (float) s.echoAge; },
          { 78, 175, 90, 24 } },
        { 2,
          "INT_ECHO_DRIVE",
          3,
          [] (const Slot& s) { return s.echoDrive.load(); },
          { 203, 170, 70, 85 } },
        { 2,
          "INT_ECHO_TIME",
          640,
          [] (const Slot& s) { return s.echoTime.load(); },
          { 318, 170, 70, 85 } },
        { 2,
          "INT_ECHO_FB",
          1.1,
          [] (const Slot& s) { return s.echoFb.load(); },
          { 433, 170, 70, 85 } },
        { 2,
          "INT_ECHO_MIX",
          0.3,
          [] (const Slot& s) { return s.echoMix.load(); },
          { 548, 170, 70, 85 } },
        { 2,
          "INT_ECHO_SYNC",
          1,
          [] (const Slot& s) { return s.echoSync ? 1.0f : 0.0f; },
          { 316, 260, 74, 20 } },
        { 3,
          "INT_LA_MODE",
          1,
          [] (const Slot& s) { return (float) s.laMode; },
          { 308, 270, 90, 24 } },
        { 3,
          "INT_LA_GAIN",
          70,
          [] (const Slot& s) { return s.laGain.load(); },
          { 126, 155, 75, 91 } },
        { 3,
          "INT_LA_PEAK",
          40,
          [] (const Slot& s) { return s.laReduction.load(); },
          { 506, 155, 75, 91 } },
        { 4,
          "INT_GN_LVL",
          -4,
          [] (const Slot& s) { return s.gainLevel.load(); },
          { 303, 135, 100, 116 } },
        { 6,
          "MFX_MODE_4",
          1,
          [] (const Slot& s) { return s.mfxType == 4 ? 1.0f : 0.0f; },
          { 396, 78, 73, 26 } },
        { 6,
          "INT_MFX_P1",
          0.9,
          [] (const Slot& s) { return s.mfxP1.load(); },
          { 194, 139, 68, 84 } },
        { 6,
          "INT_MFX_P2",
          0.2,
          [] (const Slot& s) { return s.mfxP2.load(); },
          { 444, 139, 68, 84 } },
        { 6,
          "INT_MFX_SYNC",
          1,
          [] (const Slot& s) { return s.mfxSync ? 1.0f : 0.0f; },
          { 532, 164, 75, 24 } },
        { 7,
          "INT_FET_RATIO",
          4,
          [] (const Slot& s) { return (float) s.fetRatio; },
          { 308, 270, 90, 24 } },
        { 7,
          "INT_FET_IN",
          3,
          [] (const Slot& s) { return s.fetInput.load(); },
          { 76, 160, 64, 80 } },
        { 7,
          "INT_FET_OUT",
          -3,
          [] (const Slot& s) { return s.fetOutput.load(); },
          { 171, 160, 64, 80 } },
        { 7,
          "INT_FET_ATT",
          0.5,
          [] (const Slot& s) { return s.fetAttack.load(); },
          { 471, 160, 64, 80 } },
        { 7,
          "INT_FET_REL",
          900,
          [] (const Slot& s) { return s.fetRelease.load(); },
          { 566, 160, 64, 80 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        engine->ejectReel();
        // Asserted before the edit, because the mark checked at the end means something only if it
        // was clear here.
        ASSERT_FALSE (engine->isReelChanged());
        // A new slot for each case, so no case depends on values an earlier one left behind.
        const auto slot = insert (c.type);
        BuiltInEffectEditor editor (*engine, c.type, slot);
        auto* control = editor.getContent().findControl (c.id);
        ASSERT_NE (control, nullptr);
        EXPECT_EQ (control->getBounds(), c.bounds);

        // The control's real type decides how it is moved. Combo IDs begin at 1, so the choice
        // goes up by one: 3 for the reverb type selects ID 4 and must be stored as 3.
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
            slider->setValue (c.value, juce::sendNotificationSync);
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (control))
            combo->setSelectedId ((int) c.value + 1, juce::sendNotificationSync);
        else if (auto* button = dynamic_cast<juce::Button*> (control))
            button->triggerClick();

        // A button's click is posted and arrives only when messages are dispatched; sliders and
        // boxes have already been notified by now.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_FLOAT_EQ (c.stored (*slot), (float) c.value);
        EXPECT_TRUE (engine->isReelChanged());
    }
}

namespace
{
/** The knob of that component ID anywhere under `root`, or null. */
juce::Slider* findKnob (juce::Component& root, const juce::String& id)
{
    // Searches depth first and tests a child before its descendants. The root itself is not
    // tested, and with a repeated ID the first match wins.
    for (auto* child : root.getChildren())
    {
        if (auto* knob = dynamic_cast<juce::Slider*> (child);
            knob != nullptr && child->getComponentID() == id)
            return knob;

        if (auto* knob = findKnob (*child, id))
            return knob;
    }

    return nullptr;
}

/** Types `text` into the knob's value box and commits it, as a user would. */
void typeInto (juce::Slider& knob, const juce::String& text)
{
    // JUCE's slider keeps its value box as a child label, so the first label found is taken to be
    // that box.
    for (auto* child : knob.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
        {
            // The synchronous notification makes the slider parse the text and take the value
            // before this call returns.
            box->setText (text, juce::sendNotificationSync);
            return;
        }

    // FAIL returns from this function only, so the calling test carries on and may report further
    // failures for the same case.
    FAIL() << "no value box";
}
} // namespace

// Types a text into a knob's box, then checks the value read from it and the text made again from
// that value. The two directions must agree, or a user could not retype what the box shows.
TEST_F (EffectPanelTest, TypedValuesAreReadAsTheirBoxesShowThem)
{
    using Slot = SlotRack::InsertPlugin;
    // Below every effect type used here, so it cannot be mistaken for one; 0 is taken as well, for
    // instruments.
    constexpr int aux = -1; // an effect of the aux returns, without slot

    struct Case
    {
        const char* name;
        int effect;     // an effect type; aux: the type in `instrument`
        int instrument; // an instrument type when `effect` is 0
        const char* id;
        const char* typed;
        double value;
        const char* shows;
        // Puts the slot in the mode a case needs, before the editor is built. It is given the slot
        // itself, so it may be set only for insert cases, where the slot is not null.
        std::function<void (Slot&)> setUp = {};
    };

    using namespace EffectPanelText;
    // A typed division lands in the middle of its band, clear of both edges. "1/4" is entry 2, so
    // the synced echo time becomes 50 + 950 * 2.5 / 5.99, about 446.5 ms, which reads back as
    // "1/4". A rate in Hz inverts 0.1 + 14.9 * value: 3.1 Hz gives 3.0 / 14.9, about 0.201. In the
    // stage keyboard's bass box, +6 dB stands for 0.5.
    const Case cases[] = {
        // A bare number in a percent box is a percentage.
        { "reverb mix, bare", 1, 0, "INT_REV_MIX", "30", 0.3, "30 %" },
        { "reverb mix, with %", 1, 0, "INT_REV_MIX", "30 %", 0.3, "30 %" },
        { "reverb mix, a fraction is a fraction of a percent", 1, 0, "INT_REV_MIX", "0.3", 0.003,
          "0 %" },
        { "reverb decay, tight %", 1, 0, "INT_REV_DECAY", "45%", 0.45, "45 %" },
        { "reverb damping, all", 1, 0, "INT_REV_DAMP", "100", 1.0, "100 %" },
        { "aux reverb mix", aux, 1, "INT_REV_MIX", "30", 0.3, "30 %" },
        { "aux reverb pan", aux, 1, "INT_REV_PAN", "L 50", -0.5, "L 50" },
        { "echo feedback", 2, 0, "INT_ECHO_FB", "90", 0.9, "90 %" },
        { "echo feedback past 100", 2, 0, "INT_ECHO_FB", "120", 1.2, "120 %" },
        { "echo mix", 2, 0, "INT_ECHO_MIX", "25", 0.25, "25 %" },
        { "aux echo feedback", aux, 2, "INT_ECHO_FB", "60", 0.6, "60 %" },
        { "echo time", 2, 0, "INT_ECHO_TIME", "300 ms", 300.0, "300 ms" },
        { "synced echo time by its division", 2, 0, "INT_ECHO_TIME", "1/4",
          50.0 + 950.0 * 2.5 / 5.99, "1/4", [] (Slot& s) { s.echoSync = true; } },
        { "modulator amount", 6, 0, "INT_MFX_P1", "40", 0.4, "40 %" },
        { "distortion mix", 6, 0, "INT_MFX_P2", "70", 0.7, "70 %",
          [] (Slot& s) { s.mfxType = distortMode; } },
        { "modulator rate in Hz", 6, 0, "INT_MFX_P2", "3.1 Hz", 3.0 / 14.9, "3.1 Hz" },
        { "synced modulator rate by its division", 6, 0, "INT_MFX_P2", "1/8", 3.5 / 5.99, "1/8",
          [] (Slot& s) { s.mfxSync = true; } },
        // The synthesizer panels' knobs read a number in the unit their box shows.
        { "mono cutoff in kHz", 0, SlotRack::monoSynthType, "CUTOFF", "2 kHz", 2000.0, "2.0 kHz" },
        { "mono glide, bare", 0, SlotRack::monoSynthType, "GLIDE", "250", 250.0, "250 ms" },
        { "mono resonance, unitless", 0, SlotRack::monoSynthType, "RES", "0.5", 0.5, "0.5" },
        { "poly tune in cents", 0, SlotRack::polySynthType, "TUNE", "-25 ct", -25.0, "-25 ct" },
        { "poly octave", 0, SlotRack::polySynthType, "O1OCT", "+1", 1.0, "+1" },
        { "slide delay in seconds", 0, SlotRack::tannerinType, "LFODELAY", "0.5 s", 500.0,
          "500 ms" },
        { "slide interval", 0, SlotRack::tannerinType, "TUNE2", "+7 st", 7.0, "+7 st" },
        { "stage bass in dB", 0, SlotRack::stageKeyboardType, "BASS", "+6 dB", 0.5, "+6.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<juce::Component> panel;

        if (c.effect == 0)
        {
            engine->addBuiltInInstrument (c.instrument);
            // Instruments from earlier cases stay in the engine, so the one just added is the last
            // and not the first.
            const auto slot = engine->getSlots().instrumentSlots.back();

            switch (c.instrument)
            {
            case SlotRack::monoSynthType:
                panel = std::make_unique<BuiltInInstrumentEditor> (*engine, slot);
                break;
            case SlotRack::polySynthType:
                panel = std::make_unique<BuiltInPolySynthEditor> (*engine, slot);
                break;
            case SlotRack::tannerinType:
                panel = std::make_unique<BuiltInTannerinEditor> (*engine, slot);
                break;
            // Takes any other instrument type; among these cases that is the stage keyboard.
            default:
                panel = std::make_unique<BuiltInKeyboardEditor> (*engine, slot);
                break;
            }
        }
        else
        {
            // An aux case carries its effect type in the instrument field, as its effect field
            // already says aux.
            const auto type = c.effect == aux ? c.instrument : c.effect;
            const auto slot = c.effect == aux ? nullptr : insert (type);

            if (c.setUp != nullptr)
                c.setUp (*slot);

            panel = std::make_unique<BuiltInEffectEditor> (*engine, type, slot);
        }

        auto* knob = findKnob (*panel, c.id);
        ASSERT_NE (knob, nullptr);
        typeInto (*knob, c.typed);
        // Within a float's step: the parameters keep floats.
        EXPECT_NEAR (knob->getValue(), c.value, 1.0e-6);
        // Built from the value the knob now holds and not from the typed text, so "2 kHz" has to
        // come back as "2.0 kHz".
        EXPECT_EQ (knob->getTextFromValue (knob->getValue()), juce::String (c.shows));
    }
}

// With no slot the controls act on the engine's parameters, so the results are read from there.
TEST_F (EffectPanelTest, AuxControlsMoveTheirParameters)
{
    BuiltInEffectEditor editor (*engine, 1, nullptr);
    auto& decay = editor.getContent().sliders[0];
    decay.setValue (0.2, juce::sendNotificationSync);
    // The raw value is in the parameter's own range, not scaled to 0 to 1 as a host would see it.
    EXPECT_NEAR (engine->parameters.getRawParameterValue ("INT_REV_DECAY")->load(), 0.2f, 1e-4f);
    EXPECT_EQ (decay.getTextFromValue (0.2), "20 %");

    BuiltInEffectEditor modulator (*engine, 6, nullptr);
    modulator.getContent().modeButtons[4].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // A choice is kept as a float like any other parameter, so it is rounded before it is compared
    // with the mode.
    EXPECT_EQ (juce::roundToInt (engine->parameters.getRawParameterValue ("INT_MFX_TYPE")->load()),
               4);

    // A line amp on an aux return has no parameters: its control moves nothing.
    engine->ejectReel();
    BuiltInEffectEditor lineAmp (*engine, 4, nullptr);
    lineAmp.getContent().sliders[0].setValue (0.7, juce::sendNotificationSync);
    // The slider itself may move, but with no parameter behind it the reel must stay unmarked.
    EXPECT_FALSE (engine->isReelChanged());
}

TEST_F (EffectPanelTest, ModulatorCaptionsAndSyncFollowTheMode)
{
    const auto slot = insert (6);
    BuiltInEffectEditor editor (*engine, 6, slot);
    auto& layer = editor.getContent();

    struct Case
    {
        int mode;
        const char* first;
        const char* second;
        // Sync has no meaning for the distortion mode, whose second knob is a mix and not a rate.
        bool syncEnabled;
        const char* speedText; // of 0.5
    };

    // One editor goes through all three modes. At 0.5 the rate is 0.1 + 14.9 * 0.5 = 7.55, shown
    // as 7.5 Hz, while mode 4 shows the same position as 50 %.
    for (const auto& c : { Case{ 0, "DEPTH", "RATE", true, "7.5 Hz" },
                           Case{ 3, "VARIANCE", "WIDTH", true, "7.5 Hz" },
                           Case{ 4, "DRIVE", "MIX", false, "50 %" } })
    {
        SCOPED_TRACE (c.first);
        // Set behind the editor's back, as a change from elsewhere would be. The tick that follows
        // must renew the captions, the sync button and the knob's text together.
        slot->mfxType = c.mode;
        layer.runTimerTick();
        EXPECT_EQ (layer.labels[0]->getText(), c.first);
        EXPECT_EQ (layer.labels[1]->getText(), c.second);
        EXPECT_EQ (layer.modulatorSyncButton.isEnabled(), c.syncEnabled);
        // Asks the same slider each time, so its text function has to look up the current mode and
        // not keep the one it was built with.
        EXPECT_EQ (layer.sliders[1].getTextFromValue (0.5), c.speedText);
    }
}

TEST_F (EffectPanelTest, MeterFollowsTheReductionAndRestsWhenIdle)
{
    const auto slot = insert (7);
    BuiltInEffectEditor editor (*engine, 7, slot);
    auto& layer = editor.getContent();

    // No audio has run, so there is no reduction to show. A needle that kept creeping or redrawing
    // at rest would leave repaints behind.
    for (int tick = 0; tick < 100; ++tick)
        layer.runTimerTick();

    EXPECT_EQ (layer.getTimerRepaints().getCount(), 0);
    EXPECT_FLOAT_EQ (layer.getMeterLevel(), 0.0f);

    // The same demand on a different effect, so the idle rule is not tied to one kind of face.
    BuiltInEffectEditor echo (*engine, 2, insert (2));

    for (int tick = 0; tick < 100; ++tick)
        echo.getContent().runTimerTick();

    EXPECT_EQ (echo.getContent().getTimerRepaints().getCount(), 0);
}

TEST_F (EffectPanelTest, EditorScalesTheFaceAndWindowClosesWhenItsSlotLeaves)
{
    // One box is too wide and the other too tall for the face. It must stay centred and fill at
    // least one side: in 1400 by 354 the height is the limit, in 700 by 708 the width.
    for (const auto& [w, h] : { std::pair{ 1400, 354 }, { 700, 708 } })
    {
        const auto area = BuiltInEffectEditor::faceArea ({ 0, 0, w, h });
        EXPECT_EQ (area.getCentre(), juce::Point<int> (w / 2, h / 2));
        EXPECT_TRUE (area.getWidth() == w || area.getHeight() == h);
    }

    engine->addBuiltInEffect (SlotRack::equalizerType, -1, SlotRack::masterInsertList);
    // The test's own share of the slot, which keeps it alive after the rack lets go of it further
    // down.
    const auto slot = engine->getSlots().masterInserts.front();
    // The window is created without an owner here and is expected to delete itself; the safe
    // pointer shows when that has happened.
    juce::Component::SafePointer<InternalEffectWindow> window (
        new InternalEffectWindow (*engine, slot->type, slot));
    EXPECT_EQ (window->getName(), "KVL Equalizer");
    EXPECT_EQ (window->getContentComponent()->getWidth(), 700);
    // The check is run by hand, so the test need not wait for a timer. While the slot is still in
    // the rack it must leave the window open.
    window->runSlotCheck();
    EXPECT_TRUE (window->isVisible());

    engine->removeMasterInsert (0);
    window->runSlotCheck();
    // Gives a deletion that goes through the message queue time to take place before the pointer
    // is read.
    runMessageLoop (50);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (slot->type, SlotRack::equalizerType); // still alive for whoever held it
}

TEST_F (EffectPanelTest, TheSelectedModeAndTheMeterLegendReadInEveryLook)
{
    for (const auto& look : contrastLooks)
    {
        SCOPED_TRACE (look.name);
        std::optional<FlatDefaultLook> flat;

        if (look.flat)
            flat.emplace (look.dark);

        // Draws the editor at 700 by 354 and scale 1, the size at which the layout numbers in the
        // other tests hold.
        const auto shot = [] (BuiltInEffectEditor& editor)
        {
            editor.setSize (700, 354);
            return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        };

        {
            BuiltInEffectEditor modulator (*engine, 6, insert (6));
            const auto image = shot (modulator);
            auto& layer = modulator.getContent();
            auto& selected = layer.modeButtons[0];
            // A new modulator starts in mode 0, so its first key is the lit one. Asserted because
            // an unlit key would make the contrast below meaningless.
            ASSERT_TRUE (selected.getToggleState());
            // The key's bounds belong to the content layer while the image is of the editor, so
            // they are converted first. The 3 pixel inset leaves out the key's edge.
            const auto area = modulator.getLocalArea (&layer, selected.getBounds().reduced (3));
            // Dark letters on the lit key in every look: white does not
            // read on the flat looks' accent.
            EXPECT_GE (textContrastBehindLetters (image, area, false),
                       ColourContrast::readableText);
        }

        // The two effects whose faces carry a reduction meter.
        for (const auto type : { 3, 7 })
        {
            SCOPED_TRACE (type);
            BuiltInEffectEditor meter (*engine, type, insert (type));
            const auto image = shot (meter);
            auto& layer = meter.getContent();
            const auto inner = EffectPanelGeometry::innerArea (layer.getWidth(), layer.getHeight());
            const auto face = EffectPanelGeometry::meterFace (inner);
            const auto px = juce::roundToInt (EffectPanelGeometry::meterPivot (inner).x);
            // With the face at y 120, as in the geometry test, this is 215. The legend is then
            // looked for in the 25 rows from 190 to 215, 20 pixels to each side of the needle's
            // pivot.
            const auto hubTop = face.getY() + 95;
            const auto legend =
                meter.getLocalArea (&layer, juce::Rectangle<int> (px - 20, hubTop - 25, 40, 25));
            EXPECT_GE (textContrast (image, legend, false), ColourContrast::readableText);

            // The legend's feet stand clear above the hub's cover: no ink in
            // the rows right above it (the idle needle passes further right).
            const auto feet =
                meter.getLocalArea (&layer, juce::Rectangle<int> (px - 14, hubTop - 3, 28, 3));
            // Equal colours give a ratio of 1, so staying below 1.5 means these three rows hold
            // nothing but background. Letters reaching into them would be cut by the hub.
            EXPECT_LT (textContrast (image, feet, false), 1.5f);
        }
    }
}
