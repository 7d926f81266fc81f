/*
 * Sends hand-made mouse events to a RightClickSlider and trial values to a DetentedSlider, and
 * compares the values that result. The first returns to its default on a right click or a quick
 * second press and takes a typed value on an Alt press; the second pulls a dragged value to a
 * nearby mark. Knob replaces the slider's clock, so the gaps between presses are exact and nothing
 * waits in real time. Only the alert window's answer needs the message loop.
 */
#include "look/DetentedSlider.h"
#include "look/RightClickSlider.h"

#include <gtest/gtest.h>

namespace
{
// Builds an event whose mouse-down point stays at the centre of the 100 x 100 knob while `at` is
// the current position, so { 50, 40 } reads as a drag of 10 px upwards. The click count is 1 in
// each event, so a double click has to come from the slider's own timing.
juce::MouseEvent press (juce::Slider& slider, juce::ModifierKeys mods,
                        juce::Point<float> at = { 50.0f, 50.0f })
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at,
             mods,
             juce::MouseInputSource::defaultPressure,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &slider,
             &slider,
             juce::Time::getCurrentTime(),
             { 50.0f, 50.0f },
             juce::Time::getCurrentTime(),
             1,
             false };
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

/** A knob at 0.8 whose default is 0.5, timed by a clock the test sets. */
struct Knob
{
    Knob (bool withDefault = true)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setSize (100, 100);
        // Without this call the slider has no value to return to, which is the case the
        // framework's own drag is tested with.
        if (withDefault)
            slider.setDoubleClickReturnValue (true, 0.5);
        slider.setValue (0.8, juce::dontSendNotification);
        // Time moves only when a test assigns now, which must happen before the event that is to
        // carry it.
        slider.clock = [this] { return now; };
    }

    // Press and release share one moment, so the gap between two clicks is simply the difference
    // of their atMs values.
    void click (juce::ModifierKeys mods, juce::uint32 atMs)
    {
        now = atMs;
        slider.mouseDown (press (slider, mods));
        slider.mouseUp (press (slider, mods));
    }

    RightClickSlider slider;
    juce::uint32 now = 0;
};

void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
} // namespace

TEST (RightClickSlider, ASecondPressWithin400MsReturnsToTheDefault)
{
    struct Case
    {
        const char* name;
        juce::uint32 gapMs;
        double expected;
    };

    // The limit itself is excluded: presses at 5000 and 5399 return the knob to 0.5, presses at
    // 5000 and 5400 leave it at 0.8. Each case has a new knob, so no earlier press can count
    // towards its timing.
    for (const auto& c : { Case{ "399 ms apart", 399, 0.5 }, Case{ "400 ms apart", 400, 0.8 } })
    {
        SCOPED_TRACE (c.name);
        Knob knob;
        knob.click (left, 5000);
        EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.8);
        knob.click (left, 5000 + c.gapMs);
        EXPECT_DOUBLE_EQ (knob.slider.getValue(), c.expected);
    }
}

TEST (RightClickSlider, ARightClickReturnsAndRestartsTheTimer)
{
    Knob knob;
    knob.click (right, 5000);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.5);

    knob.slider.setValue (0.8, juce::dontSendNotification);
    // This press comes 100 ms after the right click, well inside the 400 ms. The value stays at
    // 0.8, so a right click does not count as the first press of a pair.
    knob.click (left, 5100);
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.8);
}

TEST (RightClickSlider, ARightClickWithoutADefaultIsTheFrameworksDrag)
{
    Knob knob (false);
    knob.now = 5000;
    // Sent without click(), which would release the button before the drag below.
    knob.slider.mouseDown (press (knob.slider, right));
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.8);

    // The framework's drag has begun: moving up turns the knob up.
    knob.slider.mouseDrag (press (knob.slider, right, { 50.0f, 40.0f }));
    knob.slider.mouseUp (press (knob.slider, right, { 50.0f, 40.0f }));
    EXPECT_GT (knob.slider.getValue(), 0.8);
}

TEST (RightClickSlider, AltClickTakesATypedValue)
{
    Knob knob;
    knob.slider.mouseDown (
        press (knob.slider, juce::ModifierKeys (juce::ModifierKeys::altModifier
                                                | juce::ModifierKeys::leftButtonModifier)));
    // mouseDown() returns while the window is still open, so the test can reach the window here
    // and answer it later.
    auto* window = knob.slider.getValueWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Enter Value");
    EXPECT_EQ (window->getProperties()["bodyText"].toString(),
               "Type a new value for this control:");
    // The field starts with the slider's own text for its value, so the expectation follows the
    // slider's formatting instead of fixing a string.
    EXPECT_EQ (window->getTextEditorContents ("val"), knob.slider.getTextFromValue (0.8));
    // The field stands out from the alert's body in the look's focus outline.
    auto* field = window->getTextEditor ("val");
    EXPECT_EQ (field->findColour (juce::TextEditor::outlineColourId),
               field->findColour (juce::TextEditor::focusedOutlineColourId));

    window->getTextEditor ("val")->setText ("0.25");
    // Answers as the confirming button does. The result is handled from the message loop, so the
    // value is read only after runMessages().
    window->exitModalState (1);
    runMessages();
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 0.25);
    EXPECT_EQ (knob.slider.getValueWindow(), nullptr);
}

TEST (RightClickSlider, AValueWindowOutlivingItsSliderChangesNothing)
{
    auto knob = std::make_unique<Knob>();
    // Alt is enough to open the window even when the event names no mouse button.
    knob->slider.mouseDown (
        press (knob->slider, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
    juce::Component::SafePointer<juce::AlertWindow> window (knob->slider.getValueWindow());
    ASSERT_NE (window, nullptr);

    // The slider goes while its window is open. The answer that follows must not reach the
    // destroyed slider, and the window still has to be freed by the loop.
    knob.reset();
    window->exitModalState (1);
    runMessages();
    EXPECT_EQ (window, nullptr);
}

TEST (DetentedSlider, CatchesAtOneAndAHalfUnlessShiftOrCtrlIsHeld)
{
    struct Case
    {
        const char* name;
        double attempted;
        int mods;
        juce::Slider::DragMode mode;
        double expected;
    };

    // The cases bracket the reach of a mark: 1.014 is 0.014 away and is caught, 1.015 is 0.015
    // away and is not. The marks work from below as well, as 0.99 and 0.49 show.
    const Case cases[] = {
        { "0.99 snaps to 1", 0.99, 0, juce::Slider::absoluteDrag, 1.0 },
        { "1.014 snaps to 1", 1.014, 0, juce::Slider::velocityDrag, 1.0 },
        { "1.015 stays", 1.015, 0, juce::Slider::absoluteDrag, 1.015 },
        { "0.49 snaps to 0.5", 0.49, 0, juce::Slider::absoluteDrag, 0.5 },
        { "Shift keeps 0.99", 0.99, juce::ModifierKeys::shiftModifier, juce::Slider::absoluteDrag,
          0.99 },
        { "Ctrl keeps 0.99", 0.99, juce::ModifierKeys::ctrlModifier, juce::Slider::absoluteDrag,
          0.99 },
        { "not dragging keeps 0.99", 0.99, 0, juce::Slider::notDragging, 0.99 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DetentedSlider slider;
        slider.setRange (0.25, 2.0);
        // snapValue() takes no modifiers, so held keys are imitated through the framework's global
        // state.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (c.mods);
        EXPECT_DOUBLE_EQ (slider.snapValue (c.attempted, c.mode), c.expected);
    }

    // The state is shared by the whole process, so it is cleared for the tests that follow.
    juce::ModifierKeys::currentModifiers = {};
}

TEST (DetentedSlider, TheOwnersSnapWinsOnlyWhenItMovesTheValue)
{
    DetentedSlider slider;
    // A snap that hands the value back has not acted, so the built-in marks still apply: 0.99
    // becomes 1.0.
    slider.customSnap = [] (double v) { return v; };
    EXPECT_DOUBLE_EQ (slider.snapValue (0.99, juce::Slider::absoluteDrag), 1.0);
    EXPECT_DOUBLE_EQ (slider.snapValue (0.51, juce::Slider::absoluteDrag), 0.5);

    // Now everything below 1.2 moves to 1.122. For 0.99 both rules would act and the owner's wins;
    // 1.3 is moved by neither.
    slider.customSnap = [] (double v) { return v < 1.2 ? 1.122 : v; };
    EXPECT_DOUBLE_EQ (slider.snapValue (0.99, juce::Slider::absoluteDrag), 1.122);
    EXPECT_DOUBLE_EQ (slider.snapValue (1.3, juce::Slider::absoluteDrag), 1.3);
}
