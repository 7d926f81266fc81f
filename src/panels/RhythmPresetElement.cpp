/*
 * Copies the machine's settings into XML attributes and back again. make and apply must agree on
 * each key and on the order of the grid's characters. apply writes the settings one after another
 * straight into the machine, so a failed sample does not undo the rest. Its last two steps depend
 * on their order: the stored grid is set first, then a selected factory pattern is loaded over it.
 */
#include "RhythmPresetElement.h"

#include "RhythmStepGrid.h"

namespace RhythmPresetElement
{
namespace
{
using PadValues = std::array<std::atomic<float>, RhythmMachine::numPads>;

void readFloatList (const juce::XmlElement& element, const char* key, PadValues& values)
{
    juce::StringArray items;
    items.addTokens (element.getStringAttribute (key), ",", {});

    // Tokens beyond the last pad are ignored and an empty one leaves its pad as it was, so
    // "0.8,,1," sets pads 0 and 2 only. The comma that floatList puts last also produces an empty
    // token.
    for (int pad = 0; pad < juce::jmin (items.size(), RhythmMachine::numPads); ++pad)
        if (items[pad].isNotEmpty())
            values[(size_t) pad].store (items[pad].getFloatValue());
}

juce::String samplePathKey (int pad)
{
    return "samplePath" + juce::String (pad);
}
} // namespace

juce::String floatList (const PadValues& values)
{
    juce::String text;

    for (const auto& value : values)
        text << juce::String (value.load()) << ",";

    return text;
}

std::unique_ptr<juce::XmlElement> make (const RhythmMachine& m)
{
    auto element = std::make_unique<juce::XmlElement> ("PRESET");
    element->setAttribute ("volume", (double) m.volume.load());
    element->setAttribute ("bpm", (double) m.tempoBpm.load());
    element->setAttribute ("seqLength", m.sequenceLength.load());
    element->setAttribute ("swing", (double) m.swing.load());
    element->setAttribute ("tempoSync", m.tempoSync.load() ? "1" : "0");
    element->setAttribute ("selectedPattern", m.selectedPattern.load());
    element->setAttribute ("vols", floatList (m.padVolume));
    element->setAttribute ("tunes", floatList (m.padTune));
    element->setAttribute ("lens", floatList (m.padLength));

    // A pad without a sample gets no key, which apply takes as the order to clear that pad.
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        if (const auto path = m.getPadSamplePath (pad); path.isNotEmpty())
            element->setAttribute (samplePathKey (pad), path);

    juce::String steps;
    steps.preallocateBytes (RhythmMachine::numPads * RhythmMachine::numSteps);

    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        for (int step = 0; step < RhythmMachine::numSteps; ++step)
            steps << (m.getStep (pad, step) ? "1" : "0");

    element->setAttribute ("customSteps", steps);
    return element;
}

juce::StringArray apply (const juce::XmlElement& e, RhythmMachine& m,
                         juce::AudioFormatManager& formats)
{
    m.volume.store ((float) e.getDoubleAttribute ("volume", 1.0));
    m.tempoBpm.store ((float) e.getDoubleAttribute ("bpm", 120.0));
    // The machine steps within its 16 steps only.
    m.sequenceLength.store (
        juce::jlimit (1, RhythmMachine::numSteps, (int) e.getDoubleAttribute ("seqLength", 16.0)));
    m.swing.store ((float) e.getDoubleAttribute ("swing", 0.0));
    m.tempoSync.store (e.getBoolAttribute ("tempoSync", false));
    // The limit keeps the index within the known patterns. A missing key selects CUSTOM, which
    // leaves the grid from "customSteps" in place.
    m.selectedPattern.store (
        juce::jlimit (0, RhythmStepGrid::customPattern,
                      e.getIntAttribute ("selectedPattern", RhythmStepGrid::customPattern)));

    juce::StringArray failures;

    // A failure is noted and the loop goes on, so one missing file does not keep the other pads
    // from loading.
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
    {
        const auto path = e.getStringAttribute (samplePathKey (pad));

        if (path.isEmpty())
            m.clearPadSample (pad);
        else if (const auto loaded = m.loadPadSample (pad, path, formats); loaded.failed())
            failures.add (loaded.getErrorMessage());
    }

    readFloatList (e, "vols", m.padVolume);
    readFloatList (e, "tunes", m.padTune);
    readFloatList (e, "lens", m.padLength);

    // Character k belongs to pad k / 16, step k % 16: character 37 is pad 2, step 5. A string of
    // another length leaves the grid untouched, and a character other than '1' switches its step
    // off.
    if (const auto steps = e.getStringAttribute ("customSteps");
        steps.length() == RhythmMachine::numPads * RhythmMachine::numSteps)
        for (int k = 0; k < steps.length(); ++k)
            m.setStep (k / RhythmMachine::numSteps, k % RhythmMachine::numSteps, steps[k] == '1');

    // Has to follow the grid above, or the stored steps would overwrite the factory pattern.
    if (const auto pattern = m.selectedPattern.load(); pattern != RhythmStepGrid::customPattern)
        m.loadFactoryPattern (pattern);

    return failures;
}
} // namespace RhythmPresetElement
