#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class BrevoxaAudioProcessor;

/** The studio rack's column as pure data: what the engine's slots show as,
    in order, with each row's caption and place. Any thread for the layout;
    reading the engine is message-thread work. */
namespace RackLayout
{
static constexpr int maxInstruments = 8;
static constexpr int maxInputInserts = 12;
static constexpr int unitHeight = 35;
static constexpr int unitStep = 37;
static constexpr int headerHeight = 18;
static constexpr juce::uint32 headerColour = 0xffffa500;

/** What the rack shows of the engine. */
struct Contents
{
    struct Instrument
    {
        juce::String name;
        int midiChannel = 0; // 0 omni, 1-16
    };

    struct Aux
    {
        juce::String hostedName; // the hosted plug-in's name
        bool hosted = false;
        int builtInType = 0; // 0 none, 1 analog reverb, other tape echo
        bool loading = false;
    };

    std::vector<Instrument> instruments;
    std::vector<juce::String> inputInserts;
    std::array<Aux, 2> aux;
};

/** One row of the column. */
struct Row
{
    enum class Kind
    {
        header,
        instrument,  // index: the instrument slot
        inputInsert, // index: the input insert
        auxHosted,   // index: the aux return, 0 or 1
        auxBuiltIn,  // index: the aux return
        auxLoading,  // index: the aux return
        emptySlot    // index: the library menu's target (0-3)
    };

    Kind kind;
    juce::String text;
    int index = 0;
    int y = 0, height = 0;
};

struct Column
{
    std::vector<Row> rows;
    int contentHeight = 0;
};

/** " [Omni]" for channel 0, else " [Ch " + channel + "]". */
juce::String channelSuffix (int midiChannel);

/** The whole column for `contents`. */
Column layOut (const Contents& contents);

/** The engine's slots as the rack shows them. Message thread. */
Contents read (const BrevoxaAudioProcessor& engine);
} // namespace RackLayout
