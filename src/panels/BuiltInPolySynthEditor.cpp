/*
 * Supplies the poly synthesizer's panel with its control table, its geometry and its design, and
 * leaves the running of the panel to SynthPanel. The constructor looks up the slot's synth, binds
 * the shared table to it and passes a design that carries the layout function and the preset
 * functions. The Control enum ties the parts together: a control's value is both its row in the
 * table and its index in the layout's controls and captions. The sections are tied by position
 * too, as the layout's rectangles and the design's titles are two lists in the same order.
 */
#include "BuiltInPolySynthEditor.h"

#include "devices/FactoryPresets.h"

namespace polyPanel
{
using Row = SynthPanelControls::Row<PolySynth::Settings>;
using Settings = PolySynth::Settings;
using Control = BuiltInPolySynthEditor::Control;

// Builds the rows in the order of the Control enum. A new control needs its row and its enum value
// at the same position, or the controls after it take each other's places on the panel.
std::vector<Row> makeTable()
{
    const juce::StringArray waves{ "Sawtooth", "Pulse", "Triangle", "Sine" };
    // These are the first 24 rows: six choices (0 to 5), then 18 knobs (6 to 23) ending with
    // lfoAmount. OSC B MODE is one choice of four items over two settings, so it takes one row and
    // one enum value.
    std::vector<Row> rows{
        Row::choice ("WAVE A", "O1WAVE", waves, 0, "osc1Wave", &Settings::osc1Wave),
        Row::switchChoice ("HARD SYNC", "SYNC", { "Off", "Sync Osc A" }, false, "syncMode",
                           &Settings::sync),
        Row::choice ("WAVE B", "O2WAVE", waves, 0, "osc2Wave", &Settings::osc2Wave),
        Row::twoSwitchChoice (
            "OSC B MODE", "O2MODE", { "Normal", "LO Freq", "KBD Off", "LO Freq + KBD Off" }, 1,
            "osc2LfoMode", &Settings::osc2LowFrequency, "osc2KeyTrack", &Settings::osc2KeyTracking),
        Row::choice ("LFO WAVE", "LFOWAVE", { "Triangle", "Sawtooth", "Square", "Sine" }, 0,
                     "lfoWave", &Settings::lfoWave),
        Row::choice ("LFO TARGET", "LFOTARGET", { "Pitch", "Filter", "Pulse Width" }, 0,
                     "lfoTarget", &Settings::lfoTarget),
        Row::knob ("MASTER", "VOL", 0.0, 2.0, "", 1.0, 1.0, "masterVol", &Settings::volume),
        Row::knob ("TUNE", "TUNE", -100.0, 100.0, " ct", 1.0, 0.0, "globalTune",
                   &Settings::tuneCents),
        Row::knob ("GLIDE", "GLIDE", 0.0, 1000.0, " ms", 1.0, 0.0, "glide", &Settings::glideMs),
        Row::knob ("VELOCITY", "VEL", 0.0, 1.0, "", 1.0, 0.5, "velSens",
                   &Settings::velocitySensitivity),
        Row::knob ("ENV > FRQ", "PMOD_FA", 0.0, 24.0, " st", 1.0, 0.0, "polyModFEnvFreqA",
                   &Settings::polyModFilterEnvToOsc1),
        Row::knob ("OSC > FRQ", "PMOD_OA", 0.0, 24.0, " st", 1.0, 0.0, "polyModOscBFreqA",
                   &Settings::polyModOsc2ToOsc1),
        Row::knob ("OSC > FLT", "PMOD_F", 0.0, 1.0, "", 1.0, 0.0, "polyModOscBFilter",
                   &Settings::polyModOsc2ToCutoff),
        Row::knob ("OSC > PW", "PMOD_PW", 0.0, 1.0, "", 1.0, 0.0, "polyModOscBPW",
                   &Settings::polyModOsc2ToPulseWidth),
        Row::steppedKnob ("OCTAVE A", "O1OCT", -2.0, 2.0, " oct", 0, "osc1Octave",
                          &Settings::osc1Octave),
        Row::knob ("WIDTH A", "O1PW", 0.05, 0.95, "", 1.0, 0.5, "osc1PW",
                   &Settings::osc1PulseWidth),
        Row::knob ("LEVEL A", "O1MIX", 0.0, 1.0, "", 1.0, 1.0, "osc1Mix", &Settings::osc1Level),
        Row::steppedKnob ("OCTAVE B", "O2OCT", -2.0, 2.0, " oct", 0, "osc2Octave",
                          &Settings::osc2Octave),
        Row::knob ("FINE", "O2FINE", -100.0, 100.0, " ct", 1.0, 0.0, "osc2Fine",
                   &Settings::osc2FineCents),
        Row::knob ("WIDTH B", "O2PW", 0.05, 0.95, "", 1.0, 0.5, "osc2PW",
                   &Settings::osc2PulseWidth),
        Row::knob ("LEVEL B", "O2MIX", 0.0, 1.0, "", 1.0, 1.0, "osc2Mix", &Settings::osc2Level),
        Row::knob ("NOISE", "NOISE", 0.0, 1.0, "", 1.0, 0.0, "noiseMix", &Settings::noiseLevel),
        Row::knob ("RATE", "LFORATE", 0.01, 50.0, " Hz", 0.3, 5.0, "lfoRate", &Settings::lfoRateHz),
        Row::knob ("AMOUNT", "LFOAMT", 0.0, 1.0, "", 1.0, 0.0, "lfoAmt", &Settings::lfoAmount),
    };

    // The shared filter rows have to fill 24 to 26 (cutoff, resonance, envMod), so that KEY TRACK,
    // pushed next, lands on keyTrack, 27.
    SynthPanelControls::append (rows, SynthPanelControls::filterRows<Settings>());
    rows.push_back (Row::knob ("KEY TRACK", "TRACK", 0.0, 1.0, "", 1.0, 0.5, "filterKeyTrack",
                               &Settings::filterKeyTracking));
    // The envelope rows have to fill the last eight places, 28 to 35, with the filter's envelope
    // before the amp's.
    SynthPanelControls::append (rows, SynthPanelControls::envelopeRows<Settings>());
    // Compares the total only, and only in debug builds: two rows in swapped places pass it, so
    // the order has to be checked by eye.
    jassert (rows.size() == (size_t) Control::numControls);
    return rows;
}

/** The section split into n equal cells, one control each. */
struct Cells
{
    // The step stays a fraction so that rounding does not add up along the row. A section 338 wide
    // with five controls has a step of 67.6, and its cells start at 0, 67, 135, 202 and 270; whole
    // steps of 67 would put the last one at 268.
    Cells (juce::Rectangle<int> s, size_t n) : section (s), step ((float) s.getWidth() / (float) n)
    {
    }

    int left (int k) const { return section.getX() + (int) ((float) k * step); }
    int half() const { return (int) (step / 2.0f); }
    int width() const { return (int) step; }

    juce::Rectangle<int> section;
    float step;
};

// Places knobs from left to right in the order of `row`, each 50 x 66 and centred in its cell,
// with `offset` counted from the section's top to the knob. The caption is as wide as the cell and
// takes the 20 units above the knob.
void layOutKnobRow (SynthPanel::Layout& layout, juce::Rectangle<int> section,
                    std::initializer_list<int> row, int offset)
{
    const Cells cells (section, row.size());
    const auto y = section.getY() + offset;
    auto k = 0;

    for (const auto control : row)
    {
        const auto c = cells.left (k++);
        // At the design width WIDTH B is the third of five in a section at x 897: its cell starts
        // at 1032, half a cell is 33, so the knob goes to x 1040 and, with an offset of 120 below
        // 84, to y 204.
        layout.controls[(size_t) control] = { c + cells.half() - 25, y, 50, 66 };
        layout.captions[(size_t) control] = { c, y - 20, cells.width(), 20 };
    }
}

// Places choices in equal cells at fixed heights: the caption 30 and the box 50 units below the
// section's top. The box ends at 74, so a knob row below it needs an offset that leaves its
// captions, 20 units higher, clear of that.
void layOutChoiceRow (SynthPanel::Layout& layout, juce::Rectangle<int> section,
                      std::initializer_list<int> row)
{
    const Cells cells (section, row.size());
    auto k = 0;

    for (const auto control : row)
    {
        const auto c = cells.left (k++);
        // As wide as the cell allows, so that the longest item keeps the least text height.
        const auto w = juce::jmax (86, cells.width() - 12);
        // OSCILLATOR A at the design width is 201 wide, which gives cells of 100 and boxes of 88,
        // at x 690 and 790 with 12 units between them. In cells narrower than 98 the minimum of 86
        // decides instead.
        layout.controls[(size_t) control] = { c + cells.half() - w / 2, section.getY() + 50, w,
                                              24 };
        layout.captions[(size_t) control] = { c, section.getY() + 30, cells.width(), 20 };
    }
}
} // namespace polyPanel

const std::vector<SynthPanelControls::Row<PolySynth::Settings>>&
BuiltInPolySynthEditor::controlTable()
{
    // Built on the first call and then shared by the panels. The rows name settings by member
    // pointer and hold no synth, so one table serves several slots; the constructor's bind()
    // brings in the synth.
    static const auto table = polyPanel::makeTable();
    return table;
}

// Only the horizontal measures follow the width here; the tops and heights of the two section rows
// are fixed.
SynthPanel::Layout BuiltInPolySynthEditor::layoutFor (int width, int height)
{
    const auto a = (int) ((float) width * 0.8411458f);
    const auto b = (int) ((float) width * 0.083333336f);
    // The width the sections of a row share: five gaps of 12 come off, one at each end and three
    // between the four sections. A width of 1350 gives a = 1135, b = 112 and u = 1075.
    const auto u = a - 60;

    auto layout = headerLayout (a, b, width, height);
    // Both lists need their full size before the rows are laid out, since the helpers write by
    // control index and do not grow them.
    layout.controls.resize (numControls);
    layout.captions.resize (numControls);

    const juce::Rectangle<int> globalArea (b + 12, 84, (4 * u) / 16, 205);
    const auto polyModArea = globalArea.withX (globalArea.getRight() + 12);
    // The last section of a row takes what the divisions leave over, so both rows end at the same
    // x. At 1350 the upper widths are 268, 268, 201 and 338, the lower ones 215, 286, 286 and 288;
    // each row adds up to 1075 and ends at 1235.
    const juce::Rectangle<int> oscAArea (polyModArea.getRight() + 12, 84, (3 * u) / 16, 205);
    const juce::Rectangle<int> oscBArea (oscAArea.getRight() + 12, 84,
                                         u - 2 * globalArea.getWidth() - oscAArea.getWidth(), 205);
    // The lower row starts at 301, which is the upper row's top of 84 plus its height of 205 and a
    // gap of 12.
    const juce::Rectangle<int> lfoArea (b + 12, 301, (3 * u) / 15, 195);
    const juce::Rectangle<int> filterArea (lfoArea.getRight() + 12, 301, (4 * u) / 15, 195);
    const auto filterEnvArea = filterArea.withX (filterArea.getRight() + 12);
    const juce::Rectangle<int> ampEnvArea (filterEnvArea.getRight() + 12, 301,
                                           u - 2 * filterArea.getWidth() - lfoArea.getWidth(), 195);
    // In the order of SectionIndex, which the titles in makeDesign() follow as well.
    layout.sections = { globalArea, polyModArea, oscAArea,      oscBArea,
                        lfoArea,    filterArea,  filterEnvArea, ampEnvArea };

    polyPanel::layOutKnobRow (layout, globalArea, { master, tune, glide, velocity }, 90);
    polyPanel::layOutKnobRow (layout, polyModArea,
                              { envToFrequency, oscToFrequency, oscToFilter, oscToWidth }, 90);
    // Sections with a choice row put their knobs lower: at 120 the captions start at 100, and at
    // 110 in the LFO at 90, both below the boxes' end at 74.
    polyPanel::layOutKnobRow (layout, oscAArea, { octaveA, widthA, levelA }, 120);
    polyPanel::layOutKnobRow (layout, oscBArea, { octaveB, fine, widthB, levelB, noise }, 120);
    polyPanel::layOutKnobRow (layout, lfoArea, { lfoRate, lfoAmount }, 110);
    polyPanel::layOutKnobRow (layout, filterArea, { cutoff, resonance, envMod, keyTrack }, 85);
    polyPanel::layOutKnobRow (layout, filterEnvArea,
                              { filterAttack, filterDecay, filterSustain, filterRelease }, 85);
    polyPanel::layOutKnobRow (layout, ampEnvArea, { ampAttack, ampDecay, ampSustain, ampRelease },
                              85);

    polyPanel::layOutChoiceRow (layout, oscAArea, { waveA, hardSync });
    polyPanel::layOutChoiceRow (layout, oscBArea, { waveB, oscBMode });
    polyPanel::layOutChoiceRow (layout, lfoArea, { lfoWave, lfoTarget });
    return layout;
}

namespace polyPanel
{
// Describes the panel for a synth that may be null; the preset functions are then left empty while
// titles and layout stay the same.
SynthPanel::Design makeDesign (PolySynth* synth)
{
    using Divider = PanelKnobs::SectionDivider;
    SynthPanel::Design design;
    design.width = BuiltInPolySynthEditor::designWidth;
    design.title = "KVL Quillan POLY SYNTHESIZER";
    design.presetCategory = FactoryPresets::polySynthCategory;
    design.captionFontHeight = TextSizes::leastHeight;
    // One entry for each rectangle of layoutFor(), in the same order; a section added to one list
    // has to be added to the other.
    design.sections = { { "GLOBAL", Divider::none },
                        { "POLY MOD", Divider::none },
                        { "OSCILLATOR A", Divider::underChoiceRow },
                        { "OSCILLATOR B", Divider::underChoiceRow },
                        { "LFO", Divider::underChoiceRow },
                        { "FILTER", Divider::none },
                        { "FILTER ENVELOPE", Divider::none },
                        { "AMP ENVELOPE", Divider::none } };
    design.layout = BuiltInPolySynthEditor::layoutFor;

    if (synth != nullptr)
    {
        // Both functions hold the plain pointer, so they may be called only while the slot's synth
        // lives.
        design.writePreset = [synth] (juce::XmlElement& e) { synth->writeState (e); };
        design.readPreset = [synth] (const juce::XmlElement& e)
        { synth->readState (e, PolySynth::StateSource::panelPreset); };
    }

    return design;
}

// Null for an empty slot as well as for a slot that holds no poly synth.
PolySynth* synthOf (const std::shared_ptr<SlotRack::InstrumentPlugin>& slot)
{
    return slot != nullptr ? slot->polySynth.get() : nullptr;
}
} // namespace polyPanel

// The slot is passed on without a move because the other arguments read it too, and C++ does not
// fix the order in which arguments are evaluated.
BuiltInPolySynthEditor::BuiltInPolySynthEditor (
    BrevoxaAudioProcessor& engineToUse, std::shared_ptr<SlotRack::InstrumentPlugin> slotToEdit)
    : SynthPanel (engineToUse, slotToEdit, polyPanel::makeDesign (polyPanel::synthOf (slotToEdit)),
                  SynthPanelControls::bind (controlTable(), polyPanel::synthOf (slotToEdit)))
{
}
