/*
 * Turns engine values and the clock into strings, lamp flags, colours and bit masks, keeping
 * nothing between calls. The result of windDelta is meant for TransportInputs, where
 * transportLamps reads it as tape motion. Where change matters, the caller holds the earlier
 * snapshot and passes it beside the fresh one, as changedDeckParts and movedSinceRest expect.
 */
#include "MachineStatus.h"

namespace MachineStatus
{
juce::String counterText (double t)
{
    // Splitting the magnitude keeps minutes and seconds positive on both sides of zero: -65.9
    // gives 65, so "-01:05". The sign is read from t itself, which is why -0.4 still shows
    // "-00:00".
    const auto magnitude = std::abs (t);
    const auto totalSeconds = (juce::int64) magnitude;
    return juce::String (t < 0.0 ? "-" : "") + juce::String (totalSeconds / 60).paddedLeft ('0', 2)
           + ":" + juce::String (totalSeconds % 60).paddedLeft ('0', 2);
}

double windDelta (double now, double previous) noexcept
{
    const auto d = now - previous;
    // Exactly 100 s still counts as motion; 150 s in either direction gives 0, so a locate lights
    // no wind key.
    return std::abs (d) > 100.0 ? 0.0 : d;
}

TransportLamps transportLamps (const TransportInputs& in) noexcept
{
    TransportLamps lamps;
    lamps.ff = in.state == 4 || in.windDelta > 0.5;
    lamps.rew = in.state == 3 || in.windDelta < -0.5;
    // Motion alone can light a wind key, so STOP also waits until the tape has slowed to half a
    // second per tick or less.
    const auto stopped = in.state == 0 && ! lamps.ff && ! lamps.rew;
    lamps.stop = stopped;
    lamps.play = in.state == 1 || in.state == 2;

    const auto blinking = (stopped && in.recordReady) || (in.state == 2 && ! in.anyTrackArmed)
                          || (in.state == 1 && in.recordReady && in.autoPunch);

    // Steady light is decided before blinking. The phase comes from the clock, not from the moment
    // the wait began: 650 / 300 is 2, even, so lit; 950 / 300 is 3, so dark.
    if (in.state == 2 && in.anyTrackArmed)
        lamps.rec = true;
    else if (blinking)
        lamps.rec = (in.millis / 300) % 2 == 0;

    return lamps;
}

juce::String saveCaption (int slot)
{
    if (slot == 1)
        return "SAVE (AUTO-SAVE)";

    if (slot >= 2 && slot <= 4)
        return "SAVE (SLOT " + juce::String (slot) + ")";

    return "SAVE REEL";
}

bool mayReplaceSaveCaption (const juce::String& current, const juce::String& wanted)
{
    // Equal text is refused too, which spares the button a needless update.
    return current != wanted && current != "SAVED!" && current != "NO TAPE!"
           && current != "READ ONLY!";
}

juce::String formatCaption (float formatValue)
{
    switch ((int) formatValue)
    {
    case 0:
        return "1\" MSTR";
    case 1:
        return "1/2\" STD";
    case 2:
        return "1/4\" HOME";
    case 3:
        return "CASSETTE";
    default:
        return "FORMAT";
    }
}

juce::uint32 liveBounceColour (juce::uint32 millis) noexcept
{
    return (millis / 500) % 2 == 0 ? 0xffff0000 : 0xff330000;
}

double zoomForSpan (double spanSeconds) noexcept
{
    // Inverse of MachineValues::spanForZoom: 30 s gives 0, 16 s gives 0.5 and 2 s gives 1. Nothing
    // is clamped here.
    return (30.0 - spanSeconds) / 28.0;
}

int changedDeckParts (const DeckPicture& shown, const DeckPicture& now) noexcept
{
    // Small drifts add up only if `shown` stays the picture last drawn: at 0.00004 a tick, the
    // third tick reaches 0.00012 and counts.
    constexpr double unnoticed = 1.0e-4;
    const auto moved = [] (double a, double b) { return std::abs (a - b) >= unnoticed; };
    auto parts = 0;

    // The tape runs along the whole path: both sides and the band move with it.
    if (now.moving != shown.moving || (now.moving && now.stripeOffset != shown.stripeOffset))
        parts |= deckSides | tapeBand;

    if (moved (now.leftPack, shown.leftPack) || moved (now.rightPack, shown.rightPack)
        || moved (now.reelPhase, shown.reelPhase) || moved (now.armAngle, shown.armAngle))
        parts |= deckSides;

    if (now.playHeadX != shown.playHeadX)
        parts |= playHead;

    if (now.reverse != shown.reverse)
        parts |= reverseSign;

    return parts;
}

juce::Rectangle<int> lightGuiArea (int width, int height) noexcept
{
    return { width / 2, height / 3, width / 2, 200 };
}

juce::String trackPageCaption (int offset, int numTracks)
{
    return "TRACKS " + juce::String (offset + 1) + "-"
           + juce::String (juce::jmin (offset + 8, numTracks));
}

TrackPage nextTrackPage (int offset, int numTracks)
{
    auto next = offset + 8;

    if (next >= numTracks)
        next = 0;

    // With no tracks the count is raised to 1, so the caption reads "TRACKS 1-1" and not "1-0".
    return { next, trackPageCaption (next, juce::jmax (numTracks, 1)) };
}

bool movedSinceRest (const RestMark& rest, const RestMark& now) noexcept
{
    // The master meters' own threshold of silence (-60 dB), below the
    // smallest step any meter draws.
    constexpr float levelStep = 0.001f;

    // Waiting commands and scrubbing count by being present, whatever `rest` held; the other
    // values count only when they differ from it.
    return now.transport != rest.transport || now.commandsWaiting || now.scrubbing
           || now.armedTracks != rest.armedTracks || now.directMonitor != rest.directMonitor
           || std::abs (now.level - rest.level) >= levelStep;
}

} // namespace MachineStatus
