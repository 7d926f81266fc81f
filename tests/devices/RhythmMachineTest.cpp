/*
 * Checks a drum machine by playing it block by block and comparing its samples with values worked
 * out beforehand. Sound takes one path: render calls processBlock and collects the left channel,
 * then onsets, expectedOutput or a search for the loudest sample judges the result. A machine has
 * to be prepared before it is rendered, and its settings are written straight to public fields
 * between renders. The machine keeps its state from one render to the next, so a second call
 * carries on where the first stopped. Grid contents, sample names and saved state are read back
 * directly, without rendering.
 */
#include "devices/RhythmMachine.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace RhythmMachineTests
{

namespace
{
// What the engine reports with each block. The defaults describe a standing transport, which a
// machine without tempo sync does not need in order to run.
struct Transport
{
    double engineBpm = 120.0;
    bool playing = false;
    double positionSeconds = 0.0;
};

// Returns exactly numSamples samples of the left channel. The last block is shortened to fit: 4800
// samples in blocks of 256 make 18 full blocks and one of 192. The events in midi go to the first
// block alone, so a note sounds once.
std::vector<float> render (RhythmMachine& machine, int numSamples, int block = 256,
                           const juce::MidiBuffer& midi = {}, Transport transport = {})
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    auto first = true;

    while ((int) out.size() < numSamples)
    {
        const auto n = juce::jmin (block, numSamples - (int) out.size());
        buffer.setSize (2, n, false, false, true);
        // Each block starts from zeros, so nothing left from the block before can be taken for new
        // sound.
        buffer.clear();
        machine.processBlock (buffer, first ? midi : juce::MidiBuffer(), transport.engineBpm,
                              transport.playing, transport.positionSeconds);
        // The position advances at 48 kHz whatever rate the machine was prepared with, so a test
        // that syncs to it has to prepare at 48000.
        transport.positionSeconds += n / 48000.0;
        first = false;
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }

    return out;
}

// Samples where sound starts after at least a few samples of exact silence.
std::vector<int> onsets (const std::vector<float>& x)
{
    std::vector<int> found;
    for (int i = 0; i < (int) x.size(); ++i)
    {
        if (x[(size_t) i] == 0.0f)
            continue;
        auto quietBefore = true;
        // Near the start there are fewer than eight samples to look back on, and at index 0 none,
        // so a non-zero first sample counts as an onset. A wave that merely crosses zero is not
        // counted again, because it does not stay at 0.0f for eight samples.
        for (int j = std::max (0, i - 8); j < i; ++j)
            quietBefore = quietBefore && x[(size_t) j] == 0.0f;
        if (quietBefore)
            found.push_back (i);
    }
    return found;
}

// A new machine already holds ROCK 1, whose hits would mix with those of the single pad a test
// listens to.
void clearGrid (RhythmMachine& machine)
{
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        machine.setRow (pad, 0);
}

// The event sits at sample 0, so index i of the rendered output is sample i of the hit.
juce::MidiBuffer noteOn (int note, int velocity = 127)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
    return midi;
}

// A two-channel 16-bit WAV: the left channel a slow ramp, the right channel loud noise.
juce::File writeWav (const juce::File& file, int frames)
{
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (7);
    for (int i = 0; i < frames; ++i)
    {
        audio.setSample (0, i, 0.5f * (float) i / (float) frames);
        // Noise up to full scale: if the right channel leaked into playback, the ramp checks would
        // miss by far more than their tolerance.
        audio.setSample (1, i, random.nextFloat() * 2.0f - 1.0f);
    }

    // A JUCE output stream on an existing file writes at its end, so an old file has to go first
    // or the new WAV would land behind it.
    file.deleteFile();
    auto* stream = file.createOutputStream().release();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream, 48000.0, 2, 16, {}, 0));
    // The writer takes over the stream only when it is created; on failure the stream still has to
    // be deleted here.
    if (writer == nullptr)
    {
        delete stream;
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
        return file;
    }
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    // The writer is destroyed on return, which completes the WAV header and closes the file, so
    // callers can read it at once.
    return file;
}

float expectedOutput (float sampleValue, float padVolume = 1.0f, float volume = 0.8f)
{
    return std::tanh (sampleValue * padVolume * 1.2f * volume * 1.5f) * 0.8f;
}
} // namespace

TEST (RhythmMachine, FactoryPatternsDecodeToTheirSteps)
{
    struct Case
    {
        const char* name;
        // Pads without steps are left out of the list, and the check then expects an empty row for
        // them.
        std::vector<std::pair<int, const char*>> rows;
    };

    using P = RhythmMachine::Pad;
    // The place in this array is the pattern number: entry 0 is ROCK 1 and entry 11 is MARCH. A
    // pattern added to the machine needs its entry here at the same place, as the loop runs up to
    // numPatterns.
    const Case cases[] = {
        { "ROCK 1",
          { { P::kik, "x...x...x.x.x..." },
            { P::sn1, "....x.......x..." },
            { P::closedHat, "x.x.x.x.x.x.x.x." },
            { P::openHat, "..............x." } } },
        { "ROCK 2",
          { { P::kik, "x.......x...x..." },
            { P::sn2, "....x.......x..." },
            { P::closedHat, "xxx.xxx.xxx.xxx." },
            { P::cowbell, ".........x......" } } },
        { "DISCO",
          { { P::kik, "x...x...x...x..." },
            { P::sn2, "....x.......x..." },
            { P::closedHat, "x.x.x.x.x.x.x.x." },
            { P::openHat, "..x...x...x...x." } } },
        { "HOUSE",
          { { P::kik, "x...x...x...x..." },
            { P::sn2, "....x.......x..." },
            { P::closedHat, "xx..xx..xx..xx.." },
            { P::openHat, "..x...x...x...x." },
            { P::claves, "........x.x....." } } },
        { "BOSSA",
          { { P::kik, "x.....x.x.....x." },
            { P::rim, "x..x..x..x..x..." },
            { P::closedHat, "x.x.x.x.x.x.x.x." } } },
        { "MAMBO",
          { { P::kik, "x.......x......." },
            { P::rim, ".....x.......x.." },
            { P::closedHat, "x.x.x.x.x.x.x.x." },
            { P::claves, "x.....x.x.x....." },
            { P::cowbell, "....x..........." },
            { P::lowTom, "......x........." } } },
        { "RUMBA",
          { { P::kik, "x.......x......." },
            { P::closedHat, "x.x.x.x.x.x.x.x." },
            { P::claves, "x.....x.x......." },
            { P::cowbell, ".......x........" },
            { P::highTom, ".....x.........." },
            { P::lowTom, ".........x......" } } },
        { "CHA-CHA",
          { { P::kik, "x.....x.x.....x." },
            { P::closedHat, "x.x.x.x.x.x.x.x." },
            { P::claves, "x..x.....x..x..." } } },
        { "WALTZ",
          { { P::kik, "x.......x......." },
            { P::sn1, "..x.......x....." },
            { P::closedHat, "x.x.....x.x....." },
            { P::highTom, "....x.......x..." } } },
        { "SWING",
          { { P::kik, "x.......x......." },
            { P::sn2, "....x.......x..." },
            { P::closedHat, "x.x.x...x.x.x..." },
            { P::highTom, "....x.......x..." } } },
        { "SHUFFLE",
          { { P::kik, "x.......x......." },
            { P::sn2, "....x.......x..." },
            { P::closedHat, "x.x.x...x.x.x..." },
            { P::openHat, ".....x.......x.." } } },
        { "MARCH", { { P::kik, "x...x...x...x..." }, { P::sn1, ".x.x.x.x.x.x.x.x" } } },
        { "8-BEAT",
          { { P::kik, "x...x...x...x..." },
            { P::sn1, "....x.......x..." },
            { P::closedHat, "xxxxxxxxxxxxxxxx" },
            { P::highTom, ".........x......" } } },
        { "16-BEAT",
          { { P::kik, "x.......x......." },
            { P::sn2, "....x.......x..." },
            { P::closedHat, "xxxxxxxxxxxxxxxx" },
            { P::lowTom, "......x........." } } },
        { "ELECTRO",
          { { P::kik, "x.......x.x.x..." },
            { P::sn2, "....x.......x..." },
            { P::closedHat, "x.x.x.x.x.x.x.x." },
            { P::openHat, ".....x.........." },
            { P::cowbell, "..........x....." },
            { P::highTom, ".....x.........." } } },
        { "CUSTOM", {} },
    };

    RhythmMachine machine;
    for (int index = 0; index < RhythmMachine::numPatterns; ++index)
    {
        const auto& c = cases[index];
        SCOPED_TRACE (c.name);
        EXPECT_STREQ (RhythmMachine::patternNames[(size_t) index], c.name);

        // One machine takes all patterns in turn, so a load also has to wipe the steps of the one
        // before. CUSTOM, which has no rows, shows this after ELECTRO.
        machine.loadFactoryPattern (index);
        for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        {
            std::string expected (16, '.');
            for (const auto& row : c.rows)
                if (row.first == pad)
                    expected = row.second;

            std::string actual;
            for (int step = 0; step < RhythmMachine::numSteps; ++step)
                actual += machine.getStep (pad, step) ? 'x' : '.';
            EXPECT_EQ (actual, expected) << RhythmMachine::padNames[(size_t) pad];
        }
    }

    // Rack rows hold step k + 1 in bit k; the factory words hold step 1 in bit 15.
    machine.loadFactoryPattern (0);
    // Steps 1, 5, 9, 11 and 13 set bits 0, 4, 8, 10 and 12: 0x0001 + 0x0010 + 0x0100 + 0x0400 +
    // 0x1000 = 0x1511.
    EXPECT_EQ (machine.getRow (RhythmMachine::kik), 0x1511);
    machine.loadFactoryPattern (11);
    // MARCH has its snare on the even steps, which are the odd bits.
    EXPECT_EQ (machine.getRow (RhythmMachine::sn1), 0xaaaa);

    // Numbers outside 0 to 15 leave the grid alone, so the snare row of MARCH is still there.
    for (auto bad : { 16, 99, -1 })
    {
        machine.loadFactoryPattern (bad);
        EXPECT_EQ (machine.getRow (RhythmMachine::sn1), 0xaaaa) << bad;
    }
}

TEST (RhythmMachine, StepsStartOnTheComputedSamples)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float bpm, swing;
        int length;
        int row; // closed hi-hat steps, bit k = step k + 1
        int block;
    };

    // In the length 12 case, 0xf011 holds steps 1, 5 and 13 to 16. A sixteenth is 3000 samples
    // there, so hits are due at 12000, 36000, 48000 and so on, and the upper four bits must stay
    // silent.
    const Case cases[] = {
        { "straight sixteenths", 48000.0, 120.0f, 0.0f, 16, 0xffff, 256 },
        { "full swing", 48000.0, 120.0f, 1.0f, 16, 0xffff, 64 },
        { "half swing at 44.1 kHz, one-sample blocks", 44100.0, 133.0f, 0.5f, 16, 0xffff, 1 },
        { "swing below its threshold", 48000.0, 120.0f, 0.005f, 16, 0xffff, 512 },
        { "length 1 fires every sixteenth", 48000.0, 200.0f, 0.0f, 1, 0x0001, 173 },
        { "odd length keeps alternating", 44100.0, 97.0f, 0.7f, 5, 0xffff, 300 },
        { "length 12 never plays steps 13 to 16", 48000.0, 240.0f, 0.0f, 12, 0xf011, 256 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RhythmMachine machine;
        machine.prepare (c.sampleRate, c.block);
        clearGrid (machine);
        machine.setRow (RhythmMachine::closedHat, c.row);
        // The shortest setting lets the hat fall to exact silence before the next hit, which
        // onsets needs to tell hits apart. The tightest gap is 3000 samples, the short step at
        // full swing.
        machine.padLength[RhythmMachine::closedHat] = 0.0f;
        machine.tempoBpm = c.bpm;
        machine.swing = c.swing;
        machine.sequenceLength = c.length;
        machine.playing = true;

        const auto total = (int) (c.sampleRate * 4.0);
        const auto out = render (machine, total, c.block);

        // Each step starts on the first sample at or after its exact time on
        // the (swung) grid: fractions carry over, so the grid never drifts.
        const auto sixteenth = 60.0 / c.bpm * c.sampleRate * 0.25;
        std::vector<int> expected;
        // Step 0 makes no sound at the start: the clock first runs through its length and then
        // moves on to the next step, so the earliest hit comes one step in. With more than one
        // step, step 0 is first heard when the sequence wraps.
        auto exact = 0.0;
        for (auto step = 0;;)
        {
            // The length is that of the step being left. At 120 BPM and 48 kHz a sixteenth is 6000
            // samples, and full swing makes it 9000 for even and 3000 for odd step numbers. The
            // number within the sequence decides, not a running count, so with length 5 step 4 and
            // the step 0 after it are both long.
            auto length = sixteenth;
            if (c.swing > 0.01f)
                length *= step % 2 == 0 ? 1.0 + c.swing / 2.0 : 1.0 - c.swing / 2.0;
            exact += length;
            // Without the small allowance, a sum such as 6000.0000001 would be rounded up to 6001.
            const auto at = (int) std::ceil (exact - 1.0e-6);
            // With length 1 the step stays at 0, so bit 0 fires every sixteenth.
            step = (step + 1) % c.length;
            if (at >= total)
                break;
            if ((c.row >> step) & 1)
                expected.push_back (at);
        }

        // Keeps a case from passing with next to nothing to compare.
        ASSERT_GE (expected.size(), 2u);
        // Where a step's exact time falls on a whole sample, rounding may take
        // either side; no onset may be further off than that.
        const auto heard = onsets (out);
        // Has to end the test on a different count, since the loop below indexes both vectors by
        // the size of heard.
        ASSERT_EQ (heard.size(), expected.size());

        for (size_t k = 0; k < heard.size(); ++k)
            EXPECT_LE (std::abs (heard[k] - expected[k]), 1) << "onset " << k;
    }
}

TEST (RhythmMachine, SyncedStartPicksTheStepFromTheTapePosition)
{
    struct Case
    {
        const char* name;
        double positionSeconds;
        double engineBpm;
        int firstOnset;
    };

    const Case cases[] = {
        { "on a bar line: step 0, first hit one sixteenth later", 2.0, 120.0, 6000 },
        { "half-way through a step", 2.0625, 120.0, 3000 },
        { "before the zero mark", -1.0, 120.0, 6000 },
        { "engine tempo sets the step length", 0.0, 60.0, 12000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RhythmMachine machine;
        machine.prepare (48000.0, 256);
        clearGrid (machine);
        machine.setRow (RhythmMachine::closedHat, 0xffff);
        machine.padLength[RhythmMachine::closedHat] = 0.0f;
        machine.tempoSync = true;
        machine.playing = true;

        // The first block only hands the engine tempo to the machine; the
        // transport still stands.
        render (machine, 256, 256, {}, { c.engineBpm, false, 0.0 });
        // The engine tempo replaces the machine's own tempoBpm even while the transport stands.
        EXPECT_FLOAT_EQ (machine.tempoBpm.load(), (float) c.engineBpm);

        const auto out = render (machine, 48000, 256, {}, { c.engineBpm, true, c.positionSeconds });
        const auto found = onsets (out);
        // Calling front() on an empty vector is undefined, so the test has to end here when
        // nothing was heard.
        ASSERT_FALSE (found.empty());
        EXPECT_EQ (found.front(), c.firstOnset);
    }

    // A stopped transport stops the synced sequencer.
    RhythmMachine machine;
    machine.prepare (48000.0, 256);
    machine.tempoSync = true;
    machine.playing = true;
    // The grid still holds ROCK 1 and playing is set, so the silence comes from the standing
    // transport.
    const auto out = render (machine, 48000, 256, {}, { 120.0, false, 0.0 });
    EXPECT_TRUE (onsets (out).empty());
}

TEST (RhythmMachine, NotesPlayTheirPads)
{
    struct Case
    {
        int note;
        int pad;
    };

    // A pad of -1 marks a note that plays nothing. Some notes an octave or more apart differ in
    // their pads: 41 is the low tom but 65 the high tom, and 46 is the open hat but 58 plays
    // nothing. So note % 12 alone cannot give the pad.
    const Case cases[] = { { 36, RhythmMachine::kik },
                           { 37, RhythmMachine::rim },
                           { 38, RhythmMachine::sn1 },
                           { 40, RhythmMachine::sn2 },
                           { 41, RhythmMachine::lowTom },
                           { 42, RhythmMachine::closedHat },
                           { 46, RhythmMachine::openHat },
                           { 50, RhythmMachine::highTom },
                           { 56, RhythmMachine::cowbell },
                           { 75, RhythmMachine::claves },
                           { 49, RhythmMachine::rim },
                           { 60, RhythmMachine::kik },
                           { 63, RhythmMachine::claves },
                           { 65, RhythmMachine::highTom },
                           { 68, RhythmMachine::openHat },
                           { 69, RhythmMachine::cowbell },
                           { 59, -1 },
                           { 58, -1 },
                           { 0, RhythmMachine::kik },
                           { 127, RhythmMachine::lowTom } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (RhythmMachine::padForNote (c.note), c.pad);

        // A new machine for each note, so no tail of an earlier hit can reach the check for exact
        // silence.
        RhythmMachine machine;
        machine.prepare (48000.0, 256);
        const auto out = render (machine, 4800, 256, noteOn (c.note));
        auto loudest = 0.0f;
        for (auto x : out)
            loudest = std::max (loudest, std::abs (x));
        if (c.pad < 0)
            EXPECT_EQ (loudest, 0.0f);
        else
            EXPECT_GT (loudest, 0.05f);
    }
}

TEST (RhythmMachine, PadSampleFromWavPlaysItsLeftChannel)
{
    TempFolder folder;
    const auto file = writeWav (folder / "Big Snare.v2.wav", 4800);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    RhythmMachine machine;
    machine.prepare (48000.0, 256);
    machine.padLength[RhythmMachine::sn1] = 1.0f; // no fade: the sample as it is
    ASSERT_TRUE (machine.loadPadSample (RhythmMachine::sn1, file.getFullPathName(), formats));
    // Only the last extension is cut off, so a dot inside the name stays.
    EXPECT_EQ (machine.getPadSampleName (RhythmMachine::sn1), "Big Snare.v2");
    EXPECT_EQ (machine.getPadSamplePath (RhythmMachine::sn1), file.getFullPathName());

    const auto out = render (machine, 9600, 256, noteOn (38, 10));
    // Index 1000 holds 0.5 * 1000 / 4800, about 0.104, and should come out at about 0.119. One
    // 16-bit step is about 3.1e-5 and the output path multiplies it by at most 1.152, so rounding
    // in the file stays well within the 1.0e-4 allowed.
    for (int i : { 0, 1, 1000, 4798 })
    {
        SCOPED_TRACE (i);
        // 16-bit ramp values; velocity does not scale a sample.
        EXPECT_NEAR (out[(size_t) i], expectedOutput (0.5f * (float) i / 4800.0f), 1.0e-4f);
    }
    EXPECT_EQ (out[4799], 0.0f); // a sample stops at its last frame

    // Tuned an octave up it plays twice as fast and ends half-way.
    machine.padTune[RhythmMachine::sn1] = 12.0f;
    const auto fast = render (machine, 4800, 256, noteOn (38));
    // Twelve semitones double the reading speed: output 1000 takes frame 2000, and the 4800 frames
    // are used up at output 2400.
    EXPECT_NEAR (fast[1000], expectedOutput (0.5f * 2000.0f / 4800.0f), 1.0e-4f);
    EXPECT_EQ (fast[2400], 0.0f);
}

TEST (RhythmMachine, MovedSampleFallsBackToImportedSamples)
{
    TempFolder folder;
    const auto imported = folder / "ImportedSamples";
    imported.createDirectory();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The folder "gone" is never created, so this path leads to no file.
    const auto moved = (folder / "gone").getChildFile ("clap.wav").getFullPathName();

    struct Case
    {
        const char* name;
        bool importedCopyExists;
        bool windowsPath;
    };

    const Case cases[] = {
        { "a copy in ImportedSamples is used", true, false },
        { "a saved Windows path finds the copy by its name", true, true },
        { "without a copy the pad goes back to its voice", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The case before may have left a copy, which would turn the missing-file case into a
        // successful load.
        imported.getChildFile ("clap.wav").deleteFile();
        if (c.importedCopyExists)
            writeWav (imported.getChildFile ("clap.wav"), 480);

        RhythmMachine machine;
        machine.prepare (48000.0, 256);
        machine.setImportedSamplesFolder (imported);
        machine.padLength[RhythmMachine::cowbell] = 1.0f;
        // The result is ignored: in the first case old.wav does not exist yet, and later it is
        // left over from the case before. The load that counts follows once the file is written;
        // it gives the pad a sample that the next load either replaces or drops.
        machine.loadPadSample (RhythmMachine::cowbell, (folder / "old.wav").getFullPathName(),
                               formats);
        writeWav (folder / "old.wav", 480);
        ASSERT_TRUE (machine.loadPadSample (RhythmMachine::cowbell,
                                            (folder / "old.wav").getFullPathName(), formats));

        // Where the path separator is a forward slash, juce::File does not split at backslashes,
        // so the file name has to be cut from the saved text itself to find the copy.
        const auto path = c.windowsPath ? juce::String ("C:\\Users\\me\\Samples\\clap.wav") : moved;
        const auto result = machine.loadPadSample (RhythmMachine::cowbell, path, formats);
        EXPECT_EQ (result.wasOk(), c.importedCopyExists);

        if (c.importedCopyExists)
        {
            EXPECT_EQ (machine.getPadSamplePath (RhythmMachine::cowbell),
                       imported.getChildFile ("clap.wav").getFullPathName());
            EXPECT_EQ (machine.getPadSampleName (RhythmMachine::cowbell), "clap");
        }
        else
        {
            // A missing file empties the pad, so old.wav is gone as well. A file that exists but
            // cannot be decoded is treated differently and keeps the earlier sample, as
            // UnreadableSampleChangesNothing shows.
            EXPECT_TRUE (machine.getPadSamplePath (RhythmMachine::cowbell).isEmpty());
            EXPECT_TRUE (machine.getPadSampleName (RhythmMachine::cowbell).isEmpty());
            EXPECT_TRUE (result.getErrorMessage().contains ("clap.wav"));
        }

        // The pad plays the ramp of the sample, or else its synthesized cowbell.
        const auto out = render (machine, 480, 256, noteOn (56));
        // Frame 200 of 480 holds about 0.208 and should come out at about 0.233. The synthesized
        // voice has to miss that value yet still be sounding at the same index.
        const auto playsRamp =
            std::abs (out[200] - expectedOutput (0.5f * 200.0f / 480.0f)) < 1.0e-3f;
        EXPECT_EQ (playsRamp, c.importedCopyExists);
        EXPECT_NE (out[200], 0.0f);
    }
}

TEST (RhythmMachine, UnreadableSampleChangesNothing)
{
    TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto good = writeWav (folder / "good.wav", 480);
    const auto bad = folder / "bad.wav";
    bad.replaceWithText ("not audio at all");

    RhythmMachine machine;
    // Loading does not depend on prepare, which is not called in this test.
    ASSERT_TRUE (machine.loadPadSample (2, good.getFullPathName(), formats));
    const auto result = machine.loadPadSample (2, bad.getFullPathName(), formats);
    EXPECT_FALSE (result.wasOk());
    EXPECT_TRUE (result.getErrorMessage().contains (bad.getFullPathName()));
    EXPECT_EQ (machine.getPadSamplePath (2), good.getFullPathName());
    // Pads run from 0 to 9. The file is one that loaded before, so the refusal is due to the pad
    // number.
    EXPECT_FALSE (machine.loadPadSample (10, good.getFullPathName(), formats));
}

TEST (RhythmMachine, GridAndSettingsSurvivePrepare)
{
    RhythmMachine machine;
    machine.prepare (48000.0, 256);
    machine.loadFactoryPattern (11);
    machine.setStep (RhythmMachine::cowbell, 6, true);
    machine.sequenceLength = 7;
    machine.playing = true;
    render (machine, 50000);
    // The sequencer must have left step 0 by now, or the later check that prepare returns it to 0
    // would prove nothing.
    EXPECT_NE (machine.getCurrentStep(), 0);

    std::array<int, RhythmMachine::numPads> before{};
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        before[(size_t) pad] = machine.getRow (pad);

    for (auto [rate, block] : { std::pair{ 44100.0, 512 }, std::pair{ 96000.0, 64 } })
    {
        // A repeated prepare stops playback and rewinds to step 0, but keeps the grid and the
        // sequence length, whatever the new rate and block size.
        machine.prepare (rate, block);
        for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
            EXPECT_EQ (machine.getRow (pad), before[(size_t) pad]) << pad;
        EXPECT_EQ (machine.sequenceLength.load(), 7);
        EXPECT_FALSE (machine.playing.load());
        EXPECT_EQ (machine.getCurrentStep(), 0);
    }

    // A new machine starts with ROCK 1.
    RhythmMachine fresh;
    EXPECT_EQ (fresh.getRow (RhythmMachine::kik), 0x1511);
}

TEST (RhythmMachine, ExtremeSettingsStayFiniteAndEndInSilence)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        float volume, bpm, swing, padVolume, tune, length;
        int sequenceLength;
    };

    // NaN compares false with every number, so a clamp made of plain comparisons may hand it on.
    // The last row puts it into each float setting at once.
    const Case cases[] = {
        { "everything up", 1.0f, 240.0f, 1.0f, 1.0f, 12.0f, 1.0f, 16 },
        { "everything down", 0.0f, 40.0f, 0.0f, 0.0f, -12.0f, 0.0f, 1 },
        { "out of range", 9.0f, 5000.0f, -4.0f, 30.0f, 99.0f, 7.0f, 400 },
        { "not numbers", nan, nan, nan, nan, nan, nan, -5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RhythmMachine machine;
        machine.prepare (48000.0, 256);
        machine.volume = c.volume;
        machine.tempoBpm = c.bpm;
        machine.swing = c.swing;
        machine.sequenceLength = c.sequenceLength;
        for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        {
            machine.setRow (pad, 0xffff);
            machine.padVolume[(size_t) pad] = c.padVolume;
            machine.padTune[(size_t) pad] = c.tune;
            machine.padLength[(size_t) pad] = c.length;
        }
        machine.playing = true;

        auto out = render (machine, 96000);
        // With playing off no new steps start, and the eight seconds rendered next give the last
        // hits time to fade to exact zero.
        machine.playing = false;
        const auto tail = render (machine, 48000 * 8);
        out.insert (out.end(), tail.begin(), tail.end());

        for (auto x : out)
        {
            ASSERT_TRUE (std::isfinite (x));
            ASSERT_LE (std::abs (x), 0.8f);
            // Rejects subnormal values, which a decaying tail can sink into and which many
            // processors handle slowly.
            ASSERT_TRUE (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min());
        }
        // The last tenth of a second has to be exactly zero, not merely quiet.
        for (auto i = tail.size() - 4800; i < tail.size(); ++i)
            ASSERT_EQ (tail[i], 0.0f);
    }
}

TEST (RhythmMachine, SamplesSwapWhileTheRenderRuns)
{
    TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // At 3000 frames this lasts a whole step at 240 BPM and 48 kHz, while the 100 frames of the
    // other end within two blocks of 64. Swaps can so meet a long sample in mid-play as well as
    // one that has just ended.
    const auto a = writeWav (folder / "a.wav", 3000);
    const auto b = writeWav (folder / "b.wav", 100);

    RhythmMachine machine;
    machine.prepare (48000.0, 64);
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        machine.setRow (pad, 0xffff);
    machine.tempoBpm = 240.0f;
    machine.playing = true;

    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            while (! done)
            {
                buffer.clear();
                machine.processBlock (buffer, {}, 120.0, true, 0.0);
                for (int i = 0; i < 64; ++i)
                    if (! std::isfinite (buffer.getSample (0, i)))
                        ADD_FAILURE() << "non-finite output";
            }
        });

    // Under the sanitizers a freed sample still in use by the render would fail here.
    for (int i = 0; i < 200; ++i)
    {
        // Ten pads against a cycle of three give each pad two loads and then a clear in rotation:
        // pad 0 is loaded at i = 0 and 10 and cleared at 20.
        const auto pad = i % RhythmMachine::numPads;
        if (i % 3 == 2)
            machine.clearPadSample (pad);
        else
            machine.loadPadSample (pad, (i % 2 == 0 ? a : b).getFullPathName(), formats);
    }

    done = true;
    // The join has to come before the release, so that no render is still running when the retired
    // samples are let go.
    audio.join();
    machine.releaseRetiredSamples();
}

TEST (RhythmMachine, StateKeepsGridSettingsAndSamples)
{
    TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto file = writeWav (folder / "tom.wav", 480);

    RhythmMachine original;
    original.loadFactoryPattern (5);
    original.selectedPattern = 5;
    original.swing = 0.4f;
    original.tempoSync = false;
    original.padTune[RhythmMachine::highTom] = -3.5f;
    ASSERT_TRUE (original.loadPadSample (RhythmMachine::highTom, file.getFullPathName(), formats));

    juce::XmlElement element ("BUILTIN_INSTRUMENT");
    original.writeState (element);
    // Six settings come first, then ten grid rows, one sample path, as just one pad has a sample,
    // and three values for each of the ten pads. The rows therefore start at index 6, the path
    // sits at 16, and the pad values run from 17 to 46.
    EXPECT_EQ (element.getNumAttributes(), 6 + 10 + 1 + 30);
    EXPECT_EQ (element.getAttributeName (6), "rmSeqRow0");
    EXPECT_EQ (element.getAttributeName (16), "rmSamplePath8");
    EXPECT_EQ (element.getAttributeName (17), "vKik");
    EXPECT_EQ (element.getAttributeName (46), "lTl");

    RhythmMachine restored;
    restored.readState (element, formats);
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        EXPECT_EQ (restored.getRow (pad), original.getRow (pad));
    EXPECT_EQ (restored.selectedPattern.load(), 5);
    // XML attributes are text, so exact equality also checks that enough digits are written to get
    // the same float back.
    EXPECT_EQ (restored.swing.load(), 0.4f);
    EXPECT_FALSE (restored.tempoSync.load());
    EXPECT_EQ (restored.padTune[RhythmMachine::highTom].load(), -3.5f);
    EXPECT_EQ (restored.getPadSamplePath (RhythmMachine::highTom), file.getFullPathName());

    // Missing attributes read as the rack's defaults: synced, lengths per pad.
    restored.readState (juce::XmlElement ("BUILTIN_INSTRUMENT"), formats);
    // The read before this one left false here and a sample on the high tom, so these checks show
    // that missing attributes overwrite old values instead of leaving them.
    EXPECT_TRUE (restored.tempoSync.load());
    EXPECT_EQ (restored.padLength[RhythmMachine::kik].load(), 0.65f);
    EXPECT_EQ (restored.padLength[RhythmMachine::lowTom].load(), 0.5f);
    EXPECT_TRUE (restored.getPadSamplePath (RhythmMachine::highTom).isEmpty());
}
} // namespace RhythmMachineTests
