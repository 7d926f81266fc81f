#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

/** The reel's automation as one "AUTOMATION" element, stored as automation.xml in
    a slot folder and inside the processor state: one "TRACK" child per written lane
    with its number, its mode and its whole curve as memory-block base-64 text of
    little-endian 32-bit floats.

    Plain functions over the engine's curves (one channel per lane) and modes; they
    take no lock, the engine does. */
class AutomationFile
{
public:
    static constexpr int numLanes = 26;
    static constexpr int firstAuxLane = 24; // lanes 24 and 25 are the aux returns
    using Modes = std::array<std::atomic<int>, numLanes>;

    // Element and attribute names are part of the file format: never rename.
    static constexpr const char* rootTag = "AUTOMATION";
    static constexpr const char* laneTag = "TRACK";
    static constexpr const char* idAttribute = "id";
    static constexpr const char* modeAttribute = "mode";
    static constexpr const char* dataAttribute = "data";

    enum class PauseBetweenLanes
    {
        no,
        yes
    };

    /** Builds the element: lanes below trackCount, then lanes 24 and 25, each with
        its mode and, when the curves have points, its whole curve. With a pause the
        writer sleeps 5 ms after each curve so that a background save leaves the
        machine some air. Any thread; the curves may be written meanwhile. */
    static std::unique_ptr<juce::XmlElement> createElement (const juce::AudioBuffer<float>& curves,
                                                            const Modes& modes, int trackCount,
                                                            PauseBetweenLanes pause);

    /** Checks every child before anything is changed: each "data" text of a lane
        that is read must be a whole memory-block text (see checkCurveText). A
        failure names the lane and the fault. Any thread. */
    static juce::Result validate (const juce::XmlElement& element);

    /** Puts a validated element into lanes the caller has cleared: children in
        order, ids outside 0-25 skipped, a later child of the same lane overriding
        the mode and overwriting the curve from its start. Decodes straight into the curves.
        Any thread, with the lanes' lock held. */
    static void apply (const juce::XmlElement& element, juce::AudioBuffer<float>& curves,
                       Modes& modes) noexcept;

    /** A curve as the framework's memory-block base-64 text. Any thread. */
    static juce::String encodeCurve (const float* points, int numPoints);

    /** A memory-block text the reader accepts: a decimal byte count that is a whole
        number of points, ".", then exactly the characters that count needs, all of
        the encoding's alphabet. Checked before anything is decoded, so a corrupt
        count can neither allocate nor leave half a curve. Any thread. */
    static juce::Result checkCurveText (const juce::String& text);

    /** Decodes a checked text into dest, at most maxPoints points (a longer curve is
        cut); returns the number of points written. A point that is not a finite
        number becomes 0 and every point is kept within 0..1, so a damaged file cannot
        hand a fader a NaN. Any thread. */
    static int decodeCurve (const juce::String& text, float* dest, int maxPoints) noexcept;
};
