#include "EffectPanelText.h"

namespace EffectPanelText
{
juce::String percent (double x)
{
    return juce::String (juce::roundToInt (x * 100.0)) + " %";
}

juce::String pan (double x)
{
    if (x < -0.01)
        return "L " + juce::String (juce::roundToInt (-x * 100.0));

    if (x > 0.01)
        return "R " + juce::String (juce::roundToInt (x * 100.0));

    return "C";
}

juce::String decibel (double x)
{
    return (x > 0.0 ? "+" : "") + juce::String (x, 1) + " dB";
}

juce::String integer (double x)
{
    return juce::String (juce::roundToInt (x));
}

juce::String attack (double x)
{
    return juce::String (x, 2) + " ms";
}

juce::String release (double x)
{
    return juce::String (juce::roundToInt (x)) + " ms";
}

juce::String echoTime (double x, bool synced)
{
    static constexpr const char* divisions[] = { "1/2", "1/4 D", "1/4", "1/8 D", "1/8", "1/16" };

    if (synced)
        return divisions[(int) (juce::jlimit (0.0, 1.0, (x - 50.0) / 950.0) * 5.99)];

    return juce::String (juce::roundToInt (x)) + " ms";
}

juce::String modulatorSpeed (double x, int mode, bool synced)
{
    static constexpr const char* divisions[] = { "1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32" };

    if (mode == distortMode)
        return percent (x);

    if (synced)
        return divisions[(int) (juce::jlimit (0.0, 1.0, x) * 5.99)];

    return juce::String (x * 14.9 + 0.1, 1) + " Hz";
}

std::pair<juce::String, juce::String> modulatorCaptions (int mode)
{
    if (mode == adtMode)
        return { "VARIANCE", "WIDTH" };

    if (mode == distortMode)
        return { "DRIVE", "MIX" };

    return { "DEPTH", "RATE" };
}

juce::String windowTitle (int type)
{
    switch (type)
    {
    case 1:
        return "KVL Analog Reverb";
    case 2:
        return "KVL Tape Echo";
    case 3:
        return "KVL Opto Comp";
    case 4:
        return "KVL Line Amp";
    case 5:
        return "KVL Equalizer";
    case 7:
        return "KVL Tovrik";
    default:
        return "KVL Multi-Modulator";
    }
}

juce::String panelTitle (int type)
{
    return type == 7 ? juce::String ("KVL Tovrik") : windowTitle (type).toUpperCase();
}

int timerIntervalMs (int type)
{
    return type == 2 || type == 6 ? 66 : type == 3 || type == 7 ? 33 : 0;
}
} // namespace EffectPanelText
