#include "BrevoxaAudioProcessor.h"

namespace
{
// Strip parameter families a track swap exchanges, in the order they are exchanged.
constexpr const char* stripFamilies[] = { "VOL_",         "PAN_",         "TRIM_",   "EQ_HIGH_",
                                          "EQ_MID_FREQ_", "EQ_MID_GAIN_", "EQ_LOW_", "AUX1_",
                                          "AUX2_",        "MUTE_",        "SOLO_",   "PHASE_",
                                          "MON_",         "EQ_PRE_" };

juce::Identifier trackNameId (int index)
{
    return "TrackName_" + juce::String (index + 1);
}

template <typename Value>
void exchange (std::atomic<Value>& x, std::atomic<Value>& y) noexcept
{
    y.store (x.exchange (y.load()));
}
} // namespace

void BrevoxaAudioProcessor::eraseTrack (int track)
{
    if (! juce::isPositiveAndBelow (track, getNumTapeTracks()))
        return;

    // As for a swap: a background save must not copy the buffer half-cleared,
    // and the callback must not record into it meanwhile.
    const auto saving = tape.holdSaveLock();
    suspendProcessing (true);
    tape.eraseTape (track);
    suspendProcessing (false);
}

void BrevoxaAudioProcessor::swapTracks (int a, int b)
{
    if (a == b || ! juce::isPositiveAndBelow (a, getNumTapeTracks())
        || ! juce::isPositiveAndBelow (b, getNumTapeTracks()))
        return;

    // The save lock first: a recovery write reads the track buffers without
    // suspending processing, so it must not see them change hands.
    const auto saving = tape.holdSaveLock();
    suspendProcessing (true);

    {
        const auto holdSlots = slots.hold();
        tape.swapTape (a, b);

        exchange (console.inputSource[(size_t) a], console.inputSource[(size_t) b]);
        exchange (console.outputMap[(size_t) a], console.outputMap[(size_t) b]);
        exchange (console.preMap[(size_t) a], console.preMap[(size_t) b]);
        lanes.swapLanes (a, b);

        for (auto* family : stripFamilies)
        {
            auto* first = parameters.getParameter (family + juce::String (a + 1));
            auto* second = parameters.getParameter (family + juce::String (b + 1));

            if (first == nullptr || second == nullptr)
                continue;

            const auto firstValue = first->getValue();
            const auto secondValue = second->getValue();
            first->setValueNotifyingHost (secondValue);
            second->setValueNotifyingHost (firstValue);
        }

        // An unnamed track stays unnamed on its new place, so it shows its new number.
        auto& state = parameters.state;
        const auto nameA = state.getProperty (trackNameId (a));
        const auto nameB = state.getProperty (trackNameId (b));
        const auto hadA = state.hasProperty (trackNameId (a));
        const auto hadB = state.hasProperty (trackNameId (b));

        if (hadB)
            state.setProperty (trackNameId (a), nameB, nullptr);
        else
            state.removeProperty (trackNameId (a), nullptr);

        if (hadA)
            state.setProperty (trackNameId (b), nameA, nullptr);
        else
            state.removeProperty (trackNameId (b), nullptr);

        for (auto& insert : slots.trackInserts)
        {
            if (insert == nullptr)
                continue;

            const auto target = insert->targetTrack.load();

            if (target == a)
                insert->targetTrack = b;
            else if (target == b)
                insert->targetTrack = a;
        }

        suspendProcessing (false);
    }
}
