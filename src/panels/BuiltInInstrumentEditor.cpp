/*
 * Describes the mono synthesizer's panel as data and leaves the running of it to SynthPanel. One
 * table ties each control to a member of the synth's settings, a layout function turns a panel
 * size into rectangles, and a design bundles titles, layout and preset callbacks. The constructor
 * joins them, binding the table to the slot's synth. Table rows and rectangles are matched by
 * position through the Control enum, so the orders must agree.
 */
#include "BuiltInInstrumentEditor.h"

#include "devices/FactoryPresets.h"

namespace monoPanel
{
using Row = SynthPanelControls::Row<MonoSynth::Settings>;
using Settings = MonoSynth::Settings;
using Control = BuiltInInstrumentEditor::Control;

// A row's position must equal its Control value, because layoutFor files rectangles under those
// values. LEVEL 1 is the fourth row, index 3, which is level1; moving a row alone would put its
// control in another's place.
std::vector<Row> makeTable()
{
    const juce::StringArray waves{ "Sawtooth", "Square", "Triangle" };
    std::vector<Row> rows{
        Row::choice ("WAVE 1", "WAVE1", waves, 0, "osc1Wave", &Settings::osc1Wave),
        Row::choice ("WAVE 2", "WAVE2", waves, 1, "osc2Wave", &Settings::osc2Wave),
        Row::choice ("TARGET", "LFOTARGET", { "Pitch", "Filter" }, 0, "lfoTarget",
                     &Settings::lfoTarget),
        Row::knob ("LEVEL 1", "MIX1", 0.0, 1.0, "", 1.0, 1.0, "osc1Mix", &Settings::osc1Level),
        Row::knob ("TUNE 2", "TUNE2", -24.0, 24.0, " st", 1.0, -12.0, "osc2Tune",
                   &Settings::osc2TuneSemitones),
        Row::knob ("LEVEL 2", "MIX2", 0.0, 1.0, "", 1.0, 0.5, "osc2Mix", &Settings::osc2Level),
        Row::knob ("NOISE", "NOISE", 0.0, 1.0, "", 1.0, 0.0, "noiseMix", &Settings::noiseLevel),
        Row::knob ("GLIDE", "GLIDE", 0.0, 1000.0, " ms", 1.0, 50.0, "synthGlide",
                   &Settings::glideMs),
        Row::knob ("RATE", "LFORATE", 0.1, 50.0, " Hz", 1.0, 5.0, "lfoRate", &Settings::lfoRateHz),
        Row::knob ("AMOUNT", "LFOAMT", 0.0, 1.0, "", 1.0, 0.0, "lfoAmt", &Settings::lfoAmount),
    };

    // These calls must supply Control's entries 10 to 12 and then 13 to 20, in that order, for
    // OCTAVE to land on 21 and TUNE on 22.
    SynthPanelControls::append (rows, SynthPanelControls::filterRows<Settings>());
    SynthPanelControls::append (rows, SynthPanelControls::envelopeRows<Settings>());
    rows.push_back (Row::steppedKnob ("OCTAVE", "OCTAVE", -3.0, 3.0, " oct", 0, "globalOctave",
                                      &Settings::octave));
    rows.push_back (Row::knob ("TUNE", "TUNE", -100.0, 100.0, " ct", 1.0, 0.0, "globalTune",
                               &Settings::tuneCents));
    // Checks the count only, and only in debug builds; two swapped rows would pass.
    jassert (rows.size() == (size_t) Control::numControls);
    return rows;
}

/** n knobs spread over n + 1 equal gaps of the section. */
void layOutKnobRow (SynthPanel::Layout& layout, juce::Rectangle<int> section,
                    std::initializer_list<int> row, int offset)
{
    // Four knobs in a section 400 wide give a step of 80 and centres at 80, 160, 240 and 320 from
    // its left edge. Both layout lists must already be resized, since they are indexed by control.
    const auto step = (float) section.getWidth() / (float) (row.size() + 1);
    auto k = 1;

    for (const auto control : row)
    {
        // Multiplying before truncating keeps rounding losses from adding up along the row.
        const auto c = section.getX() + (int) ((float) k++ * step);
        const auto y = section.getY() + offset;
        layout.controls[(size_t) control] = { c - 29, y, 58, 74 };
        layout.captions[(size_t) control] = { c - 50, y - 20, 100, 20 };
    }
}

// The caption's 20 units end at y + 55, exactly where the box begins.
void placeChoice (SynthPanel::Layout& layout, int control, int x, int y)
{
    layout.controls[(size_t) control] = { x, y + 55, 100, 24 };
    layout.captions[(size_t) control] = { x, y + 35, 100, 20 };
}
} // namespace monoPanel

const std::vector<SynthPanelControls::Row<MonoSynth::Settings>>&
BuiltInInstrumentEditor::controlTable()
{
    // Built on the first call and then shared by every panel, so the returned reference stays
    // valid while the program runs.
    static const auto table = monoPanel::makeTable();
    return table;
}

// Widths follow the panel's width, while section tops and heights are fixed. At 1100 wide, a is
// 925, b is 87 and u is 877. The 48 taken from a covers four 12-unit gaps: one at each side and
// two between sections.
SynthPanel::Layout BuiltInInstrumentEditor::layoutFor (int width, int height)
{
    const auto a = (int) ((float) width * 0.84166664f);
    const auto b = (int) ((float) width * 0.0796875f);
    const auto u = (float) (a - 48);

    auto layout = headerLayout (a, b, width, height);
    layout.controls.resize (numControls);
    layout.captions.resize (numControls);

    const juce::Rectangle<int> globalArea (b + 12, 87, (int) (u * 0.2f), 185);
    const juce::Rectangle<int> oscArea (globalArea.getRight() + 12, 87, (int) (u * 0.5f), 185);
    // Takes what the truncated widths leave, so the row always fills a - 48: at 1100 wide, 877 -
    // 438 - 175 = 264.
    const juce::Rectangle<int> modArea (oscArea.getRight() + 12, 87,
                                        (a - 48) - oscArea.getWidth() - globalArea.getWidth(), 185);
    const juce::Rectangle<int> filterArea (b + 12, 284, (int) (u * 0.28f), 145);
    const juce::Rectangle<int> filterEnvArea (filterArea.getRight() + 12, 284,
                                              ((a - 48) - filterArea.getWidth()) / 2, 145);
    const auto ampEnvArea = filterEnvArea.withX (filterEnvArea.getRight() + 12);
    // Same order as the titles in makeDesign and as SectionIndex.
    layout.sections = { globalArea, oscArea, modArea, filterArea, filterEnvArea, ampEnvArea };

    monoPanel::layOutKnobRow (layout, globalArea, { octave, tune }, 105);
    monoPanel::layOutKnobRow (layout, oscArea, { level1, tune2, level2, noise }, 105);
    monoPanel::layOutKnobRow (layout, modArea, { glide, lfoRate, lfoAmount }, 105);
    monoPanel::layOutKnobRow (layout, filterArea, { cutoff, resonance, envMod }, 60);
    monoPanel::layOutKnobRow (layout, filterEnvArea,
                              { filterAttack, filterDecay, filterSustain, filterRelease }, 60);
    monoPanel::layOutKnobRow (layout, ampEnvArea, { ampAttack, ampDecay, ampSustain, ampRelease },
                              60);

    // The box is 100 wide, so starting 175 before the right edge leaves the same 75 margin that
    // WAVE 1 has on the left.
    monoPanel::placeChoice (layout, wave1, oscArea.getX() + 75, oscArea.getY());
    monoPanel::placeChoice (layout, wave2, oscArea.getRight() - 175, oscArea.getY());
    monoPanel::placeChoice (layout, lfoTarget, modArea.getX() + modArea.getWidth() / 2 - 50,
                            modArea.getY());
    return layout;
}

namespace monoPanel
{
// Without a synth the design is still complete for drawing, but its preset callbacks stay empty.
SynthPanel::Design makeDesign (MonoSynth* synth)
{
    using Divider = PanelKnobs::SectionDivider;
    SynthPanel::Design design;
    design.width = BuiltInInstrumentEditor::designWidth;
    design.title = "KVL Ostrel MONO SYNTHESIZER";
    design.presetCategory = FactoryPresets::monoSynthCategory;
    design.captionFontHeight = TextSizes::leastHeight;
    design.sections = {
        { "GLOBAL", Divider::underTitle },          { "OSCILLATORS & MIXER", Divider::underTitle },
        { "MODULATION", Divider::underTitle },      { "FILTER", Divider::underTitle },
        { "FILTER ENVELOPE", Divider::underTitle }, { "AMP ENVELOPE", Divider::underTitle }
    };
    design.layout = BuiltInInstrumentEditor::layoutFor;

    if (synth != nullptr)
    {
        // Both callbacks capture the bare pointer, so they may run only while the synth exists.
        design.writePreset = [synth] (juce::XmlElement& e) { synth->writeState (e); };
        design.readPreset = [synth] (const juce::XmlElement& e) { synth->readState (e); };
    }

    return design;
}

// Null both for a missing slot and for a slot that holds no mono synth.
MonoSynth* synthOf (const std::shared_ptr<SlotRack::InstrumentPlugin>& slot)
{
    return slot != nullptr ? slot->monoSynth.get() : nullptr;
}
} // namespace monoPanel

// The slot is copied, not moved, into the base: synthOf reads it again in the same argument list,
// whose order of evaluation is not fixed.
BuiltInInstrumentEditor::BuiltInInstrumentEditor (
    BrevoxaAudioProcessor& engineToUse, std::shared_ptr<SlotRack::InstrumentPlugin> slotToEdit)
    : SynthPanel (engineToUse, slotToEdit, monoPanel::makeDesign (monoPanel::synthOf (slotToEdit)),
                  SynthPanelControls::bind (controlTable(), monoPanel::synthOf (slotToEdit)))
{
}
