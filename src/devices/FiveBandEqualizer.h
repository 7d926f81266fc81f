#pragma once

#include "devices/EqBand.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Built-in effect type 5: five bands in series, a low shelf, three peaks and
    a high shelf. The insert slot hands the band values over before every block;
    the bands only remake their coefficients when a value changed. */
class FiveBandEqualizer
{
public:
    static constexpr int numBands = 5;

    /** One band's settings; the defaults are the construction defaults. */
    struct BandSettings
    {
        float frequencyHz = 1000.0f;
        float q = 1.0f;
        float gainDb = 0.0f;
        int type = EqBand::peak;
    };

    FiveBandEqualizer();

    /** Stores the rate; the bands remake their coefficients for it in the next
        process. The filter memories stay. Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the filter memories. Message thread, audio stopped. */
    void reset() noexcept;

    /** Sets one band (index 0 to 4; others are ignored). Values are made safe
        where the band uses them. Audio thread, before process. */
    void setBand (int index, float frequencyHz, float gainDb, float q, int type) noexcept;

    /** Sets all five bands as the insert slot holds them, with the fixed band
        types low shelf, peak, peak, peak, high shelf. Audio thread, before process. */
    void setParameters (const float (&frequenciesHz)[numBands], const float (&gainsDb)[numBands],
                        const float (&qs)[numBands]) noexcept;

    /** Brings the bands up to the current settings, then runs them one after
        another over the block, in place. Channels 0 and 1 are filtered; any
        further channels (wide master buses) pass unchanged. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The whole equalizer's magnitude response in dB for the current settings
        at the prepared rate, from band copies, so the filters themselves are not
        touched. Any thread on an equalizer whose settings are not being written. */
    float getMagnitudeDecibels (float frequencyHz) const noexcept;

    /** Any thread on an equalizer whose settings are not being written. */
    const BandSettings& getBandSettings (int index) const noexcept;
    const EqBand& getBand (int index) const noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate = 44100.0;
    std::array<EqBand, numBands> bands;
    std::array<BandSettings, numBands> settings;
};
