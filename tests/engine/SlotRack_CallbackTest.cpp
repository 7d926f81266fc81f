/*
 * Sweeps rows of built-in instruments and effects through a SlotRack at 48 kHz and checks that
 * processing allocates nothing, yields finite samples and has some effect on the sound. Each row
 * carries its settings as a function; a parameterised test takes one row and builds a fresh rack
 * and slot for each pairing of block size and variant. Instruments get MIDI at the first block and
 * at the one halfway, effects get noise and new settings before each block. Results are gathered
 * in locals while the AllocationGuard lives and asserted after it has gone, because a failing
 * assertion allocates.
 */
#include "engine/SlotRack.h"
#include "panels/SampleFiles.h"
#include "support/AllocationGuard.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// The built-in instruments and effects as the audio callback runs them
// through the rack, under the allocation guard, at every block size a device
// may be prepared for. A scope of the file's own: its short helper names meet
// other test files' in a unity build.
namespace SlotRackCallbackTests
{
namespace
{
constexpr double rate = 48000.0;
constexpr double tempo = 120.0;
// 511 is the one size that is no power of two, so code working in even chunks meets a remainder.
constexpr int blockSizes[] = { 1, 64, 511, 2048, 4096, 8192 };

/** At least three blocks and a tenth of a second: notes start, sound and end. */
int blocksFor (int blockSize)
{
    // The cast comes before the division, so whole blocks are counted: 4800 / 64 + 1 = 76 and 4800
    // / 511 + 1 = 10, while 8192 gives 0 + 1 and is raised to 3. Three is the least that leaves a
    // block after the one halfway (3 / 2 = 1), where the later events can still be heard.
    return juce::jmax (3, (int) (0.1 * rate) / blockSize + 1);
}

juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    // All events land on sample 0. A MidiBuffer keeps events of equal time in the order they were
    // added, so the order of the list matters.
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}

juce::MidiMessage on (int note)
{
    // The cast picks the overload with a 0 to 127 velocity; a plain int would be ambiguous between
    // that one and the float one.
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100);
}

juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

juce::MidiMessage controller (int number, int value)
{
    return juce::MidiMessage::controllerEvent (1, number, value);
}

bool allFinite (const juce::AudioBuffer<float>& buffer, int n)
{
    // Stops at the first bad sample and allocates nothing, so it can run under the guard.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

//==============================================================================
/** What an instrument slot gets before it plays (off the audio thread), in
    `variant` of its row: a model, a sample on a pad. */
struct InstrumentSetUp
{
    // Both refer to locals of the test: a set-up function may use them during its call but must
    // not keep them.
    juce::AudioFormatManager& formats;
    const juce::File& sampleFile;
};

struct InstrumentCase
{
    // Becomes the end of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    int type;
    int variants;
    // Called once per new slot with variant 0 up to variants - 1, before the rack is prepared.
    std::function<void (SlotRack::InstrumentPlugin&, int variant, const InstrumentSetUp&)> setUp;
    juce::MidiBuffer first; // the first block's events
    juce::MidiBuffer later; // the events of the block halfway
    int midiChannel = 0;    // the slot's channel: 0 hears every channel
    bool keyboard = false;  // the on-screen keyboard plays this slot too
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failure would print the row's raw bytes.
void PrintTo (const InstrumentCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<InstrumentCase> instrumentCases()
{
    juce::MidiBuffer chord,
        eleven = events (
            { controller (1, 64), juce::MidiMessage::pitchWheel (1, 0), controller (64, 127) });
    for (int note = 30; note < 60; ++note)
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
    // Added after the controllers, so the sustain pedal (controller 64) is already down when notes
    // 50 to 60 start.
    for (int i = 0; i < 11; ++i)
        eleven.addEvent (on (50 + i), 0);

    // Where a row holds the pedal, its later events release a note first, then the pedal, and end
    // with controller 123 or 120, MIDI's all notes off and all sound off.
    return {
        { "MonoSynth", SlotRack::monoSynthType, 1,
          [] (SlotRack::InstrumentPlugin& s, int, const InstrumentSetUp&)
          { s.monoSynth->settings.noiseLevel = 0.5f; },
          events ({ on (60), controller (1, 64), juce::MidiMessage::pitchWheel (1, 0),
                    controller (64, 127) }),
          events ({ off (60), controller (64, 0), controller (123, 0) }), 1 },
        { "PolySynth", SlotRack::polySynthType, 1,
          [] (SlotRack::InstrumentPlugin& s, int, const InstrumentSetUp&)
          { s.polySynth->settings.noiseLevel = 0.5f; },
          eleven, events ({ off (50), controller (64, 0), controller (120, 0) }), 0, true },
        { "TannerinSynth", SlotRack::tannerinType, 1,
          [] (SlotRack::InstrumentPlugin& s, int, const InstrumentSetUp&)
          { s.tannerinSynth->gateOn(); },
          events ({ on (60), juce::MidiMessage::pitchWheel (1, 12000), controller (1, 90) }),
          events ({ off (60) }) },
        { "StageKeyboard", SlotRack::stageKeyboardType, 6,
          [] (SlotRack::InstrumentPlugin& s, int model, const InstrumentSetUp&)
          { s.stageKeyboard->model = model; },
          chord, events ({ controller (123, 0) }) },
        // Each round takes a sample onto a pad and clears another, as the
        // panel does between blocks.
        { "RhythmMachine",
          SlotRack::rhythmMachineType,
          3,
          [] (SlotRack::InstrumentPlugin& s, int round, const InstrumentSetUp& with)
          {
              auto& machine = *s.rhythmMachine;
              for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
                  machine.setRow (pad, 0xffff);
              machine.tempoBpm = 240.0f;
              machine.playing = true;
              EXPECT_TRUE (
                  machine.loadPadSample (round, with.sampleFile.getFullPathName(), with.formats));
              // Rounds run from 0 to 2, so pads 0 to 2 are loaded and 3 to 5 cleared, never the
              // same pad in one round.
              machine.clearPadSample (round + 3);
          },
          events ({ on (36) }),
          {} },
    };
}

class SlotRackInstrumentSweep : public ::testing::TestWithParam<InstrumentCase>
{
};

TEST_P (SlotRackInstrumentSweep, PlaysAtEveryBlockSizeWithoutAllocating)
{
    const auto& c = GetParam();
    TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Written once for all the loops below. The folder is declared first and is therefore
    // destroyed last.
    const auto sample = writeSampleFile (folder / "pad.wav", 2000);
    const juce::MidiBuffer none;

    for (const auto blockSize : blockSizes)
        for (int variant = 0; variant < c.variants; ++variant)
        {
            SCOPED_TRACE (testing::Message() << "block " << blockSize << ", variant " << variant);
            SlotRack rack;
            auto slot = SlotRack::makeBuiltInInstrument (c.type, rate, blockSize);
            // Ends the whole row on null, since the slot is dereferenced next.
            ASSERT_NE (slot, nullptr);
            slot->midiChannel = c.midiChannel;
            c.setUp (*slot, variant, { formats, sample });
            rack.instrumentSlots.push_back (slot);
            rack.prepare (rate, blockSize);
            // 0 is the index of the only slot. The keyboard's note is queued before the guard
            // exists, so whatever queueing allocates is not counted.
            rack.keyboardTargetSlot = c.keyboard ? 0 : -2;

            if (c.keyboard)
                rack.keyboardNotes.addMessageToQueue (juce::MidiMessage::noteOn (1, 72, 0.8f));

            const auto blocks = blocksFor (blockSize);
            auto finite = true;
            auto loudest = 0.0f;
            std::size_t allocations = 0;

            {
                AllocationGuard guard;

                for (int b = 0; b < blocks; ++b)
                {
                    // All three choices are const buffers that already exist, so choosing one
                    // copies nothing under the guard.
                    rack.takeIncomingMidi (b == 0 ? c.first : b == blocks / 2 ? c.later : none);
                    // The last argument is the block's start in seconds: block 2 of 2048 samples
                    // starts at 4096 / 48000, about 0.085.
                    rack.renderInstruments (blockSize, tempo, true, b * blockSize / rate);
                    const auto& bus = rack.getInstrumentBus();
                    finite = finite && allFinite (bus, blockSize);
                    loudest = juce::jmax (loudest, bus.getMagnitude (0, 0, blockSize));
                }

                allocations = guard.count();
            }

            EXPECT_EQ (allocations, 0u) << "the callback's instrument pass allocated";
            EXPECT_TRUE (finite);
            // The peak of channel 0 over the whole run, so a single sounding block is enough.
            EXPECT_GT (loudest, 0.0f) << "it played";
        }
}

INSTANTIATE_TEST_SUITE_P (BuiltIn, SlotRackInstrumentSweep, ::testing::ValuesIn (instrumentCases()),
                          [] (const ::testing::TestParamInfo<InstrumentCase>& row)
                          { return row.param.name; });

//==============================================================================
/** An effect slot's values as a panel moves them, for block `b` of `variant`. */
struct EffectCase
{
    const char* name;
    int type;
    int variants;
    // Runs under the guard before each block, so it may only assign values and must not allocate.
    std::function<void (SlotRack::InsertPlugin&, int variant, int b)> turn;
    bool mono = false;    // also runs on one channel
    bool anySize = false; // takes blocks longer than it was prepared for
};

void PrintTo (const EffectCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<EffectCase> effectCases()
{
    // Taking b modulo a constant keeps the values in range however many blocks run. LineAmp climbs
    // from -24 to 21 in steps of 3; the equalizer sets one band per block, so b = 6 puts 9 on
    // eqGain[1] and leaves the others as they were.
    return {
        { "AnalogReverb", SlotRack::analogReverbType, 4,
          [] (SlotRack::InsertPlugin& s, int type, int b)
          {
              s.revType = type; // the spring, plate, hall and dream types
              s.revDecay = 0.5f + 0.01f * (float) (b % 20);
              s.revPan = 0.1f;
          },
          true, true },
        { "TapeEcho", SlotRack::tapeEchoType, 1,
          [] (SlotRack::InsertPlugin& s, int, int b)
          {
              s.echoTime = 300.0f + (float) (b % 50);
              s.echoFb = 0.5f;
              s.echoAge = TapeEcho::old - 1;
              s.echoPan = 0.2f;
              s.echoSync = b % 2 == 0;
              s.echoDrive = -6.0f;
          },
          true, true },
        { "OptoCompressor", SlotRack::optoCompressorType, 1,
          [] (SlotRack::InsertPlugin& s, int, int b)
          {
              s.laGain = 30.0f + (float) (b % 16);
              s.laReduction = 80.0f;
              s.laMode = b % 2;
          } },
        { "LineAmp", SlotRack::lineAmpType, 1,
          [] (SlotRack::InsertPlugin& s, int, int b)
          { s.gainLevel = (float) (b % 16 - 8) * 3.0f; } },
        { "FiveBandEqualizer", SlotRack::equalizerType, 1,
          [] (SlotRack::InsertPlugin& s, int, int b)
          { s.eqGain[b % 5] = 3.0f + (float) (b % 8); } },
        { "MultiModulator", SlotRack::multiModulatorType, MultiModulator::tremolo + 1,
          [] (SlotRack::InsertPlugin& s, int mode, int b)
          {
              s.mfxType = mode;
              s.mfxP1 = 0.7f;
              s.mfxP2 = 0.4f;
              // Flips on each block, and odd modes start with it off.
              s.mfxSync = (mode + b) % 2 == 0;
          } },
        { "FetCompressor", SlotRack::fetCompressorType, 1,
          [] (SlotRack::InsertPlugin& s, int, int b)
          {
              // The ratio follows i and not b, so blocks 15 and 16 both use ratio 0 while the
              // other values jump from their highest step back to 0.
              const auto i = b % 16;
              s.fetInput = (float) i;
              s.fetOutput = (float) -i;
              s.fetAttack = 0.02f * (float) i;
              s.fetRelease = 50.0f * (float) i;
              s.fetRatio = i % 5;
          } },
    };
}

class SlotRackEffectSweep : public ::testing::TestWithParam<EffectCase>
{
};

TEST_P (SlotRackEffectSweep, ProcessesAtEveryBlockSizeWithoutAllocating)
{
    const auto& c = GetParam();
    constexpr int shortPreparation = 256;

    for (const auto blockSize : blockSizes)
        for (int variant = 0; variant < c.variants; ++variant)
        {
            // An anySize effect is prepared for at most 256 samples and then handed the full
            // block, 8192 at the largest; the others get exactly what they were prepared for.
            const auto prepared = c.anySize ? juce::jmin (shortPreparation, blockSize) : blockSize;
            SCOPED_TRACE (testing::Message() << "block " << blockSize << " prepared for "
                                             << prepared << ", variant " << variant);
            SlotRack rack;
            auto slot = SlotRack::makeBuiltInEffect (c.type, 0, rate, prepared);
            ASSERT_NE (slot, nullptr);

            // Seeded noise bursts, loud enough to drive the compressors.
            juce::AudioBuffer<float> stereo (2, blockSize), mono (1, blockSize),
                input (2, blockSize);
            // The seed depends only on block size and variant, so a failure repeats with the same
            // noise.
            juce::Random random (blockSize + variant);
            const auto blocks = blocksFor (blockSize);
            auto finite = true, changed = false;
            std::size_t allocations = 0;

            {
                AllocationGuard guard;

                for (int b = 0; b < blocks; ++b)
                {
                    // One block in four is twenty times louder. Even the shortest run of three
                    // blocks has a loud one followed by two quiet ones.
                    const auto level = b % 4 == 0 ? 2.0f : 0.1f;
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            input.setSample (ch, i, level * (random.nextFloat() * 2.0f - 1.0f));

                    c.turn (*slot, variant, b);
                    // Processing works in place, so the input is kept apart for the comparison
                    // below. Passing true reuses the buffer's memory, which already has the right
                    // size.
                    stereo.makeCopyOf (input, true);
                    rack.processBuiltInInsert (*slot, stereo, tempo);
                    finite = finite && allFinite (stereo, blockSize);

                    // One differing sample anywhere in the run is enough, so a block that a
                    // setting leaves untouched does no harm.
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            changed =
                                changed || stereo.getSample (ch, i) != input.getSample (ch, i);

                    if (c.mono)
                    {
                        // The same slot runs again on one channel, so it meets alternating channel
                        // counts. Only finiteness is checked here.
                        mono.copyFrom (0, 0, input, 0, 0, blockSize);
                        rack.processBuiltInInsert (*slot, mono, tempo);
                        finite = finite && allFinite (mono, blockSize);
                    }
                }

                allocations = guard.count();
            }

            EXPECT_EQ (allocations, 0u) << "the callback's insert pass allocated";
            EXPECT_TRUE (finite);
            EXPECT_TRUE (changed) << "the effect acted";
        }
}

INSTANTIATE_TEST_SUITE_P (BuiltIn, SlotRackEffectSweep, ::testing::ValuesIn (effectCases()),
                          [] (const ::testing::TestParamInfo<EffectCase>& row)
                          { return row.param.name; });
} // namespace
} // namespace SlotRackCallbackTests
