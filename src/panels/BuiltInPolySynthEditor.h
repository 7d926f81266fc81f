#pragma once

#include "SynthPanel.h"
#include "devices/PolySynth.h"

/** The panel of the built-in poly synthesizer (instrument type 3), 1350 x 555
    units, 1350 x 875 with the on-screen keyboard: GLOBAL, POLY MOD and the two
    oscillators over LFO, FILTER and the two envelopes, editing the slot's
    PolySynth settings. Message thread. */
class BuiltInPolySynthEditor : public SynthPanel
{
public:
    BuiltInPolySynthEditor (BrevoxaAudioProcessor& engine,
                            std::shared_ptr<SlotRack::InstrumentPlugin> slot);

    /** The table's rows, in the order the controls and captions are made. */
    enum Control
    {
        waveA,
        hardSync,
        waveB,
        oscBMode,
        lfoWave,
        lfoTarget,
        master,
        tune,
        glide,
        velocity,
        envToFrequency,
        oscToFrequency,
        oscToFilter,
        oscToWidth,
        octaveA,
        widthA,
        levelA,
        octaveB,
        fine,
        widthB,
        levelB,
        noise,
        lfoRate,
        lfoAmount,
        cutoff,
        resonance,
        envMod,
        keyTrack,
        filterAttack,
        filterDecay,
        filterSustain,
        filterRelease,
        ampAttack,
        ampDecay,
        ampSustain,
        ampRelease,
        numControls
    };

    /** The sections, in drawing order. */
    enum SectionIndex
    {
        global,
        polyMod,
        oscillatorA,
        oscillatorB,
        lfo,
        filter,
        filterEnvelope,
        ampEnvelope,
        numSections
    };

    static constexpr int designWidth = 1350;

    /** The control table. */
    static const std::vector<SynthPanelControls::Row<PolySynth::Settings>>& controlTable();

    /** Where everything goes at a size. */
    static Layout layoutFor (int width, int height);
};
