/*
 * Opens a built-in instrument's panel in a scaling window and keeps its size, limits and
 * remembered width in step. The constructor and refitToPanel both take their numbers from
 * InstrumentWindowSizing, pass them to the wrapper and the constrainer, and then size the window.
 * The keyboard switch and the widths are static, so they are shared by all these windows and
 * outlast each one. A timer closes the window when its slot is no longer in the engine's list.
 */
#include "InternalInstrumentWindow.h"
#include "BuiltInInstrumentEditor.h"
#include "BuiltInKeyboardEditor.h"
#include "BuiltInPolySynthEditor.h"
#include "BuiltInRhythmEditor.h"
#include "BuiltInTannerinEditor.h"
#include "InstrumentWindowSizing.h"
#include "PlainInstrumentFace.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"
#include "look/OwnedWindows.h"
#include "look/WindowHelpers.h"

#include <algorithm>

bool InternalInstrumentWindow::instrumentKeyboardShown = false;
// Indexed by slot type, 0 to 5. Zero means no width has been remembered yet.
std::array<int, 6> InternalInstrumentWindow::lastInstrumentWindowWidth{};

namespace
{
/** The room of an instrument window's own area: the work area less the
    frame the window manager draws round it (before the window is shown, the
    main window's, framed alike). Its least size for readable texts never
    pushes its frame off the screen. */
std::optional<juce::Rectangle<int>> roomFor (const juce::Component& window)
{
    const auto area = findMainWorkArea();

    if (! area.has_value())
        return area;

    // A window has no peer until it is on the desktop, as when the constructor asks for its
    // opening size, so the main window's frame stands in for it. With neither available, the whole
    // work area is used.
    const auto* framed = window.getPeer() != nullptr ? &window : findMainWindow();
    return framed != nullptr ? OwnedWindows::frameOf (*framed).subtractedFrom (*area) : *area;
}

/** The panel of the slot's type; a plain face for a type without its own. */
std::unique_ptr<InstrumentPanel> makePanel (BrevoxaAudioProcessor& engine,
                                            const std::shared_ptr<SlotRack::InstrumentPlugin>& slot)
{
    // A null slot counts as type 0 and gets the plain face.
    switch (slot != nullptr ? slot->type : 0)
    {
    case SlotRack::monoSynthType:
        return std::make_unique<BuiltInInstrumentEditor> (engine, slot);
    case SlotRack::polySynthType:
        return std::make_unique<BuiltInPolySynthEditor> (engine, slot);
    case SlotRack::rhythmMachineType:
        return std::make_unique<BuiltInRhythmEditor> (engine, slot);
    case SlotRack::tannerinType:
        return std::make_unique<BuiltInTannerinEditor> (engine, slot);
    case SlotRack::stageKeyboardType:
        return std::make_unique<BuiltInKeyboardEditor> (engine, slot);
    default:
        return std::make_unique<PlainInstrumentFace> (engine, slot);
    }
}

int rememberedWidthOf (int type)
{
    // A type outside the table yields 0, which the sizing treats as nothing remembered.
    return type >= 0 && type < 6
               ? InternalInstrumentWindow::lastInstrumentWindowWidth[(size_t) type]
               : 0;
}
} // namespace

// The base class reads the slot's type for its title before the pointer is moved into
// instrumentSlot; from then on only the member may be used.
InternalInstrumentWindow::InternalInstrumentWindow (BrevoxaAudioProcessor& e,
                                                    std::shared_ptr<SlotRack::InstrumentPlugin> s)
    : ToolWindow (InstrumentWindowSizing::panelType (s != nullptr ? s->type : 0).title,
                  looksWindowGround),
      instrumentSlot (std::move (s)), engine (e)
{
    const auto type = slotType();
    const auto& panelType = InstrumentWindowSizing::panelType (type);
    const auto sizes =
        InstrumentWindowSizing::opening (type, instrumentKeyboardShown, rememberedWidthOf (type),
                                         roomFor (*this), MachineFonts::leastScale());

    auto panel = makePanel (engine, instrumentSlot);

    // The base design size is captured without the keyboard's height, because refit adds that
    // itself according to the shared switch.
    if (panelType.hasKeyboard)
        panel->onKeyboardToggled = [this, w = panelType.width, h = panelType.height]
        { refitToPanel (w, h); };

    wrapper =
        new InstrumentScalingWrapper (std::move (panel), sizes.designWidth, sizes.designHeight);
    setContentOwned (wrapper, true);

    applySizes (sizes.minWidth, sizes.minHeight, sizes.maxWidth, sizes.maxHeight, sizes.aspect);
    setSize (sizes.width, sizes.height);
    showOnTop (Sizing::resizable);
    wrapper->getPanel().grabKeyboardFocus();
    startTimer (200);
}

InternalInstrumentWindow::~InternalInstrumentWindow()
{
    stopTimer();
}

int InternalInstrumentWindow::slotType() const noexcept
{
    return instrumentSlot != nullptr ? instrumentSlot->type : 0;
}

void InternalInstrumentWindow::applySizes (int minW, int minH, int maxW, int maxH, double aspect)
{
    auto& limits = getToolConstrainer();
    // An aspect of zero switches the constrainer's fixed proportions off, so a negative one is
    // raised to zero.
    limits.setFixedAspectRatio (juce::jmax (0.0, aspect));
    limits.setSizeLimits (minW, minH, maxW, maxH);
}

void InternalInstrumentWindow::refitToPanel (int designWidth, int designHeight)
{
    const auto type = slotType();
    const auto sizes = InstrumentWindowSizing::refit (
        designWidth, designHeight, instrumentKeyboardShown, getWidth(), rememberedWidthOf (type),
        roomFor (*this), MachineFonts::leastScale());

    // The wrapper gets the new design size before the bounds change, so that the layout this
    // triggers already uses the new proportions.
    wrapper->setDesignSize (sizes.designWidth, sizes.designHeight);
    applySizes (sizes.minWidth, sizes.minHeight, sizes.maxWidth, sizes.maxHeight, sizes.aspect);

    auto& limits = getToolConstrainer();
    limits.preferredWidth = sizes.width;
    limits.preferredHeight = sizes.height;
    // Set as they are: the limits and the proportions were applied above, and
    // the constrainer's own rounding of the aspect would move the kept width.
    setBounds (InstrumentWindowSizing::refitBounds (getPosition(), sizes.width, sizes.height,
                                                    findMainWorkArea(),
                                                    OwnedWindows::frameOf (*this)));

    // Stored here as well because resized() skips windows that are hidden or minimised.
    if (type >= 0 && type < 6)
        lastInstrumentWindowWidth[(size_t) type] = sizes.width;
}

void InternalInstrumentWindow::resized()
{
    ToolWindow::resized();
    const auto type = slotType();

    // Sizes set while the window is still being built, hidden or minimised are not the user's
    // choice and must not replace the remembered width.
    if (getWidth() > 200 && ! isMinimised() && isVisible() && type >= 0 && type < 6)
        lastInstrumentWindowWidth[(size_t) type] = getWidth();
}

void InternalInstrumentWindow::timerCallback()
{
    // A window without a slot has nothing to look for and is not closed from here.
    if (instrumentSlot == nullptr || ! isVisible())
        return;

    const auto& slots = engine.getSlots().instrumentSlots;

    // Shared pointers compare by address, so another slot of the same type does not count as this
    // one.
    if (std::find (slots.begin(), slots.end(), instrumentSlot) == slots.end())
    {
        stopTimer();
        closeButtonPressed();
    }
}
