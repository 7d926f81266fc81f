/*
 * Builds the input and output menus of a channel strip and turns the chosen item back into
 * routing. gatherOffer copies names and numbers out of the engine, the two build functions turn
 * that plain data into items whose IDs encode the choice, and applyChoice decodes an ID into a new
 * Routing. ioText and ioColour then describe the routing on the I/O button. The ID ranges and the
 * source codes must stay in step across all of these.
 */
#include "StripRouting.h"

#include "engine/BrevoxaAudioProcessor.h"

namespace StripRouting
{
namespace
{
// Numbers outside 0 to 31 give an empty mask, which avoids an undefined shift and makes hasBit
// false for a master channel of -1.
constexpr juce::uint32 bit (int k) noexcept
{
    return k >= 0 && k < 32 ? (juce::uint32) 1 << k : 0u;
}

bool hasBit (juce::uint32 mask, int k) noexcept
{
    return (mask & bit (k)) != 0;
}
} // namespace

std::vector<std::pair<int, juce::String>> activeChannels (const juce::StringArray& names,
                                                          const juce::BigInteger& active,
                                                          const juce::String& fallbackPrefix)
{
    std::vector<std::pair<int, juce::String>> channels;

    // The channel number is kept beside the name, as inactive channels leave gaps: with 0 and 2
    // active the second entry is channel 2, named "Input 3" if the device gives no name.
    for (int j = 0; j < maxChannels; ++j)
    {
        if (! active[j])
            continue;

        auto name = names[j];
        channels.emplace_back (j, name.isNotEmpty() ? name : fallbackPrefix + juce::String (j + 1));
    }

    return channels;
}

Offer gatherOffer (BrevoxaAudioProcessor& engine, int ownTrack)
{
    Offer offer;

    if (auto* manager = engine.getAudioDeviceManager())
    {
        if (auto* device = manager->getCurrentAudioDevice())
        {
            offer.hasDevice = true;
            offer.inputs = activeChannels (device->getInputChannelNames(),
                                           device->getActiveInputChannels(), "Input ");
            offer.outputs = activeChannels (device->getOutputChannelNames(),
                                            device->getActiveOutputChannels(), "Out ");
        }
    }

    // Empty slots add an empty name, so that a list index stays the slot number from which the
    // menu makes its IDs.
    for (auto& slot : engine.getSlots().instrumentSlots)
        offer.instrumentNames.add (slot != nullptr ? slot->name : juce::String());

    // The strip's own track is left out, hence the stored index: the position in the list no
    // longer gives the track number. Names are asked for from 1, indices count from 0.
    for (int i = 0; i < engine.getNumTapeTracks(); ++i)
    {
        if (i == ownTrack)
            continue;

        auto label = "Track " + juce::String (i + 1);

        if (engine.hasTrackName (i + 1) && engine.getTrackName (i + 1).isNotEmpty())
            label << " (" << engine.getTrackName (i + 1) << ")";

        offer.tracks.emplace_back (i, label);
    }

    return offer;
}

juce::PopupMenu buildInputMenu (const Offer& offer, int source)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Hardware Inputs");

    if (offer.hasDevice)
    {
        if (offer.inputs.empty())
            menu.addItem (noInputs, "(No Inputs Enabled)", false, false);

        // A hardware source is the channel itself, one below its ID, because 0 is what a dismissed
        // menu returns. Instrument, track and aux sources equal their IDs.
        for (const auto& [channel, name] : offer.inputs)
            menu.addItem (firstHardwareInput + channel, name, true, source == channel);
    }

    menu.addSectionHeader ("Digital Routing");

    for (int s = 0; s < offer.instrumentNames.size(); ++s)
    {
        const auto prefix = "Inst " + juce::String (s + 1);
        const auto name = offer.instrumentNames[s];
        const auto left = firstInstrument + 2 * s;
        menu.addItem (left, prefix + " L (" + name + ")", true, source == left);
        menu.addItem (left + 1, prefix + " R (" + name + ")", true, source == left + 1);
    }

    menu.addSectionHeader ("Internal Bounce");

    for (const auto& [track, label] : offer.tracks)
        menu.addItem (firstTrack + track, "From " + label, true, source == firstTrack + track);

    menu.addSectionHeader ("Aux Returns");
    const char* const auxNames[] = { "From Aux 1 (Left)", "From Aux 1 (Right)", "From Aux 2 (Left)",
                                     "From Aux 2 (Right)" };

    for (int a = 0; a < 4; ++a)
        menu.addItem (firstAuxReturn + a, auxNames[a], true, source == firstAuxReturn + a);

    menu.addSeparator();
    menu.addItem (disconnect, "Disconnect (Mute)", true, source == -1);
    return menu;
}

juce::PopupMenu buildOutputMenu (const Offer& offer, const Routing& routing, int masterL,
                                 int masterR)
{
    const auto m = routing.outputMask;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Main Mix");
    menu.addItem (mainMix, "Main Mix (L/R)", true, hasBit (m, masterL) && hasBit (m, masterR));
    menu.addSeparator();
    menu.addSectionHeader ("Direct / Cue Outputs");
    auto added = 0;

    if (offer.hasDevice)
    {
        for (const auto& [channel, name] : offer.outputs)
        {
            if (channel == masterL || channel == masterR)
                continue;

            menu.addItem (firstExtraOutput + channel, name, true, hasBit (m, channel));
            ++added;
        }
    }

    // Also shown when there is no device or when the master pair is all the device offers.
    if (added == 0)
        menu.addItem (noExtraOutputs, "(No extra outputs enabled)", false, false);

    menu.addSeparator();
    menu.addItem (directOutsPreFader, "Direct Outs Pre-Fader", true,
                  hasBit (routing.preMask, preFaderModeBit));
    return menu;
}

Outcome applyChoice (int r, Routing routing, int masterL, int masterR) noexcept
{
    Outcome out{ routing, false };

    if (r <= 0 || r == noExtraOutputs || r == noInputs)
        return out;

    // IDs below 1000 choose the input. 999 must be tested before the last branch, which would
    // store it as a source. 5 becomes channel 4, while 103 stays 103.
    if (r < mainMix)
    {
        if (r == disconnect)
            out.routing.source = -1;
        else if (r < firstInstrument)
            out.routing.source = r - 1;
        else
            out.routing.source = r;

        // The reel keeps the source: unsaved, it would be lost without a question.
        out.changed = true;
        return out;
    }

    auto& m = out.routing.outputMask;
    auto& p = out.routing.preMask;

    if (r == mainMix)
    {
        // Takes the pair out if both are in, else puts both in: with masters 0 and 1 a mask of 1
        // becomes 3, and 3 becomes 0.
        const auto both = bit (masterL) | bit (masterR);
        m = (hasBit (m, masterL) && hasBit (m, masterR)) ? (m & ~both) : (m | both);
    }
    else if (r == directOutsPreFader)
    {
        // Read before the flip, since the loop then gives each channel but the masters the new
        // mode, routed or not.
        const auto wasOn = hasBit (p, preFaderModeBit);
        p ^= bit (preFaderModeBit);

        for (int k = 0; k < maxChannels; ++k)
            if (k != masterL && k != masterR)
                p = wasOn ? (p & ~bit (k)) : (p | bit (k));
    }
    else if (r >= firstExtraOutput && r < firstExtraOutput + maxChannels)
    {
        // 1003 toggles channel 2. Its pre-fader bit takes the current mode whether the output went
        // on or off.
        const auto k = r - firstExtraOutput;
        m ^= bit (k);

        if (hasBit (p, preFaderModeBit))
            p |= bit (k);
        else
            p &= ~bit (k);
    }
    else
    {
        return out;
    }

    out.changed = true;
    return out;
}

juce::String ioText (int s, const juce::String& current)
{
    if (s == -1)
        return "OFF";
    if (s >= 0 && s <= 23)
        return "IN " + juce::String (s + 1);
    // Two codes per slot: 106 and 107 both read INST 4.
    if (s >= 100 && s <= 115)
        return "INST " + juce::String ((s - 100) / 2 + 1);
    if (s >= 200 && s <= 299)
        return "TRK " + juce::String (s - 199);

    switch (s)
    {
    case 300:
        return "AX1 L";
    case 301:
        return "AX1 R";
    case 302:
        return "AX2 L";
    case 303:
        return "AX2 R";
    default:
        break;
    }

    // Codes in the gaps, such as 24 or 116, read OFF.
    return s < 300 ? juce::String ("OFF") : current;
}

juce::Colour ioColour (int source, juce::uint32 m, int masterL, int masterR) noexcept
{
    // One master channel alone counts neither as the main mix nor as an extra output.
    const auto main = hasBit (m, masterL) && hasBit (m, masterR);
    auto extra = 0;

    for (int k = 0; k < maxChannels; ++k)
        if (k != masterL && k != masterR && hasBit (m, k))
            ++extra;

    if (main && extra == 0)
        return juce::Colours::white;
    if (! main && source == -1 && extra == 0)
        return juce::Colour (0xff808080);

    return juce::Colour (0xffffa500);
}
} // namespace StripRouting
