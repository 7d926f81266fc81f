/*
 * Drives the embedded keyboard with key codes, button callbacks and a hand-built mouse event, and
 * checks what reaches the engine: octave, velocity, target slot, notes and audio. The fixture
 * hangs a note log on the engine's shared keyboard state and gives the keyboard a key-down test
 * that reads an array, so a test adds a note's code to the array before pressing its key. A test
 * that writes octave or velocity straight into the engine ticks the keyboard's timer before going
 * on.
 */
#include "panels/EmbeddedInstrumentKeyboard.h"

#include "look/FlatDefaultLook.h"
#include "support/EngineFixture.h"
#include "support/NoteLog.h"
#include "support/TextContrast.h"
#include "support/TypedNoteTable.h"

#include <optional>

namespace
{
/** The keyboard playing typed notes through its own key handling; losing the
    focus is the focus going elsewhere other than by a click. */
class KeyboardPlayer : public TypedNotePlayer
{
public:
    // The key test refers to the caller's array and does not copy it: later changes count at the
    // next query, and the array has to outlive this player.
    KeyboardPlayer (BrevoxaAudioProcessor& engine, const juce::Array<int>& down)
        : keyboard (std::make_unique<EmbeddedInstrumentKeyboard> (
            engine, nullptr, [&down] (int code) { return down.contains (code); }))
    {
    }

    void keyPressed (int keyCode) override { keyboard->keyPressed (juce::KeyPress (keyCode)); }
    void keyStateChanged (bool isKeyDown) override { keyboard->keyStateChanged (isKeyDown); }
    void loseFocus() override { keyboard->focusLost (juce::Component::focusChangedDirectly); }
    const TypedNotes& typedNotes() const override { return keyboard->getTypedNotes(); }

    std::unique_ptr<EmbeddedInstrumentKeyboard> keyboard;
};

float peakOf (const juce::AudioBuffer<float>& bus, int channel, int numSamples)
{
    return bus.getMagnitude (channel, 0, numSamples);
}
} // namespace

class EmbeddedInstrumentKeyboardTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->getMusicalTyping().keyboardState.addListener (&log);
    }

    void TearDown() override
    {
        // The log is a member of the fixture, so it leaves the listener list before the base
        // teardown, while the engine can still be reached.
        engine->getMusicalTyping().keyboardState.removeListener (&log);
        EngineFixture::TearDown();
    }

    std::unique_ptr<EmbeddedInstrumentKeyboard>
    make (std::shared_ptr<SlotRack::InstrumentPlugin> slot = {})
    {
        return std::make_unique<EmbeddedInstrumentKeyboard> (
            *engine, std::move (slot), [this] (int code) { return down.contains (code); });
    }

    juce::Array<int> down;
    NoteLog log;
};

TEST_F (EmbeddedInstrumentKeyboardTest, TypedNotesEndAsTheTableSays)
{
    runTypedNoteTable (engine->getMusicalTyping(), [this] (const juce::Array<int>& keys)
                       { return std::make_unique<KeyboardPlayer> (*engine, keys); });
}

TEST_F (EmbeddedInstrumentKeyboardTest, KeysPlayStepAndStopAtTheirEnds)
{
    auto keyboard = make();

    struct Case
    {
        const char* name;
        int key, presses;
        bool consumed;
        const char* octave;
        const char* velocity;
    };

    // The rows share one keyboard, so their order matters: X leaves the octave at 8, and Z then
    // needs eight of its nine presses to reach 0. A velocity label is the level times 127,
    // rounded: 0.8 gives 101.6 and shows 102.
    const Case cases[] = {
        { "X up to 8 and past it", 'x', 5, true, "8", "102" },
        { "Z down to 0 and past it", 'z', 9, true, "0", "102" },
        { "V up: 114, 127, 127", 'v', 3, true, "0", "127" },
        { "C down to 13 and past it", 'c', 9, true, "0", "13" },
        { "a key of no note", 'q', 1, false, "0", "13" },
        { "Ctrl+A belongs to the window", 0, 0, false, "0", "13" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Presses past an end must still report the key as used. The Ctrl+A row makes no press
        // here; its key follows after the loop.
        for (int i = 0; i < c.presses; ++i)
            EXPECT_EQ (keyboard->keyPressed (juce::KeyPress (c.key)), c.consumed);

        EXPECT_EQ (keyboard->octaveValue.getText(), c.octave);
        EXPECT_EQ (keyboard->velocityValue.getText(), c.velocity);
    }

    EXPECT_FALSE (keyboard->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));

    // The velocity steps in single precision, as the labels show them.
    engine->getMusicalTyping().velocity = 0.8f;
    keyboard->runTimerTick();
    juce::StringArray up, downSteps;

    for (int i = 0; i < 3; ++i)
    {
        keyboard->velocityUpButton.onClick();
        up.add (keyboard->velocityValue.getText());
    }

    keyboard->runTimerTick();
    engine->getMusicalTyping().velocity = 0.8f;
    keyboard->runTimerTick();

    for (int i = 0; i < 8; ++i)
    {
        keyboard->velocityDownButton.onClick();
        downSteps.add (keyboard->velocityValue.getText());
    }

    EXPECT_EQ (up.joinIntoString (" "), "114 127 127");
    // Steps of a tenth from 0.8: 0.7 is 88.9 and shows 89, and the seventh step reaches 0.1, where
    // the eighth stays. Half of 127 is 63.5, but the label reads 63 because three subtractions in
    // single precision end just below 0.5.
    EXPECT_EQ (downSteps.joinIntoString (" "), "89 76 63 51 38 25 13 13");

    engine->getMusicalTyping().octave = 4;
    keyboard->runTimerTick();
    down.add ('a');
    keyboard->keyPressed (juce::KeyPress ('a'));
    down.add ('\'');
    keyboard->keyPressed (juce::KeyPress ('\''));
    // A plays the C of octave 4, 12 * (4 + 1) = 60, and the apostrophe key lies 17 semitones above
    // it.
    EXPECT_EQ (std::vector<int> (log.ons.begin(), log.ons.end()), (std::vector<int>{ 60, 77 }));
    EXPECT_EQ (log.channels[0], 1);
}

TEST_F (EmbeddedInstrumentKeyboardTest, KeySizesCycleAndAreSharedWithTheRun)
{
    auto keyboard = make();

    // The key width lasts for the whole run, so an earlier test may have left another size;
    // clicking round to S gives the table a known start.
    while (keyboard->keySizeButton.getButtonText() != "Key Size: S")
        keyboard->keySizeButton.onClick();

    engine->getMusicalTyping().octave = 4;
    keyboard->runTimerTick();
    EXPECT_EQ (keyboard->piano.getLowestVisibleKey(), 48);

    struct Case
    {
        const char* caption;
        float width;
        int lowestKey;
    };

    // The rows follow the cycle, one click each, and the last wraps from XL back to S. The
    // remembered width has to change with the click itself.
    for (const auto& c : { Case{ "Key Size: M", 55.0f, 60 }, Case{ "Key Size: L", 75.0f, 60 },
                           Case{ "Key Size: XL", 95.0f, 60 }, Case{ "Key Size: S", 35.0f, 48 } })
    {
        SCOPED_TRACE (c.caption);
        keyboard->keySizeButton.onClick();
        EXPECT_EQ (keyboard->keySizeButton.getButtonText(), c.caption);
        EXPECT_FLOAT_EQ (keyboard->piano.getKeyWidth(), c.width);
        EXPECT_EQ (keyboard->piano.getLowestVisibleKey(), c.lowestKey);
        EXPECT_FLOAT_EQ (KeyboardStrip::rememberedKeyWidth(), c.width);
    }

    keyboard->keySizeButton.onClick();
    // A second keyboard, built while the first stands at M, opens at the shared 55. The three
    // clicks after it pass L and XL and leave the run at S.
    EXPECT_FLOAT_EQ (make()->piano.getKeyWidth(), 55.0f);
    keyboard->keySizeButton.onClick();
    keyboard->keySizeButton.onClick();
    keyboard->keySizeButton.onClick();
}

TEST_F (EmbeddedInstrumentKeyboardTest, ClickFocusKeepsNotesAndDestructionEndsThem)
{
    auto keyboard = make();
    down.add ('a');
    keyboard->keyPressed (juce::KeyPress ('a'));
    keyboard->focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (keyboard->getTypedNotes().getHeldNotes().size(), 1);

    // Nothing has released A, so the one note-off in the log comes from the destruction of the
    // keyboard.
    keyboard.reset();
    EXPECT_EQ (std::vector<int> (log.offs.begin(), log.offs.end()), (std::vector<int>{ 60 }));
}

TEST_F (EmbeddedInstrumentKeyboardTest, APressTargetsItsSlotWhichAloneSoundsNextBlock)
{
    prepare();
    engine->addBuiltInInstrument (SlotRack::polySynthType);
    engine->addBuiltInInstrument (SlotRack::polySynthType);
    // -1 is neither of the two slots, so the press below has to set the target itself.
    engine->getSlots().keyboardTargetSlot = -1;
    const auto second = engine->getSlots().instrumentSlots[1];

    auto keyboard = make (second);
    keyboard->setSize (900, 320);
    keyboard->mouseDown (juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0, 0, 0, 0,
        keyboard.get(), keyboard.get(), juce::Time(), { 5.0f, 5.0f }, juce::Time(), 1, false));
    EXPECT_EQ (engine->getSlots().keyboardTargetSlot.load(), 1);

    engine->getSlots().keyboardTargetSlot = 0;
    down.add ('a');
    EXPECT_TRUE (keyboard->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (engine->getSlots().keyboardTargetSlot.load(), 1);

    auto peaks = std::make_pair (0.0f, 0.0f);

    // The peaks span all eight blocks: the second slot, read on channel 2, has to sound in at
    // least one, while the first, on channel 0, must stay at exactly zero throughout.
    for (int block = 0; block < 8; ++block)
    {
        run (shape.blockSize);
        const auto& bus = engine->getSlots().getInstrumentBus();
        peaks.first = juce::jmax (peaks.first, peakOf (bus, 0, shape.blockSize));
        peaks.second = juce::jmax (peaks.second, peakOf (bus, 2, shape.blockSize));
    }

    EXPECT_EQ (peaks.first, 0.0f);
    EXPECT_GT (peaks.second, 0.0f);
    keyboard.reset();
}

TEST_F (EmbeddedInstrumentKeyboardTest, BarLaysOutFromTheRight)
{
    auto keyboard = make();
    keyboard->setSize (1350, 320);
    // From the right edge: a margin of 10 puts the size button at 1240 to 1340, the lock button
    // touches it, and a gap of 20 precedes the velocity button. The bar is 2 + 26 + 2 = 30 high,
    // which leaves the piano 290 of 320.
    EXPECT_EQ (keyboard->keySizeButton.getBounds(), juce::Rectangle<int> (1240, 2, 100, 26));
    EXPECT_EQ (keyboard->focusLockButton.getBounds(), juce::Rectangle<int> (1200, 2, 40, 26));
    EXPECT_EQ (keyboard->velocityUpButton.getBounds(), juce::Rectangle<int> (1155, 2, 25, 26));
    EXPECT_EQ (keyboard->octaveCaption.getBounds(), juce::Rectangle<int> (850, 2, 60, 26));
    EXPECT_EQ (keyboard->piano.getBounds(), juce::Rectangle<int> (0, 30, 1350, 290));
}

TEST_F (EmbeddedInstrumentKeyboardTest, BarCaptionsReadWithAMarginInEveryLook)
{
    for (const auto& c : contrastLooks)
    {
        SCOPED_TRACE (c.name);
        // Declared before the keyboard, so the look is in place when the keyboard is made and
        // outlives it.
        std::optional<FlatDefaultLook> flat;

        if (c.flat)
            flat.emplace (c.dark);

        auto keyboard = make();
        keyboard->setSize (1350, 320);
        const auto image = keyboard->createComponentSnapshot (keyboard->getLocalBounds());
        // Only the light flat look is expected to have dark text.
        const auto lightText = ! c.flat || c.dark;

        for (auto* label : { &keyboard->octaveCaption, &keyboard->octaveValue,
                             &keyboard->velocityCaption, &keyboard->velocityValue })
        {
            SCOPED_TRACE (label->getText());
            // Small grey text on the bar: a clear margin over the threshold,
            // not a borderline pass.
            EXPECT_GE (textContrast (image, label->getBounds(), lightText),
                       ColourContrast::readableText + 0.5f);
        }
    }
}
