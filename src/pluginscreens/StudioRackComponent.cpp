/*
 * Builds the rack's column from the engine's slots and turns clicks on its units into engine
 * operations. The engine holds the state: a change to the slots is made there first, then
 * rebuildUnits throws the units away and makes them again from a fresh reading. Unit callbacks
 * keep slot numbers and look the slot up when clicked. A library choice goes from
 * showPluginLibraryMenu through libraryItemChosen to an add or load, and a hosted plug-in comes
 * back later in hostedLoadDone. Built-in device windows are tracked here through safe pointers,
 * while hosted editors are found by an id made from their processor.
 */
#include "StudioRackComponent.h"

#include "EmptyRackSlot.h"
#include "PluginEditorWindow.h"
#include "PluginManagerWindow.h"
#include "PluginRackUnit.h"
#include "RouteInstrumentDialog.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/ColourContrast.h"
#include "look/ModernLookAndFeel.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "panels/InternalEffectWindow.h"
#include "panels/InternalInstrumentWindow.h"

namespace
{
// Library menu ids of the rack.
constexpr int managerId = 1;
// The built-in ranges map to engine types that start at 1: effect ids 10 to 16 give types 1 to 7,
// and instrument ids 20 to 24 give types 1 to 5. The ranges must not overlap, as libraryItemChosen
// tells the choices apart by id alone.
constexpr int firstEffectId = 10, lastEffectId = 16;
constexpr int firstInstrumentId = 20, lastInstrumentId = 24;
constexpr int firstPluginId = 1000;

// The vintage console plate behind the rack, at its lightest and darkest: the
// chassis picture's brushed beige over the rack's height.
constexpr juce::uint32 vintagePlateLight = 0xffc3baa7, vintagePlateDark = 0xffb0a795;
} // namespace

StudioRackComponent::StudioRackComponent (BrevoxaAudioProcessor& e) : engine (e)
{
    viewport.setScrollBarsShown (true, false, false, false);
    // The content is a member, so the viewport is told not to delete it.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    rebuildUnits();
}

StudioRackComponent::~StudioRackComponent()
{
    // Windows the rack opened for built-in devices do not outlive it. The units are then detached
    // from the content before the arrays that own them delete them.
    closeTrackedWindows();
    content.removeAllChildren();
    units.clear();
    headers.clear();
}

//==============================================================================
void StudioRackComponent::rebuildUnits()
{
    // Removing the children only detaches them; clearing the arrays deletes them. Pointers to
    // units or headers taken before this call are therefore stale after it.
    content.removeAllChildren();
    units.clear();
    headers.clear();

    const auto column = RackLayout::layOut (RackLayout::read (engine));

    for (const auto& row : column.rows)
    {
        if (row.kind == RackLayout::Row::Kind::header)
        {
            auto* header = headers.add (new juce::Label ({}, row.text));
            header->setFont (juce::Font (12.0f, juce::Font::bold));
            header->setColour (juce::Label::textColourId, headerColour());
            header->setJustificationType (juce::Justification::centred);
            // The place is kept on the component so that resized can set the bounds again at a new
            // width without a new layout.
            header->getProperties().set ("y", row.y);
            content.addAndMakeVisible (header);
            continue;
        }

        // The array takes over ownership from the unique_ptr; the content only shows the unit.
        auto* unit = units.add (makeUnit (row).release());
        unit->getProperties().set ("y", row.y);
        unit->getProperties().set ("h", row.height);
        content.addAndMakeVisible (unit);
    }

    // The content keeps its position, so a rebuild does not by itself scroll the rack back to the
    // top.
    content.setBounds (content.getX(), content.getY(), viewport.getMaximumVisibleWidth(),
                       column.contentHeight);
    // Called directly because the new units have no bounds yet and this component's own size has
    // not changed. It also measures the width again, since the new content height can show or hide
    // the scroll bar.
    resized();
}

juce::Colour StudioRackComponent::headerColour()
{
    const juce::Colour orange (RackLayout::headerColour);

    // Both ends of the background's shading are passed, so that the chosen colour is weighed
    // against the lightest and the darkest part behind the text.
    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return ColourContrast::nearestReadable (
            orange, { flat->getThemeColour (ModernLookAndFeel::chassis1),
                      flat->getThemeColour (ModernLookAndFeel::chassis2) });

    return ColourContrast::nearestReadable (
        orange, { juce::Colour (vintagePlateLight), juce::Colour (vintagePlateDark) });
}

void StudioRackComponent::lookAndFeelChanged()
{
    // The colour was set on each label explicitly, which overrides the look's own, so a change of
    // look has to set it again.
    for (auto* header : headers)
        header->setColour (juce::Label::textColourId, headerColour());
}

void StudioRackComponent::resized()
{
    // The viewport comes first, as the visible width read next depends on its size and on whether
    // the scroll bar shows.
    viewport.setBounds (getLocalBounds());
    const auto width = viewport.getMaximumVisibleWidth();
    content.setBounds (content.getX(), content.getY(), width, content.getHeight());

    for (auto* unit : units)
        unit->setBounds (0, unit->getProperties()["y"], width, unit->getProperties()["h"]);

    for (auto* header : headers)
        header->setBounds (0, header->getProperties()["y"], width, RackLayout::headerHeight);
}

std::unique_ptr<juce::Component> StudioRackComponent::makeUnit (const RackLayout::Row& row)
{
    using Kind = RackLayout::Row::Kind;

    switch (row.kind)
    {
    case Kind::instrument:
        return makeInstrumentUnit (row);
    case Kind::inputInsert:
        return makeInsertUnit (row);
    case Kind::auxHosted:
    case Kind::auxBuiltIn:
    case Kind::auxLoading:
        return makeAuxUnit (row);
    case Kind::emptySlot:
    // Headers are handled in rebuildUnits before this call; the case is here to complete the
    // switch.
    case Kind::header:
        break;
    }

    // The target is copied because the row belongs to a column that is gone once rebuildUnits
    // returns.
    return std::make_unique<EmptyRackSlot> (row.text, [this, target = row.index]
                                            { showPluginLibraryMenu (target); });
}

// The callbacks hold the slot number and not a pointer, and the two helpers look it up in the
// engine's current list on each click. A number outside the list gives a null processor and counts
// as not hosted, and openInstrumentWindow then does its own range check and opens nothing.
std::unique_ptr<juce::Component>
StudioRackComponent::makeInstrumentUnit (const RackLayout::Row& row)
{
    const auto slot = row.index;
    const auto processorOf = [this] (int i) -> juce::AudioProcessor*
    {
        const auto& list = engine.getSlots().instrumentSlots;
        return juce::isPositiveAndBelow (i, (int) list.size()) ? list[(size_t) i]->instance.get()
                                                               : nullptr;
    };
    const auto isHosted = [this] (int i)
    {
        const auto& list = engine.getSlots().instrumentSlots;
        return juce::isPositiveAndBelow (i, (int) list.size())
               && list[(size_t) i]->type == BrevoxaAudioProcessor::hostedInstrument;
    };

    return std::make_unique<PluginRackUnit> (
        row.text, false, -1,
        [this, slot, processorOf, isHosted]
        {
            if (isHosted (slot))
                openPluginEditor (processorOf (slot));
            else
                openInstrumentWindow (slot);
        },
        [this, slot, processorOf, isHosted]
        {
            if (! juce::isPositiveAndBelow (slot, (int) engine.getSlots().instrumentSlots.size()))
                return;

            // The window goes before the instrument it shows. A hosted editor is found through its
            // processor, so it must be closed while that still exists. For a built-in instrument
            // all tracked windows are closed, including those of other slots.
            if (isHosted (slot))
                closePluginEditorWindow (processorOf (slot));
            else
                closeTrackedWindows();

            engine.removeInstrument (slot);
            // The slot numbers held by the units are good only as long as the list is unchanged,
            // so a removal must be followed by a rebuild.
            rebuildUnits();
        },
        nullptr, true,
        [this, slot] (int channel)
        {
            engine.setInstrumentMidiChannel (slot, channel);
            rebuildUnits();
        },
        [this, slot] { clearInstrumentMidiMappings (slot); });
}

std::unique_ptr<juce::Component> StudioRackComponent::makeInsertUnit (const RackLayout::Row& row)
{
    const auto slot = row.index;
    const auto& list = engine.getSlots().inputInserts;
    // The index is not range checked here, unlike in the callbacks, because the row comes from a
    // reading of the engine made in the same rebuildUnits call. The track is the value at build
    // time.
    const auto target = list[(size_t) slot]->targetTrack.load();
    const auto slotOf = [this] (int i) -> SlotRack::InsertPlugin*
    {
        const auto& inserts = engine.getSlots().inputInserts;
        return juce::isPositiveAndBelow (i, (int) inserts.size()) ? inserts[(size_t) i].get()
                                                                  : nullptr;
    };

    return std::make_unique<PluginRackUnit> (
        row.text, true, target,
        [this, slot, slotOf]
        {
            if (auto* insert = slotOf (slot))
            {
                if (insert->type == BrevoxaAudioProcessor::hostedEffect)
                    openPluginEditor (insert->instance.get());
                else
                    openInsertEffectWindow (slot);
            }
        },
        [this, slot, slotOf]
        {
            auto* insert = slotOf (slot);

            if (insert == nullptr)
                return;

            // As with instruments, the window is closed before the engine drops the insert, and
            // for a built-in effect this closes all tracked windows.
            if (insert->type == BrevoxaAudioProcessor::hostedEffect)
                closePluginEditorWindow (insert->instance.get());
            else
                closeTrackedWindows();

            engine.removeInputInsert (slot);
            rebuildUnits();
        },
        [this, slot] (int track) { engine.setInputInsertTargetTrack (slot, track); }, false,
        nullptr, nullptr);
}

// The row's index is 0 or 1 and the engine's calls use it as it is, but effect windows number the
// returns 1 and 2, hence aux + 1. The kind is captured when the unit is built and decides what a
// click does. While a plug-in is still loading, opening does nothing.
std::unique_ptr<juce::Component> StudioRackComponent::makeAuxUnit (const RackLayout::Row& row)
{
    using Kind = RackLayout::Row::Kind;
    const auto aux = row.index;
    const auto kind = row.kind;
    const auto pluginOf = [this] (int a) -> juce::AudioProcessor*
    { return (a == 0 ? engine.getSlots().aux1Plugin : engine.getSlots().aux2Plugin).get(); };

    return std::make_unique<PluginRackUnit> (
        row.text, false, -1,
        [this, aux, kind, pluginOf]
        {
            if (kind == Kind::auxHosted)
                openPluginEditor (pluginOf (aux));
            else if (kind == Kind::auxBuiltIn)
                openAuxEffectWindow (aux + 1, (aux == 0 ? engine.getSlots().aux1BuiltIn
                                                        : engine.getSlots().aux2BuiltIn)
                                                  .load());
        },
        [this, aux, kind, pluginOf]
        {
            if (kind == Kind::auxBuiltIn)
                engine.setAuxReturnBuiltIn (aux, 0);
            else
            {
                // A return that is still loading also comes here. It may have no plug-in yet, in
                // which case closing the editor does nothing.
                closePluginEditorWindow (pluginOf (aux));
                engine.removeAuxReturnPlugin (aux);
            }

            rebuildUnits();
        },
        nullptr, false, nullptr, nullptr);
}

//==============================================================================
void StudioRackComponent::showPluginLibraryMenu (int target)
{
    const PluginLibraryMenu menu (engine.getPluginCatalogue().knownPluginList,
                                  PluginLibraryMenu::Variant::rack, target);
    // The answer comes later, when the rack may have been deleted, so the callback holds a safe
    // pointer and copies the target.
    menu.showAsync (
        [self = juce::Component::SafePointer<StudioRackComponent> (this),
         target] (int id, const PluginLibraryMenu& shown)
        {
            if (self != nullptr)
                self->libraryItemChosen (target, id, shown);
        });
}

// Sorts the answer by id range. An id of 0 matches no range, so a dismissed menu changes nothing.
// The target matters for effects and hosted plug-ins; a built-in instrument is added whatever the
// target.
void StudioRackComponent::libraryItemChosen (int target, int id, const PluginLibraryMenu& menu)
{
    if (id == managerId)
    {
        PluginManagerWindow::open (engine.getPluginCatalogue(),
                                   PluginManagerApplyCallback::Notice::show);
        return;
    }

    if (id >= firstInstrumentId && id <= lastInstrumentId)
    {
        engine.addBuiltInInstrument (id - firstInstrumentId + 1);
        rebuildUnits();
        const auto slot = (int) engine.getSlots().instrumentSlots.size() - 1;
        // The instrument's window waits until the routing question is closed, and then opens
        // whether or not a track was chosen.
        showRouteInstrumentDialog (
            slot,
            [self = juce::Component::SafePointer<StudioRackComponent> (this), slot]
            {
                if (self != nullptr)
                    self->openInstrumentWindow (slot);
            });
        return;
    }

    if (id >= firstEffectId && id <= lastEffectId)
    {
        addBuiltInEffect (target, id - firstEffectId + 1);
        return;
    }

    // The id means something only to the menu that was shown, which resolves it against the known
    // plug-in list. If it finds no description, nothing is loaded.
    if (id >= firstPluginId)
        if (const auto description =
                menu.chosenPlugin (id, engine.getPluginCatalogue().knownPluginList))
            loadHostedPlugin (target, *description);
}

void StudioRackComponent::addBuiltInEffect (int target, int type)
{
    if (target == 1)
    {
        engine.addBuiltInEffect (type, -1, BrevoxaAudioProcessor::inputInsertList);
        const auto& list = engine.getSlots().inputInserts;

        // openInsertEffectWindow does not check for hosted effects itself, so this is done before
        // the call. The new insert is looked for at the end of the list.
        if (! list.empty() && list.back()->type != BrevoxaAudioProcessor::hostedEffect)
            openInsertEffectWindow ((int) list.size() - 1);
    }
    else if (target == 2 || target == 3)
    {
        // Targets 2 and 3 become returns 0 and 1. A hosted plug-in there is removed, after its
        // editor is closed, before the built-in effect takes its place; the window then gets
        // number 1 or 2.
        const auto aux = target - 2;
        closePluginEditorWindow (
            (aux == 0 ? engine.getSlots().aux1Plugin : engine.getSlots().aux2Plugin).get());
        engine.removeAuxReturnPlugin (aux);
        engine.setAuxReturnBuiltIn (aux, type);
        openAuxEffectWindow (aux + 1, type);
    }

    rebuildUnits();
}

// Starts the load and leaves the rest to hostedLoadDone, which rebuilds the rack on success and on
// failure. The plug-in's name is copied into the callback because the description is only a
// reference and may be gone when the outcome arrives.
void StudioRackComponent::loadHostedPlugin (int target, const juce::PluginDescription& description)
{
    // The engine tells the outcome once; the rack may be gone by then.
    auto done = [self = juce::Component::SafePointer<StudioRackComponent> (this), target,
                 name = description.name] (bool created)
    {
        if (self != nullptr)
            self->hostedLoadDone (target, name, created);
    };

    switch (target)
    {
    case 0:
        engine.addInstrumentPlugin (description, -1, std::move (done));
        break;
    case 1:
        engine.addInputInsertPlugin (description, -1, std::move (done));
        break;
    case 2:
    case 3:
        // The return is emptied of its editor window and its built-in effect before the new
        // plug-in is requested.
        closePluginEditorWindow (
            (target == 2 ? engine.getSlots().aux1Plugin : engine.getSlots().aux2Plugin).get());
        engine.setAuxReturnBuiltIn (target - 2, 0);
        engine.setAuxReturnPlugin (target - 2, description, std::move (done));
        break;
    default:
        break;
    }
}

void StudioRackComponent::hostedLoadDone (int target, const juce::String& pluginName, bool created)
{
    if (! created)
    {
        Question::tell ("Plugin Not Loaded",
                        "\"" + pluginName
                            + "\" was not loaded: it is blocked, or it could not be "
                              "made.");
        // Needed after a failure too, as loading into an aux return has already switched off its
        // built-in effect.
        rebuildUnits();
        return;
    }

    rebuildUnits();
    auto& slots = engine.getSlots();

    if (target == 0)
    {
        // Added last, in this same message: the slot just made.
        const auto slot = (int) slots.instrumentSlots.size() - 1;
        // The pointer is kept to recognise the instrument later. Slot numbers can pass to another
        // instrument while the question is open, so the callback compares both and uses the
        // pointer only if they match.
        auto* processor = slots.instrumentSlots.back()->instance.get();
        showRouteInstrumentDialog (
            slot,
            [self = juce::Component::SafePointer<StudioRackComponent> (this), slot, processor]
            {
                if (self == nullptr)
                    return;

                const auto& list = self->engine.getSlots().instrumentSlots;

                // Still there, and still the plug-in that was loaded.
                if (juce::isPositiveAndBelow (slot, (int) list.size())
                    && list[(size_t) slot]->instance.get() == processor)
                    self->openPluginEditor (processor);
            });
    }
    else if (target == 1)
        openPluginEditor (slots.inputInserts.back()->instance.get());
    else
        openPluginEditor ((target == 2 ? slots.aux1Plugin : slots.aux2Plugin).get());
}

juce::AlertWindow* StudioRackComponent::showRouteInstrumentDialog (int slot,
                                                                   std::function<void()> completion)
{
    return RouteInstrumentDialog::show (
        engine, slot,
        [self = juce::Component::SafePointer<StudioRackComponent> (this)]
        {
            // The owner's callback is looked up when the routing is done, not when the question is
            // shown, so one that is set or cleared meanwhile counts.
            if (self != nullptr && self->onRackChanged != nullptr)
                self->onRackChanged();
        },
        std::move (completion));
}

//==============================================================================
void StudioRackComponent::trackOpenWindow (juce::Component* window)
{
    // Windows can be deleted without telling the rack, which leaves null entries; they are dropped
    // here so that the list does not keep growing.
    openWindows.removeIf ([] (const auto& w) { return w == nullptr; });
    openWindows.add (window);
}

void StudioRackComponent::closeTrackedWindows()
{
    // The list is emptied before the first window is deleted, so code that runs during a deletion
    // finds no half-closed list. A window that has already gone has a null pointer, and deleting
    // null does nothing.
    const auto windows = std::exchange (openWindows, {});

    for (const auto& window : windows)
        delete window.getComponent();
}

int StudioRackComponent::getNumTrackedWindows() const
{
    int count = 0;

    // Null entries are passed over, because they stay in the list until the next window is
    // tracked.
    for (const auto& window : openWindows)
        count += window != nullptr ? 1 : 0;

    return count;
}

void StudioRackComponent::openInstrumentWindow (int slot)
{
    const auto& list = engine.getSlots().instrumentSlots;

    // Hosted instruments are turned away here, since their editors go through openPluginEditor.
    if (! juce::isPositiveAndBelow (slot, (int) list.size())
        || list[(size_t) slot]->type == BrevoxaAudioProcessor::hostedInstrument)
        return;

    const auto& holder = list[(size_t) slot];

    // An open window is recognised by the slot object and not by its number, which may change when
    // other slots are removed. That keeps one tracked window per built-in instrument.
    if (auto* open = findTracked<InternalInstrumentWindow> ([&holder] (auto& w)
                                                            { return w.instrumentSlot == holder; }))
        open->toFront (true);
    else
        trackOpenWindow (new InternalInstrumentWindow (engine, holder));
}

// Checks the range but not the type, so callers must first make sure that the insert is a built-in
// effect.
void StudioRackComponent::openInsertEffectWindow (int slot)
{
    const auto& list = engine.getSlots().inputInserts;

    if (! juce::isPositiveAndBelow (slot, (int) list.size()))
        return;

    const auto& holder = list[(size_t) slot];

    if (auto* open = findTracked<InternalEffectWindow> ([&holder] (auto& w)
                                                        { return w.insertSlot == holder; }))
        open->toFront (true);
    else
        trackOpenWindow (new InternalEffectWindow (engine, holder->type, holder));
}

void StudioRackComponent::openAuxEffectWindow (int aux, int type)
{
    if (auto* open =
            findTracked<InternalEffectWindow> ([aux] (auto& w) { return w.auxReturn == aux; }))
    {
        open->toFront (true);
        return;
    }

    auto* window = new InternalEffectWindow (engine, type, nullptr);
    // An aux window has no insert slot to be recognised by. This number is what the search above
    // compares, so without it a second click would open another window.
    window->auxReturn = aux;
    trackOpenWindow (window);
}

void StudioRackComponent::clearInstrumentMidiMappings (int slot)
{
    const auto& list = engine.getSlots().instrumentSlots;

    // The prefix holds the instrument's type and not its slot, so two slots of one type are
    // cleared together. The closing underscore keeps types apart: INST_1_ does not match a name
    // that begins with INST_10_.
    if (juce::isPositiveAndBelow (slot, (int) list.size()))
        engine.removeMidiMappingsWithPrefix ("INST_" + juce::String (list[(size_t) slot]->type)
                                             + "_");
}

void StudioRackComponent::openPluginEditor (juce::AudioProcessor* processor)
{
    // The id is made from the processor in the same way as in closePluginEditorWindow, which is
    // how that call finds this window again.
    PluginEditorWindow::openEditor (engine, processor, PluginEditorWindow::windowId (processor));
}

void StudioRackComponent::closePluginEditorWindow (juce::AudioProcessor* processor)
{
    // Callers pass null for an aux return without a hosted plug-in, so the check belongs here and
    // not in each of them.
    if (processor != nullptr)
        PluginEditorWindow::closeWindows (PluginEditorWindow::windowId (processor));
}
