/*
 * Mixes one sound at a time into the master, block by block. start() fills the request atomics and
 * bumps the serial; addTo() compares that serial with the one it last adopted, copies a new
 * request into its own fields and mixes from those until the sound runs out.
 */
#include "SoundVoice.h"

#include <cmath>

void SoundVoice::start (const juce::AudioBuffer<float>& newSound, float newGain) noexcept
{
    if (newSound.getNumSamples() <= 0 || newSound.getNumChannels() <= 0)
        return;

    playing.store (false);
    requestedSound.store (&newSound);
    requestedGain.store (std::isfinite (newGain) ? newGain : 0.0f);
    // The release pairs with the acquire load in addTo(), so a block that sees this serial also
    // sees the sound and gain stored above.
    startSerial.fetch_add (1, std::memory_order_release);
}

void SoundVoice::addTo (juce::AudioBuffer<float>& master, int numSamples) noexcept
{
    const auto serial = startSerial.load (std::memory_order_acquire);

    if (serial != adoptedSerial)
    {
        adoptedSerial = serial;
        sound = requestedSound.load();
        gain = requestedGain.load();
        position = 0;
        playing.store (sound != nullptr);
    }

    if (sound == nullptr || ! playing.load (std::memory_order_relaxed))
        return;

    const auto length = sound->getNumSamples();
    // A 1000-sample sound in 512-sample blocks adds 512, then 488, and ends within that second
    // block.
    const auto count =
        juce::jmin (length - position, juce::jmin (numSamples, master.getNumSamples()));

    if (count <= 0)
    {
        playing.store (false);
        sound = nullptr;
        return;
    }

    for (int c = 0; c < juce::jmin (2, master.getNumChannels()); ++c)
    {
        const auto source = c < sound->getNumChannels() ? c : 0;
        master.addFrom (c, 0, *sound, source, position, count, gain);
    }

    position += count;

    if (position >= length)
    {
        playing.store (false);
        sound = nullptr;
    }
}
