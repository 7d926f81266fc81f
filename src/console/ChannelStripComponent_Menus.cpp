/*
 * Builds the strip's pop-up menus, applies what the user picks from them, and carries the drag
 * that swaps two tracks. Each menu is made by one method and its result goes to a separate
 * handler; because menus and questions are asynchronous, their callbacks hold a SafePointer and do
 * nothing once the strip is gone. Handlers write to the engine's shared routing and lane values,
 * mark the reel changed where they store values directly, then refresh the strip. A drag leaves
 * its track number as a property on the source strip, which the receiving strip reads on drop.
 */
#include "ChannelStripComponent.h"

#include "ConsoleLayout.h"
#include "StripRouting.h"
#include "StudioConsoleComponent.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"
#include "look/ScreenContext.h"

namespace
{
// Indexed directly by group number, so entry 0 stands for "no group" and stays empty. With 13
// entries, numGroups may be at most 12; raising it means extending this table.
const char* const groupSuffixes[13] = { "",          " (Red)",    " (Blue)",  " (Green)",
                                        " (Yellow)", " (Purple)", " (Cyan)",  " (Orange)",
                                        " (Pink)",   " (Teal)",   " (White)", " (Grey)",
                                        " (Brown)" };

// The IDs start at 1 because JUCE reports a dismissed menu as 0. Group entries are offset by their
// number, so group 3 is item 103 and "None" is item 100.
enum ContextItem
{
    eraseItem = 1,
    maskingTapeItem = 2,
    clearAutomationItem = 3,
    firstGroupItem = 100
};

/** A question with a confirming button (Return) and "Cancel" (Escape). */
void ask (const juce::String& title, const juce::String& message, const juce::String& confirm,
          std::function<void (int)> answer)
{
    Question::ask (title, message, juce::MessageBoxIconType::WarningIcon, nullptr,
                   { { confirm, 1, Question::returnKey }, { "Cancel", 0, Question::escapeKey } },
                   [answer = std::move (answer)] (int result, SafeAlertWindow&)
                   {
                       // Calling an empty std::function would throw, so a question asked without a
                       // handler just closes.
                       if (answer != nullptr)
                           answer (result);
                   });
}
} // namespace

//==============================================================================
// Routing

juce::PopupMenu ChannelStripComponent::makeRoutingMenu()
{
    auto& console = engine.getConsole();
    // The routing arrays are indexed without a test here, so trackIndex must already be below
    // maxRoutedTracks, as showRoutingMenu ensures.
    const auto t = (size_t) trackIndex;
    const auto offer = StripRouting::gatherOffer (engine, trackIndex);
    const StripRouting::Routing routing{ console.inputSource[t].load(),
                                         (juce::uint32) console.outputMap[t].load(),
                                         (juce::uint32) console.preMap[t].load() };

    juce::PopupMenu menu;
    // Both submenus report through the same single result, so input and output item IDs must not
    // overlap.
    menu.addSubMenu ("Input Source", StripRouting::buildInputMenu (offer, routing.source));
    menu.addSubMenu ("Output Destination",
                     StripRouting::buildOutputMenu (offer, routing, console.masterL.load(),
                                                    console.masterR.load()));
    return menu;
}

void ChannelStripComponent::showRoutingMenu()
{
    // Runs ahead of the range test, so a click on a strip beyond the routed tracks still does this
    // and merely gets no menu.
    selectWaveform();

    if (! juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::maxRoutedTracks))
        return;

    // The pair travels with the callback, so a choice is worked out against the masters of the
    // opening moment even if they change while the menu is up.
    const auto masterL = engine.getConsole().masterL.load();
    const auto masterR = engine.getConsole().masterR.load();
    juce::Component::SafePointer<ChannelStripComponent> self (this);
    makeRoutingMenu().showMenuAsync (juce::PopupMenu::Options(),
                                     [self, masterL, masterR] (int result)
                                     {
                                         if (self != nullptr)
                                             self->applyRoutingChoice (result, masterL, masterR);
                                     });
}

void ChannelStripComponent::applyRoutingChoice (int result, int masterL, int masterR)
{
    // Tested again because this handler can be called directly, and because the strip may have
    // been re-bound while the menu was open.
    if (! juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::maxRoutedTracks))
        return;

    auto& console = engine.getConsole();
    const auto t = (size_t) trackIndex;
    // Read afresh at the time of the choice, so the choice edits the routing as it stands now and
    // not as it stood when the menu opened.
    const StripRouting::Routing before{ console.inputSource[t].load(),
                                        (juce::uint32) console.outputMap[t].load(),
                                        (juce::uint32) console.preMap[t].load() };
    const auto outcome = StripRouting::applyChoice (result, before, masterL, masterR);

    if (! outcome.changed)
        return;

    console.inputSource[t].store (outcome.routing.source);
    // The console keeps the masks as signed ints while Routing uses unsigned ones; the casts carry
    // the bit pattern over in both directions.
    console.outputMap[t].exchange ((int) outcome.routing.outputMask);
    console.preMap[t].exchange ((int) outcome.routing.preMask);
    engine.markReelChanged();
    updateRoutingLabels();
}

//==============================================================================
// Context menu

void ChannelStripComponent::mouseDown (const juce::MouseEvent& event)
{
    selectWaveform();

    const auto inMeter = event.x >= 4 && event.x < getWidth() - 4 && event.y >= 4 && event.y < 50;

    if (! inMeter)
        return;

    const auto now = msClock();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
    // gives 16.
    const auto sincePrevious = now - lastPressTime;
    lastPressTime = now;

    // A popup click opens the menu at once, other presses need a second one within 400 ms. Presses
    // at 1000 and 1300 open it; at 1000 and 1400 the second only becomes the new starting point.
    if (sincePrevious >= 400 && ! event.mods.isPopupMenu())
        return;

    // Forgetting the press keeps a triple click from opening the menu twice: after presses at 5000
    // and 5200, a third at 5300 is measured from 0 and counts as a first press.
    lastPressTime = 0;
    juce::Component::SafePointer<ChannelStripComponent> self (this);
    makeContextMenu().showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                     [self] (int result)
                                     {
                                         if (self != nullptr)
                                             self->applyContextChoice (result);
                                     });
}

juce::PopupMenu ChannelStripComponent::makeContextMenu()
{
    const auto group =
        juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes)
            ? engine.getLanes().laneGroup[(size_t) trackIndex].load()
            : 0;
    juce::PopupMenu groups;
    groups.addSectionHeader ("Assign Track to Group");
    groups.addItem (firstGroupItem, "None", true, group == 0);

    // Disabled groups are not offered. A track still assigned to one shows no tick at all, since
    // "None" is ticked only for group 0.
    for (int g = 1; g <= BrevoxaAudioProcessor::numGroups; ++g)
        if (engine.isGroupEnabled (g))
            groups.addItem (firstGroupItem + g, engine.getGroupName (g) + groupSuffixes[g], true,
                            group == g);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Track " + juce::String (trackNumber));
    menu.addSubMenu ("Link / Group Fader", groups);
    menu.addSeparator();
    menu.addItem (eraseItem, "Erase Track (Clear Audio)");
    menu.addItem (clearAutomationItem, "Clear Automation");
    menu.addSeparator();
    menu.addItem (maskingTapeItem, "Toggle Masking Tape (Scribble Strip)");
    return menu;
}

void ChannelStripComponent::applyContextChoice (int result)
{
    // Subtracting the base gives the group back: 103 stores 3, and 100 stores 0, which removes the
    // track from its group. A dismissed menu's 0 matches no branch.
    if (result >= firstGroupItem && result < firstGroupItem + 100)
    {
        if (juce::isPositiveAndBelow (trackIndex, BrevoxaAudioProcessor::numAutomationLanes))
        {
            engine.getLanes().laneGroup[(size_t) trackIndex].store (result - firstGroupItem);
            engine.markReelChanged();
        }

        repaint();
    }
    else if (result == maskingTapeItem)
    {
        context.toggleMaskingTape();
    }
    else if (result == eraseItem)
    {
        askEraseTrack (trackIndex);
    }
    else if (result == clearAutomationItem)
    {
        askClearAutomation (trackIndex);
    }
}

void ChannelStripComponent::askEraseTrack (int track)
{
    // The engine is reached through the strip, so an answer arriving after the strip was deleted
    // erases nothing.
    juce::Component::SafePointer<ChannelStripComponent> self (this);
    ask ("Erase Track " + juce::String (track + 1) + "?",
         "Are you sure you want to permanently erase all audio on this track?\nThis cannot be "
         "undone.",
         "ERASE",
         [self, track] (int result)
         {
             if (result != 1 || self == nullptr)
                 return;

             // One engine operation: the callback is held off and a save is not
             // copying the buffer while it is cleared.
             self->engine.eraseTrack (track);
         });
}

void ChannelStripComponent::askClearAutomation (int track)
{
    juce::Component::SafePointer<ChannelStripComponent> self (this);
    ask ("Clear Automation?",
         "Remove all automation data for Track " + juce::String (track + 1)
             + "?\nMode will reset to OFF.",
         "CLEAR",
         [self, track] (int result)
         {
             if (result != 1 || self == nullptr)
                 return;

             self->engine.resetFaderAutomation (track);

             // The reset above is called for whichever track was asked about, but only tracks with
             // an automation lane have a mode to switch off.
             if (juce::isPositiveAndBelow (track, BrevoxaAudioProcessor::numAutomationLanes))
                 self->engine.setAutomationMode (track, BrevoxaAudioProcessor::automationOff);

             // Takes no track: it refreshes the button for the track the strip shows now, which
             // may differ from the cleared one after paging.
             self->updateAutomationButton();
         });
}

//==============================================================================
// Drag to swap: a drag that starts on the meter area carries the strip's track.

void ChannelStripComponent::mouseDrag (const juce::MouseEvent& event)
{
    // The press position decides, not the current one, so the pointer may leave the meter during
    // the gesture. The 8 pixel threshold keeps a slightly shaky click from turning into a drag.
    const auto start = event.getMouseDownPosition();
    const auto fromMeter = start.x >= 4 && start.x < getWidth() - 4 && start.y >= 4 && start.y < 50;

    if (! fromMeter || event.getDistanceFromDragStart() < 8 || ! event.mods.isLeftButtonDown())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // Mouse drag events keep coming during the gesture; without this test each would try to start
    // another drag.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // The description is the same constant for every strip, so the track number has to travel
    // here. It is fixed as the drag starts, and itemDropped reads it back.
    getProperties().set (dragTrackProperty, trackIndex);
    const auto meter = ConsoleLayout::stripMeterArea (getWidth(), getHeight());
    juce::ScaledImage image (createComponentSnapshot (meter, true, 1.0f));
    // The final argument lets the drag continue into other JUCE windows.
    container->startDragging (dragDescription, this, image, true);
}

bool ChannelStripComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == dragDescription;
}

void ChannelStripComponent::itemDragEnter (const SourceDetails& details)
{
    if (details.sourceComponent.get() == this || ! isInterestedInDragSource (details))
        return;

    dragHover = true;
    repaint();
}

void ChannelStripComponent::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void ChannelStripComponent::itemDropped (const SourceDetails& details)
{
    // JUCE sends no itemDragExit after a drop, so the highlight must be cleared here, before the
    // early return below.
    dragHover = false;
    repaint();

    auto* source = details.sourceComponent.get();
    // A source deleted during the drag, or one without the property, yields -1 and the drop is
    // ignored.
    const auto from = source != nullptr
                          ? (int) source->getProperties().getWithDefault (dragTrackProperty, -1)
                          : -1;

    if (from < 0 || from == trackIndex)
        return;

    engine.swapTracks (from, trackIndex);

    // The swap affects the source strip as well as this one, so the refresh goes through the
    // console. Outside a console the swap still happens, without that refresh.
    if (auto* console = findParentComponentOfClass<StudioConsoleComponent>())
    {
        console->refreshStrips();
        console->repaint();
    }
}
