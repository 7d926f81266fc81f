#include "BrevoxaAudioProcessor.h"

namespace
{
// A slot added before the first preparation still gets working effects; the
// next preparation sets the device's rate.
constexpr double fallbackRate = 44100.0;
constexpr int fallbackBlock = 4096;
} // namespace

void BrevoxaAudioProcessor::addBuiltInEffect (int type, int targetTrack, int listCode)
{
    auto* list = slots.getInsertList (listCode);

    if (list == nullptr)
        return;

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : fallbackRate;
    auto slot =
        SlotRack::makeBuiltInEffect (type, listCode == masterInsertList ? -1 : targetTrack, rate,
                                     getBlockSize() > 0 ? getBlockSize() : fallbackBlock);

    if (slot == nullptr)
        return;

    suspendProcessing (true);
    {
        const auto hold = slots.hold();
        list->push_back (std::move (slot));
    }
    suspendProcessing (false);
}
