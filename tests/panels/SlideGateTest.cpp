/*
 * Plays scripts of key, mouse, latch, strip and closing acts against SlideGate and checks after
 * each step whether the instrument's gate is open. Two gates share one synth, as two windows over
 * one instrument do, so a script can show how one surface affects the other. A block is rendered
 * before each look at the gate, since a press reaches the instrument only while it processes. Two
 * further tests cover a gate without an instrument and real key events sent by xdotool, the latter
 * skipped where no display is set.
 */
#include "panels/SlideGate.h"

#include "PanelTestSupport.h"
#include "SlideGateProbe.h"
#include "devices/TannerinSynth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
// The acts a script is made of; Surfaces::run() turns each into the calls or button states that a
// surface would produce.
enum class GateAct
{
    spacePress,
    spaceRelease, // the key goes up; a key-state change follows
    keyChange,    // another key's change while the space bar is up
    mouseDown,    // on the gate button
    mouseUpOver,  // released, pointer still over the button
    mouseLeave,   // the pointer leaves the button
    latchOn,
    latchOff,
    touchDragStart, // on the strip with touch on
    touchDragEnd,
    plainDragStart, // on the strip with touch off
    plainDragEnd,
    closeSurface // the surface's window goes
};

// One act and the state expected once a block has been rendered after it. A step that names no
// surface acts on the panel.
struct GateStep
{
    GateAct act;
    bool open;       // the gate afterwards
    int surface = 0; // 0 the panel, 1 the performance window
};

struct GateCase
{
    const char* name;
    std::vector<GateStep> steps;
};

/** Two playing surfaces over one slide instrument, as the panel and its
    performance window are. */
struct Surfaces
{
    // The synth is prepared for 64 samples, the size of the block that gateOpenAfterABlock()
    // renders. Both gates get the same synth but a button each. The function handed to them stands
    // in for the platform's space bar, so a script needs no keyboard; it keeps `this`, so the
    // object must stay where it was built.
    Surfaces()
    {
        synth.prepare (48000.0, 64);

        for (int i = 0; i < 2; ++i)
            gates[(size_t) i] = std::make_unique<SlideGate> (&synth, buttons[(size_t) i],
                                                             [this] { return spaceDown; });
    }

    // Applies one act to the surface the step names. After closeSurface that surface has no gate
    // left, so a later key, latch or strip step on it would call through a null pointer.
    void run (const GateStep& step)
    {
        auto& gate = gates[(size_t) step.surface];
        auto& button = buttons[(size_t) step.surface];

        switch (step.act)
        {
        case GateAct::spacePress:
            // Set before the call, so that a gate which asks for the bar while handling the key
            // finds it down.
            spaceDown = true;
            EXPECT_TRUE (gate->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_TRUE (gate->isButtonDown());
            break;
        case GateAct::spaceRelease:
        case GateAct::keyChange:
            // keyStateChanged() does not say which key changed, so the gate has to ask whether the
            // bar is down. Both acts therefore look the same to it, and they differ only in what
            // held the gate before.
            spaceDown = false;
            gate->keyStateChanged();
            break;
        case GateAct::mouseDown:
            // The mouse acts never call the gate. Changing a JUCE button's state notifies its
            // listeners at once, and the gate has to learn of the press that way.
            button.setState (juce::Button::buttonDown);
            break;
        case GateAct::mouseUpOver:
            button.setState (juce::Button::buttonOver);
            break;
        case GateAct::mouseLeave:
            button.setState (juce::Button::buttonNormal);
            break;
        case GateAct::latchOn:
            gate->setLatched (true);
            break;
        case GateAct::latchOff:
            gate->setLatched (false);
            break;
        case GateAct::touchDragStart:
            gate->stripDragStarted (true);
            break;
        case GateAct::touchDragEnd:
            gate->stripDragEnded (true);
            break;
        case GateAct::plainDragStart:
            gate->stripDragStarted (false);
            break;
        case GateAct::plainDragEnd:
            gate->stripDragEnded (false);
            break;
        case GateAct::closeSurface:
            // The synth and the button outlive the gate here, so whatever happens to the sound
            // comes from the gate's destructor.
            gate.reset();
            break;
        }
    }

    // The gates are declared last and so destroyed first, while the synth, the flag and the
    // buttons they refer to still exist.
    TannerinSynth synth;
    bool spaceDown = false;
    std::array<juce::TextButton, 2> buttons;
    std::array<std::unique_ptr<SlideGate>, 2> gates;
};
} // namespace

TEST (SlideGate, OpensAndClosesAsTheSurfacesAsk)
{
    using A = GateAct;
    // A third figure in a step is the surface. A drag's end heeds the button of its own surface
    // alone: GATE held on the panel outlasts a drag on the panel, but a drag that ends in the
    // window closes the gate although the panel's GATE is still down. The latch outranks both, and
    // taking it off falls back to the button: with GATE held the gate stays open until the pointer
    // leaves.
    const GateCase cases[] = {
        { "space press, repeats, release",
          { { A::spacePress, true },
            { A::spacePress, true },
            { A::spacePress, true },
            { A::spaceRelease, false } } },
        { "a key change with the space bar up closes a mouse-held gate",
          { { A::mouseDown, true }, { A::keyChange, false } } },
        { "a key change with the space bar up leaves a latched gate",
          { { A::latchOn, true }, { A::keyChange, true } } },
        { "GATE held and let go", { { A::mouseDown, true }, { A::mouseLeave, false } } },
        { "released over GATE stays open until the pointer leaves",
          { { A::mouseDown, true }, { A::mouseUpOver, true }, { A::mouseLeave, false } } },
        { "passing over GATE leaves a space-held gate",
          { { A::spacePress, true }, { A::mouseUpOver, true, 1 }, { A::mouseLeave, true, 1 } } },
        { "LATCH opens and overrides every means",
          { { A::latchOn, true },
            { A::mouseDown, true },
            { A::mouseLeave, true },
            { A::spacePress, true },
            { A::spaceRelease, true },
            { A::touchDragStart, true },
            { A::touchDragEnd, true },
            { A::latchOff, false } } },
        { "LATCH off keeps a held GATE",
          { { A::mouseDown, true },
            { A::latchOn, true },
            { A::latchOff, true },
            { A::mouseLeave, false } } },
        { "touch on: the strip gates",
          { { A::touchDragStart, true }, { A::touchDragEnd, false } } },
        { "touch on: a held GATE outlasts the drag",
          { { A::mouseDown, true },
            { A::touchDragStart, true },
            { A::touchDragEnd, true },
            { A::mouseLeave, false } } },
        { "touch off: the strip only moves the pitch",
          { { A::plainDragStart, false }, { A::plainDragEnd, false } } },
        { "the window's drag end closes while the panel's GATE is held",
          { { A::mouseDown, true, 0 },
            { A::touchDragStart, true, 1 },
            { A::touchDragEnd, false, 1 } } },
        { "the panel's drag end closes while ON is held",
          { { A::mouseDown, true, 1 },
            { A::touchDragStart, true, 0 },
            { A::touchDragEnd, false, 0 } } },
        { "closing a surface that holds the gate by ON closes it",
          { { A::mouseDown, true, 1 }, { A::closeSurface, false, 1 } } },
        { "closing a surface that holds the gate by the space bar closes it",
          { { A::spacePress, true }, { A::closeSurface, false } } },
        { "closing a surface in a touch closes the gate",
          { { A::touchDragStart, true, 1 }, { A::closeSurface, false, 1 } } },
        { "closing a surface leaves a latched gate sounding",
          { { A::mouseDown, true }, { A::latchOn, true }, { A::closeSurface, true } } },
        { "closing a surface that holds nothing leaves the other's gate",
          { { A::mouseDown, true, 0 }, { A::closeSurface, true, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Built anew for each case, so no latch or held key carries over from the script before.
        Surfaces surfaces;

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE ("step " + std::to_string (i));
            surfaces.run (c.steps[i]);
            // Checked after every step and not just at the end, as a gate that closed and opened
            // again on the way would otherwise pass. Steps count from 0 in the trace.
            EXPECT_EQ (gateOpenAfterABlock (surfaces.synth), c.steps[i].open);
        }
    }
}

// The space bar counts as used even with nothing to play. Returning false would let JUCE offer the
// key to the parent components, where it could set off something else.
TEST (SlideGate, WithoutAnInstrumentTheSpaceBarIsStillUsed)
{
    juce::TextButton button;
    SlideGate gate (nullptr, button, [] { return false; });
    EXPECT_TRUE (gate.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (gate.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (gate.isButtonDown());
}

namespace
{
/** A focused window whose keys go to a gate asking the platform for the
    space bar. */
struct SpaceWindow : juce::Component
{
    // The gate gets no function for the space bar here and so falls back on its default. The
    // window must be on the desktop and visible before it asks for the focus, because JUCE gives
    // none to a component that is not showing.
    explicit SpaceWindow (TannerinSynth& synth) : gate (&synth, button)
    {
        setWantsKeyboardFocus (true);
        setBounds (100, 100, 300, 200);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
        toFront (true);
        grabKeyboardFocus();
    }

    bool keyPressed (const juce::KeyPress& key) override { return gate.keyPressed (key); }
    bool keyStateChanged (bool) override
    {
        gate.keyStateChanged();
        // False lets the change travel on, so other components still hear of keys going up.
        return false;
    }

    juce::TextButton button;
    SlideGate gate;
};

// The text goes into a shell command as it stands, and the output is dropped. The result is true
// only for exit status 0, so a missing xdotool reads as a failure.
bool xdotool (const char* args)
{
    return std::system ((juce::String ("xdotool ") + args + " >/dev/null 2>&1").toRawUTF8()) == 0;
}
} // namespace

TEST (SlideGate, RealSpaceKeyEventsOpenAndCloseTheGate)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs the test display";

    TannerinSynth synth;
    synth.prepare (48000.0, 64);
    SpaceWindow window (synth);
    // The key events go to whichever window has the focus, so sending them earlier would miss this
    // one. The window manager may hand the focus over late, hence the wait.
    ASSERT_TRUE (runPanelLoopUntil ([&window] { return window.hasKeyboardFocus (true); }));

    ASSERT_TRUE (xdotool ("keydown space"));
    // These are expectations and not assertions: a failed assertion would return here, before the
    // key-up below, and leave the key pressed on the display.
    EXPECT_TRUE (runPanelLoopUntil ([&window] { return window.gate.isButtonDown(); }));
    EXPECT_TRUE (gateOpenAfterABlock (synth));

    ASSERT_TRUE (xdotool ("keyup space"));
    EXPECT_TRUE (runPanelLoopUntil ([&window] { return ! window.gate.isButtonDown(); }));
    EXPECT_FALSE (gateOpenAfterABlock (synth));
}
