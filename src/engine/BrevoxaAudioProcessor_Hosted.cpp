/*
 * Creates hosted plug-ins asynchronously, fits them into the slots and gives them the transport
 * position. The public add calls all end in addHostedPlugin, which refuses blocked plug-ins and
 * otherwise asks the framework for an instance. Its completion runs later and passes the instance
 * to installHostedPlugin, which prepares it first and then swaps it in with processing suspended
 * and the slots held. The caller's callback travels along in a shared HostedOutcome and hears of
 * success only after the slot is in place. Once installed, a plug-in can call back into
 * getPosition, because the engine is its play head.
 */
#include "BrevoxaAudioProcessor.h"

#include <utility>

namespace
{
// What a plug-in is made and prepared for before any device has prepared the
// engine; the rack state's restore uses the same.
constexpr double fallbackRate = 44100.0;
constexpr int fallbackBlock = 512;

/** Tells a hosted add's caller its outcome once: when the completion runs, or
    as a failure when the framework drops the creation unrun (the engine, and
    with it the format, went first). */
struct HostedOutcome
{
    explicit HostedOutcome (BrevoxaAudioProcessor::HostedAddDone toTell) : done (std::move (toTell))
    {
    }
    // Does nothing after an earlier tell, which has already emptied the callback.
    ~HostedOutcome() { tell (false); }

    void tell (bool created)
    {
        // The callback is taken out before it is called, so a second tell, even one made from
        // inside the callback, finds nothing to run. An empty callback from the caller is skipped
        // in the same way.
        if (auto call = std::exchange (done, nullptr))
            call (created);
    }

    BrevoxaAudioProcessor::HostedAddDone done;

    JUCE_DECLARE_NON_COPYABLE (HostedOutcome)
};

bool isRolling (int state) noexcept
{
    return state == Transport::playing || state == Transport::recording;
}
} // namespace

double BrevoxaAudioProcessor::slotSampleRate() const noexcept
{
    return getSampleRate() > 0.0 ? getSampleRate() : fallbackRate;
}

int BrevoxaAudioProcessor::slotBlockSize() const noexcept
{
    return getBlockSize() > 0 ? getBlockSize() : fallbackBlock;
}

void BrevoxaAudioProcessor::addInstrumentPlugin (const juce::PluginDescription& description,
                                                 int slotIndex, HostedAddDone done)
{
    addHostedPlugin (description, SlotRack::HostedSlot::instrument, slotIndex, std::move (done));
}

void BrevoxaAudioProcessor::addInputInsertPlugin (const juce::PluginDescription& description,
                                                  int targetTrack, HostedAddDone done)
{
    addHostedPlugin (description, SlotRack::HostedSlot::inputInsert, targetTrack, std::move (done));
}

void BrevoxaAudioProcessor::addTrackInsertPlugin (const juce::PluginDescription& description,
                                                  int targetTrack, HostedAddDone done)
{
    addHostedPlugin (description, SlotRack::HostedSlot::trackInsert, targetTrack, std::move (done));
}

void BrevoxaAudioProcessor::addMasterInsertPlugin (const juce::PluginDescription& description,
                                                   HostedAddDone done)
{
    addHostedPlugin (description, SlotRack::HostedSlot::masterInsert, -1, std::move (done));
}

void BrevoxaAudioProcessor::setAuxReturnPlugin (int auxIndex,
                                                const juce::PluginDescription& description,
                                                HostedAddDone done)
{
    addHostedPlugin (description, SlotRack::HostedSlot::auxReturn, auxIndex, std::move (done));
}

// The meaning of indexOrTarget depends on the slot kind: the slot to replace for an instrument,
// the target track for an input or track insert, and the return, 0 or 1, for an aux. A master
// insert passes -1 and ignores it.
void BrevoxaAudioProcessor::addHostedPlugin (const juce::PluginDescription& description,
                                             SlotRack::HostedSlot slot, int indexOrTarget,
                                             HostedAddDone done)
{
    // Shared because the completion is stored in a copyable function object. The failure in the
    // destructor is reported when the last copy goes, not when one of several does.
    auto outcome = std::make_shared<HostedOutcome> (std::move (done));

    // What crashed or hung a scanner or the load check is never made in this
    // process. Told later, as the framework tells every outcome.
    if (pluginCatalogue.isBlocked (description))
    {
        juce::MessageManager::callAsync ([outcome] { outcome->tell (false); });
        return;
    }

    // The framework always answers later on the message thread, also for a
    // format it does not know; by then the engine may be gone.
    pluginFormats.createPluginInstanceAsync (
        description, slotSampleRate(), slotBlockSize(),
        [engine = juce::WeakReference<BrevoxaAudioProcessor> (this), description, slot,
         indexOrTarget, outcome = std::move (outcome)] (
            std::unique_ptr<juce::AudioPluginInstance> plugin, const juce::String&)
        {
            // Worked out before the move below, which leaves plugin null. If the engine has gone,
            // the weak reference reads null and the new instance is destroyed with this
            // completion.
            const auto created = plugin != nullptr && engine != nullptr;

            if (created)
                engine->installHostedPlugin (std::move (plugin), description, slot, indexOrTarget);

            // Comes after the install, so a caller that looks at the slots from its callback finds
            // the plug-in there.
            outcome->tell (created);
        });
}

void BrevoxaAudioProcessor::installHostedPlugin (std::unique_ptr<juce::AudioPluginInstance> plugin,
                                                 const juce::PluginDescription& description,
                                                 SlotRack::HostedSlot slot, int indexOrTarget)
{
    using Slot = SlotRack::HostedSlot;

    plugin->setPlayHead (this);
    // The buses are settled before prepareToPlay, so that the plug-in prepares for the layout
    // agreed here.
    SlotRack::negotiateBuses (*plugin, slot);

    const auto rate = slotSampleRate();
    plugin->prepareToPlay (rate, slotBlockSize());

    if (slot == Slot::trackInsert)
        plugin->enableAllBuses();

    // No delay compensation here: a plug-in that looks ahead is heard late.
    if (const auto notice = SlotRack::highLatencyNotice (slot, plugin->getName(),
                                                         plugin->getLatencySamples(), rate);
        notice.isNotEmpty())
        postNotice (SlotRack::highLatencyTitle, notice);

    const auto path = description.fileOrIdentifier;
    std::shared_ptr<InstrumentPlugin> instrument;
    std::shared_ptr<InsertPlugin> insert;

    // An instrument or insert gets a holder that takes over the instance, with the name read
    // before the move. An aux return has no holder, so its instance stays in plugin until the
    // switch below.
    if (slot == Slot::instrument)
    {
        instrument = std::make_shared<InstrumentPlugin>();
        instrument->name = plugin->getName();
        instrument->customPath = path;
        instrument->instance = std::move (plugin);
    }
    else if (slot != Slot::auxReturn)
    {
        insert = std::make_shared<InsertPlugin>();
        insert->name = plugin->getName();
        insert->customPath = path;
        insert->targetTrack = slot == Slot::masterInsert ? -1 : indexOrTarget;
        insert->instance = std::move (plugin);
    }

    // Whatever is replaced is released after the lock and the suspension.
    std::shared_ptr<InstrumentPlugin> replaced;
    std::unique_ptr<juce::AudioPluginInstance> replacedAux;

    suspendProcessing (true);
    {
        const auto hold = slots.hold();

        switch (slot)
        {
        case Slot::instrument:
            // The index is checked now and not when the load was requested, as the list may have
            // changed since. With three slots, index 1 replaces the second one, while -1 or 3
            // appends.
            if (juce::isPositiveAndBelow (indexOrTarget, (int) slots.instrumentSlots.size()))
                replaced = std::exchange (slots.instrumentSlots[(size_t) indexOrTarget],
                                          std::move (instrument));
            else
                slots.instrumentSlots.push_back (std::move (instrument));
            break;
        case Slot::inputInsert:
            slots.inputInserts.push_back (std::move (insert));
            break;
        case Slot::trackInsert:
            slots.trackInserts.push_back (std::move (insert));
            break;
        case Slot::masterInsert:
            slots.masterInserts.push_back (std::move (insert));
            break;
        case Slot::auxReturn:
            if (indexOrTarget == 0 || indexOrTarget == 1)
            {
                // The same steps as in removeAuxReturnPlugin: count the change, swap the instance,
                // then update the path and drop the saved element, which no longer describes what
                // is loaded.
                ++auxPluginGeneration[(size_t) indexOrTarget];
                auto& aux = indexOrTarget == 0 ? slots.aux1Plugin : slots.aux2Plugin;
                replacedAux = std::exchange (aux, std::move (plugin));
                (indexOrTarget == 0 ? slots.aux1CustomPath : slots.aux2CustomPath) = path;
                (indexOrTarget == 0 ? slots.aux1SavedElement : slots.aux2SavedElement).reset();
            }
            break;
        }
    }
    suspendProcessing (false);
    reelChanged.store (true);
}

// Answers from track one's tape position and the click's tempo, so plug-ins follow the tape when
// it is moved and not a separate running clock.
juce::Optional<juce::AudioPlayHead::PositionInfo> BrevoxaAudioProcessor::getPosition() const
{
    PositionInfo info;
    const auto seconds = tape.trackOnePositionSeconds();
    const auto tempo = click.getTempo();
    const auto state = getTransportState();

    info.setTimeInSeconds (seconds);
    // Until a device has set a rate, getSampleRate gives 0 and the position in samples stays at 0,
    // while the one in seconds still holds.
    info.setTimeInSamples ((juce::int64) (seconds * getSampleRate()));
    // Minutes times tempo gives quarter notes: 30 seconds at 120 BPM is position 60. The beat unit
    // plays no part, so the tempo counts as quarter notes per minute in 6/8 as well.
    info.setPpqPosition (seconds / 60.0 * tempo);
    info.setBpm (tempo);
    info.setTimeSignature (TimeSignature{ click.getBeatsPerBar(), click.getBeatUnit() });
    // Recording counts as playing too, so a plug-in synced to the transport also runs during a
    // take.
    info.setIsPlaying (isRolling (state));
    info.setIsRecording (state == Transport::recording);

    // The loop points stay in seconds, as the engine keeps them.
    if (isLoopActive())
    {
        info.setIsLooping (true);
        info.setLoopPoints (LoopPoints{ getLoopStart(), getLoopEnd() });
    }

    return info;
}
