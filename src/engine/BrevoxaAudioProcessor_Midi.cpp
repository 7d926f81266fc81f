/*
 * Turns incoming MIDI into engine actions along two paths. In the audio callback, runMidiIntake
 * sorts the events of a block: command words go to a shared queue, an armed learn takes an event
 * with a key, bound events act at once, and the rest go on to the instrument slots. The message
 * thread later drains the queue with drainRemoteCommands and collects a completed learn with
 * finishMidiLearn. Edits to the binding map are made under the slot lock, and the map is saved
 * after that lock is released.
 */
#include "BrevoxaAudioProcessor.h"

namespace
{
/** A switch parameter flips: below half becomes on, else off. */
void toggleParameter (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
}

void setNormalised (juce::RangedAudioParameter* parameter, float value)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (value);
}

void toggleArm (TapeTrack* track) noexcept
{
    if (track != nullptr)
        track->setArmed (! track->isArmed());
}
} // namespace

//==============================================================================
// MIDI learn and map

void BrevoxaAudioProcessor::startMidiLearn (const juce::String& target)
{
    // A learn the callback completed but this thread has not taken yet is
    // bound first, so that arming again never loses it.
    finishMidiLearn();
    midiLearn.startLearning (target);
}

void BrevoxaAudioProcessor::cancelMidiLearn()
{
    // Runs before the cancel, so a learn the callback has already completed is kept and only one
    // still waiting is dropped.
    finishMidiLearn();
    midiLearn.cancelLearning();
}

void BrevoxaAudioProcessor::finishMidiLearn()
{
    const auto learned = midiLearn.takeLearnedBinding();

    if (! learned.has_value())
        return;

    {
        // runMidiIntake walks pointers it got from findBindings, so the map must not change under
        // it.
        const auto holdSlots = slots.hold();
        midiLearn.add (learned->first, learned->second);
    }

    // Rewritten even when the binding was there already; never under the slot
    // lock, which the callback tries every block.
    saveMidiMap();
}

void BrevoxaAudioProcessor::removeMidiMappingsForParameter (const juce::String& target)
{
    {
        const auto holdSlots = slots.hold();
        midiLearn.removeTarget (target);
    }

    saveMidiMap();
}

void BrevoxaAudioProcessor::removeMidiMappingsWithPrefix (const juce::String& prefix)
{
    {
        const auto holdSlots = slots.hold();
        midiLearn.removeTargetsWithPrefix (prefix);
    }

    saveMidiMap();
}

void BrevoxaAudioProcessor::clearMidiMappings()
{
    {
        const auto holdSlots = slots.hold();
        midiLearn.clear();
    }

    saveMidiMap();
}

juce::Result BrevoxaAudioProcessor::saveMidiMap()
{
    // Without a folder the caller gets a failed result but no notice is posted; a failed write
    // gives both.
    if (folders.appData == juce::File())
        return juce::Result::fail ("No application-data folder to keep the MIDI map in");

    // The map changes only on this thread, so it is read here without the lock.
    auto result = midiLearn.save (midiLearn.getMap());

    // The bindings work for this run all the same; the notice says they will not last.
    if (result.failed())
        postNotice ("MIDI Map Not Saved", result.getErrorMessage());

    return result;
}

void BrevoxaAudioProcessor::loadMidiMap()
{
    if (folders.appData == juce::File())
        return;

    // Loading changes the map the callback searches, so it takes the slot lock like the other
    // edits.
    const auto holdSlots = slots.hold();
    midiLearn.load();
}

void BrevoxaAudioProcessor::setBuiltInControl (int slotIndex, const juce::String& key, float x)
{
    // Locked before the bounds check, so that the slot list cannot change between the check and
    // the use of the slot.
    const auto holdSlots = slots.hold();

    if (slotIndex < 0 || slotIndex >= (int) slots.instrumentSlots.size())
        return;

    auto& slot = *slots.instrumentSlots[(size_t) slotIndex];
    MidiLearn::applyControl (slot, MidiLearn::resolveControl (slot.type, key), x);
    reelChanged.store (true);
}

//==============================================================================
// MIDI intake

void BrevoxaAudioProcessor::runMidiIntake (const juce::MidiBuffer& midi) noexcept
{
    instrumentsMidi.clear();
    auto& commands = MidiIntake::RemoteCommandQueue::instance();

    for (const auto meta : midi)
    {
        // Command messages are consumed, queued or (queue full) dropped.
        if (std::uint16_t word = 0; MidiIntake::readCommandMessage (meta.data, meta.numBytes, word))
        {
            commands.push (word);
            continue;
        }

        // A negative key marks an event that cannot be bound; it skips learning and lookup and
        // goes on to the instruments.
        const auto event = MidiIntake::readEventKey (meta.data, meta.numBytes);

        if (event.key >= 0)
        {
            // Channel and key share one number: channel 2 with key 64 gives 2064. If no binding
            // has that number, the plain key 64 is looked up, so a binding stored without a
            // channel still answers. A channel-specific binding therefore hides the plain one.
            const auto fullKey = event.channel * 1000 + event.key;

            // The next block's events find the binding once the message thread
            // has added it; learning ends here so no other event is taken.
            if (midiLearn.isLearning() && midiLearn.completeLearning (fullKey))
            {
                postBox.post (EnginePostBox::Kind::midiLearned);
                continue;
            }

            auto bound = midiLearn.findBindings (fullKey);

            if (bound.first == bound.second)
                bound = midiLearn.findBindings (event.key);

            if (bound.first != bound.second)
            {
                for (auto* b = bound.first; b != bound.second; ++b)
                    applyMidiBinding (*b, event.value);

                // A bound event is used up here and does not reach the instruments.
                continue;
            }
        }

        instrumentsMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);
    }

    slots.takeIncomingMidi (instrumentsMidi);
}

void BrevoxaAudioProcessor::applyMidiBinding (const MidiLearn::Binding& b, int value) noexcept
{
    using Kind = MidiLearn::Binding::Kind;
    using Button = MidiLearn::Button;
    // Maps 0 to 127 onto 0 to 1: 64 becomes about 0.504 and 127 exactly 1.
    const auto x = (float) value / 127.0f;

    switch (b.kind)
    {
    case Kind::instrument:
        applyBuiltInControl (b.control, x);
        return;
    case Kind::parameter:
        b.parameter->setValueNotifyingHost (x);
        return;
    case Kind::none:
        return;
    case Kind::button:
    case Kind::arm:
        break;
    }

    // Buttons and arm switches act on the upper half only, so a press sent as 127 counts and a
    // release sent as 0 does nothing.
    if (value < 64)
        return;

    if (b.kind == Kind::arm)
    {
        // Track numbers in bindings start at 1 and the tape's index at 0; a binding for a track
        // this reel lacks is ignored.
        if (b.trackNumber >= 1 && b.trackNumber <= tape.getNumTracks())
            toggleArm (tape.getTrack (b.trackNumber - 1));

        return;
    }

    switch (b.button)
    {
    case Button::play:
        setTransportState (playing);
        break;
    case Button::stop:
        setTransportState (stopped);
        break;
    case Button::record:
        recordButtonPressed();
        break;
    case Button::rewind:
        setTransportState (rewinding);
        break;
    case Button::fastForward:
        setTransportState (fastForwarding);
        break;
    case Button::returnToZero:
        returnToZero();
        break;
    case Button::zero:
        setZeroPoint();
        break;
    case Button::loopClear:
        clearLoop();
        break;
    case Button::loopIn:
        setLoopInHere();
        break;
    case Button::loopOut:
        setLoopOutHere();
        break;
    case Button::loopToggle:
        toggleLoop();
        break;
    // The click's settings live in the reel's state tree, which this thread
    // does not read; the message thread toggles it as a remote command would.
    case Button::clickToggle:
        postBox.post (EnginePostBox::Kind::clickToggle);
        break;
    case Button::clearDefects:
        clearTapeDefects();
        setNormalised (b.parameter, 0.0f);
        break;
    case Button::loopCut:
        postLoopCut();
        break;
    }
}

void BrevoxaAudioProcessor::applyBuiltInControl (const MidiLearn::BuiltInControl& control,
                                                 float x) noexcept
{
    const auto count = juce::jmin ((int) slots.instrumentSlots.size(), maxInstrumentSlots);
    const auto target = slots.keyboardTargetSlot.load (std::memory_order_relaxed);
    const auto isOfType = [&] (int s)
    {
        const auto& slot = *slots.instrumentSlots[(size_t) s];
        // A slot with a hosted instance is left out even when its type matches.
        return slot.instance == nullptr && slot.type == control.type;
    };

    const auto apply = [&] (int s)
    {
        MidiLearn::applyControl (*slots.instrumentSlots[(size_t) s], control, x);
        reelChanged.store (true);
    };

    if (control.type == hostedInstrument)
        return;

    // The keyboard's target slot wins if it fits; otherwise each fitting slot is set. With the
    // control's type in slots 0 and 2, a target of 2 changes slot 2 alone, while a target of 1 or
    // -1 changes both.
    if (target >= 0 && target < count && isOfType (target))
    {
        apply (target);
        return;
    }

    for (int s = 0; s < count; ++s)
        if (isOfType (s))
            apply (s);
}

//==============================================================================
// Remote commands

int BrevoxaAudioProcessor::drainRemoteCommands()
{
    auto& commands = MidiIntake::RemoteCommandQueue::instance();
    int handled = 0;

    // The low byte is the command and the high byte its value: 0x4070 is command 112 with value
    // 64. Words with an unknown command are counted as handled too.
    for (std::uint16_t word = 0; commands.pop (word); ++handled)
        performRemoteCommand (word & 0xff, word >> 8);

    return handled;
}

void BrevoxaAudioProcessor::performRemoteCommand (int command, int value)
{
    const auto parameter = [this] (const juce::String& id) { return parameters.getParameter (id); };

    // Four blocks of 24 commands address tracks 1 to 24: 16 is arm on track 1, 42 is mute on track
    // 3, 111 is monitor on track 24. They do not overlap the numbers in the switch below, so one
    // command does one thing.
    if (command >= 16 && command <= 39)
    {
        if (const auto n = command - 15; n <= getNumTapeTracks())
            toggleArm (getTapeTrack (n - 1));
    }
    else if (command >= 40 && command <= 63)
    {
        toggleParameter (parameter ("MUTE_" + juce::String (command - 39)));
    }
    else if (command >= 64 && command <= 87)
    {
        toggleParameter (parameter ("SOLO_" + juce::String (command - 63)));
    }
    else if (command >= 88 && command <= 111)
    {
        toggleParameter (parameter ("MON_" + juce::String (command - 87)));
    }

    switch (command)
    {
    case 1:
        setTransportState (playing);
        break;
    case 2:
        setTransportState (stopped);
        break;
    case 3:
        recordButtonPressed();
        break;
    case 4:
        setTransportState (rewinding);
        break;
    case 5:
        setTransportState (fastForwarding);
        break;
    case 6:
        returnToZero();
        break;
    case 112:
        setNormalised (parameter ("MASTER_VOL"), (float) value / 127.0f);
        break;
    case 113:
        setNormalised (parameter ("CLICK_VOL"), (float) value / 127.0f);
        break;
    case 114:
        toggleClickFromReel();
        break;
    case 115:
        if (auto* varispeed = parameter ("VARISPEED"))
        {
            // Normal speed, or half speed from anywhere near normal.
            const juce::NormalisableRange<float> range (0.05f, 2.0f, 0.001f, 0.6f);
            // Compared as real speed: 1.0 or 0.8 goes to 0.5, while 0.5 or 0.3 goes to 1.0. The
            // range above must match the one VARISPEED is declared with, or the written value
            // would land on another speed.
            const auto speed = varispeed->convertFrom0to1 (varispeed->getValue());
            varispeed->setValueNotifyingHost (range.convertTo0to1 (speed > 0.55f ? 0.5f : 1.0f));
        }
        break;
    default:
        break;
    }
}

void BrevoxaAudioProcessor::toggleClickFromReel()
{
    // The getters supply defaults only for missing entries, so a stored zero or negative value is
    // caught below and becomes 120 for the tempo or 4 for the meter.
    const auto bpm = getStoredBpm();
    const auto beatsPerBar = getStoredBeatsPerBar();
    const auto beatUnit = getStoredBeatUnit();
    setClickEnabled (getClickTrack() == nullptr, bpm > 0.0 ? bpm : 120.0,
                     beatsPerBar > 0 ? beatsPerBar : 4, beatUnit > 0 ? beatUnit : 4,
                     getStoredClickSubdivision());
}
