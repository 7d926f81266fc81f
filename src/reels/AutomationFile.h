#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The reel's automation as one "AUTOMATION" element, stored as automation.xml in
    a slot folder and inside the processor state: one "TRACK" child per written lane
    with its number, its mode and its whole curve as memory-block base-64 text of
    little-endian 32-bit floats (MemoryBlockText).

    Plain functions over the engine's curves (one channel per lane) and modes; they
    take no lock, the engine does. Besides the element, the file has a writer and a
    reader of its own that stream between the curves and the file without building
    the element: 26 full lanes are about 50 MB of text, which the framework's XML
    writer and parser handle a character at a time. */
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

    //==============================================================================
    /** Builds the element: lanes below trackCount, then lanes 24 and 25, each with
        its mode and, when the curves have points, its whole curve. With a pause the
        writer sleeps 5 ms after each curve so that a background save leaves the
        machine some air. Any thread; the curves may be written meanwhile. */
    static std::unique_ptr<juce::XmlElement> createElement (const juce::AudioBuffer<float>& curves,
                                                            const Modes& modes, int trackCount,
                                                            PauseBetweenLanes pause);

    /** Writes the file's text: byte for byte what createElement's element gives
        with the framework's standard text format (XmlElement::TextFormat()), the
        form of every XML file of a reel, but streamed lane by lane through a small
        buffer. The caller owns the stream and its errors. Any thread; the curves
        may be written meanwhile. */
    static void writeText (juce::OutputStream& out, const juce::AudioBuffer<float>& curves,
                           const Modes& modes, int trackCount, PauseBetweenLanes pause);

    //==============================================================================
    /** A lane whose "data" was damaged. Every other lane is read as it stands. */
    struct LaneFault
    {
        int lane = 0;
        /** False: the text was refused and the curve keeps what it held before this
            child (0 after the reader's clearing). True: read, but points that
            were no finite number are 0. */
        bool curveRead = false;
        juce::String message; // names the file, the lane and the fault
    };
    using LaneFaults = std::vector<LaneFault>;

    /** Puts an element into lanes the caller has cleared: children in order, ids
        outside 0-25 skipped, each child's mode stored, its curve written from the
        start (at most the lane length; points beyond the text keep their value),
        so a later child of the same lane overrides. Each "data" text is checked
        whole before a point is written, so a damaged one (see checkCurveText)
        leaves its lane's curve untouched and a corrupt count allocates nothing.
        A point that is no finite number is read as 0. Returns the damaged lanes.
        Any thread, with the lanes' lock held. */
    static LaneFaults apply (const juce::XmlElement& element, juce::AudioBuffer<float>& curves,
                             Modes& modes);

    /** Reads an automation file into lanes the caller has cleared, as parsing it
        with the framework's XmlDocument and calling apply() would, with the same
        faults. A file in the layout writeText gives is streamed straight into the
        curves; any other file (edited by hand, another writer) is parsed by the
        framework after all, the lanes cleared again first. Fails, with the lanes
        cleared, when the file cannot be opened or does not parse. Any thread, with
        the lanes' lock held. */
    static juce::Result readFile (const juce::File& file, juce::AudioBuffer<float>& curves,
                                  Modes& modes, LaneFaults& faults);

    //==============================================================================
    /** A curve as the framework's memory-block base-64 text. Any thread. */
    static juce::String encodeCurve (const float* points, int numPoints);

    /** A memory-block text the reader accepts: a decimal byte count that is a whole
        number of points, ".", then exactly the characters that count needs, all of
        the encoding's alphabet. Any thread. */
    static juce::Result checkCurveText (const juce::String& text);

    /** Decodes a text that checkCurveText accepts into dest, at most maxPoints
        points (a longer curve is cut); returns the number of points written, 0
        for a text it refuses. A point that is no finite number becomes 0. Any
        thread. */
    static int decodeCurve (const juce::String& text, float* dest, int maxPoints);
};
