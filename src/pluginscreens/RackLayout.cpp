/*
 * Turns the rack's contents into a column of positioned rows: instruments, input inserts, then the
 * two aux returns. read copies names, channels and aux states out of the engine, and layOut works
 * from that copy alone, so equal contents give equal columns. A running y, advanced by each row,
 * sets the positions.
 */
#include "RackLayout.h"

#include "engine/BrevoxaAudioProcessor.h"

namespace RackLayout
{
juce::String channelSuffix (int midiChannel)
{
    return midiChannel == 0 ? juce::String (" [Omni]") : " [Ch " + juce::String (midiChannel) + "]";
}

Column layOut (const Contents& contents)
{
    Column column;
    int y = 0;
    const auto header = [&] (const char* text)
    {
        // A header sits 10 below the running position and uses up 30 in all, so the first one lies
        // at 10 and the first unit at 30.
        column.rows.push_back ({ Row::Kind::header, text, 0, y + 10, headerHeight });
        y += 30;
    };
    const auto unit = [&] (Row::Kind kind, const juce::String& text, int index)
    {
        column.rows.push_back ({ kind, text, index, y, unitHeight });
        y += unitStep;
    };

    header ("INSTRUMENTS");

    for (size_t i = 0; i < contents.instruments.size(); ++i)
        unit (Row::Kind::instrument,
              contents.instruments[i].name + channelSuffix (contents.instruments[i].midiChannel),
              (int) i);

    // An empty slot's index says what it loads, not where it stands: 0 an instrument, 1 an insert,
    // 2 and 3 the aux returns. At the maximum the row is left out.
    if ((int) contents.instruments.size() < maxInstruments)
        unit (Row::Kind::emptySlot, "+ Load Instrument", 0);

    header ("INPUT INSERTS");

    for (size_t i = 0; i < contents.inputInserts.size(); ++i)
        unit (Row::Kind::inputInsert, contents.inputInserts[i], (int) i);

    if ((int) contents.inputInserts.size() < maxInputInserts)
        unit (Row::Kind::emptySlot, "+ Add Insert FX", 1);

    header ("AUX RETURNS");

    for (int a = 0; a < 2; ++a)
    {
        const auto& aux = contents.aux[(size_t) a];
        const auto prefix = "Aux " + juce::String (a + 1) + ": ";

        // The order decides what shows: a hosted plug-in hides a built-in effect, and "Loading..."
        // appears only when neither is there.
        if (aux.hosted)
            unit (Row::Kind::auxHosted, prefix + aux.hostedName, a);
        else if (aux.builtInType != 0)
            unit (Row::Kind::auxBuiltIn,
                  prefix + (aux.builtInType == 1 ? "KVL Analog Reverb" : "KVL Tape Echo"), a);
        else if (aux.loading)
            unit (Row::Kind::auxLoading, prefix + "Loading...", a);
        else
            unit (Row::Kind::emptySlot, "Load Aux " + juce::String (a + 1), 2 + a);
    }

    column.contentHeight = y + 10;
    return column;
}

Contents read (const BrevoxaAudioProcessor& engine)
{
    const auto& slots = engine.getSlots();
    Contents contents;

    // Slot order is kept, so a row's index is also the slot's position in the engine when it was
    // read.
    for (const auto& slot : slots.instrumentSlots)
        contents.instruments.push_back ({ slot->name, slot->midiChannel.load() });

    for (const auto& slot : slots.inputInserts)
        contents.inputInserts.push_back (slot->name);

    for (int a = 0; a < 2; ++a)
    {
        auto& aux = contents.aux[(size_t) a];
        const auto& plugin = a == 0 ? slots.aux1Plugin : slots.aux2Plugin;
        aux.hosted = plugin != nullptr;
        // The name is asked for only when a plug-in is present; an empty aux gets an empty name.
        aux.hostedName = aux.hosted ? plugin->getName() : juce::String();
        aux.builtInType = (a == 0 ? slots.aux1BuiltIn : slots.aux2BuiltIn).load();
        aux.loading = engine.isAuxReturnLoading (a);
    }

    return contents;
}
} // namespace RackLayout
