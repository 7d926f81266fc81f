#pragma once

#include "SynthPanel.h"
#include "devices/MonoSynth.h"

/** The panel of the built-in mono synthesizer (instrument type 1), 1100 x 555
    units, 1100 x 875 with the on-screen keyboard: GLOBAL, OSCILLATORS & MIXER
    and MODULATION over FILTER and the two envelopes, editing the slot's
    MonoSynth settings. Message thread. */
class BuiltInInstrumentEditor : public SynthPanel
{
public:
    BuiltInInstrumentEditor (BrevoxaAudioProcessor& engine,
                             std::shared_ptr<SlotRack::InstrumentPlugin> slot);

    /** The table's rows, in the order the controls and captions are made. */
    enum Control
    {
        wave1,
        wave2,
        lfoTarget,
        level1,
        tune2,
        level2,
        noise,
        glide,
        lfoRate,
        lfoAmount,
        cutoff,
        resonance,
        envMod,
        filterAttack,
        filterDecay,
        filterSustain,
        filterRelease,
        ampAttack,
        ampDecay,
        ampSustain,
        ampRelease,
        octave,
        tune,
        numControls
    };

    /** The sections, in drawing order. */
    enum SectionIndex
    {
        global,
        oscillators,
        modulation,
        filter,
        filterEnvelope,
        ampEnvelope,
        numSections
    };

    static constexpr int designWidth = 1100;

    /** The control table. */
    static const std::vector<SynthPanelControls::Row<MonoSynth::Settings>>& controlTable();

    /** Where everything goes at a size. */
    static Layout layoutFor (int width, int height);
};
