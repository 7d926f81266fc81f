// Makes the demo reel that the application unpacks into an empty library:
// about 30 s of music played on our own instruments (fixed seeds, nothing
// sampled from anywhere), stored by the engine's reel writer as an 8-track,
// 48 kHz reel with an older recovery copy, and packed as a zip archive with
// the entry names relative to the reel folder:
//   demo_maker <output .zip> [<work folder>]

#include "devices/MonoSynth.h"
#include "devices/PolySynth.h"
#include "devices/RhythmMachine.h"
#include "devices/StageKeyboard.h"
#include "devices/TannerinSynth.h"
#include "engine/BrevoxaAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numTracks = 8;
constexpr double bpm = 128.0;
constexpr int bars = 16;
// One beat is 60 / 128 = 0.46875 s, exactly 22500 samples at 48 kHz, so a sixteenth is 5625
// samples and carries no rounding error.
constexpr double beatSeconds = 60.0 / bpm;
constexpr double tailSeconds = 2.0;
// Also the step at which the slide melody can change pitch: 64 samples are about 1.3 ms.
constexpr int blockSize = 64;
constexpr juce::int64 seed = 0x7a3be110;

/** Chord roots (MIDI notes) bar by bar: A minor, F, C, G, four times over. */
constexpr int chordRoots[] = { 57, 53, 48, 55 };
// Parallel to chordRoots: both are indexed by bar % 4, so a longer chord cycle means changing both
// tables and the two modulo expressions.
constexpr bool chordIsMinor[] = { true, false, false, false };

int chordRootOfBar (int bar)
{
    return chordRoots[bar % 4];
}

// Root, third and fifth as MIDI notes in close position: bar 0 gives 57, 60, 64 (minor third) and
// bar 1 gives 53, 57, 60 (major third). The parts below shift these by whole octaves.
std::array<int, 3> chordOfBar (int bar)
{
    const auto root = chordRootOfBar (bar);
    return { root, root + (chordIsMinor[bar % 4] ? 3 : 4), root + 7 };
}

// Takes a position counted from the start of the reel, not a step from the previous note, so
// rounding cannot add up along the music.
int samplesOf (double beats)
{
    return (int) std::lround (beats * beatSeconds * sampleRate);
}

/** Every take's length: the music and its last notes dying away. */
int takeSamples()
{
    // 64 beats make 1,440,000 samples and the tail adds 96,000: 1,536,000 in all, or 32 s.
    return samplesOf (bars * 4.0) + (int) (tailSeconds * sampleRate);
}

// Positions are in beats from the start of the reel, with velocity from 0 to 1. The lists need not
// be in time order, since play() sorts the events it makes from them.
struct Note
{
    double startBeat, lengthBeats;
    int note;
    float velocity;
};

/** Plays notes on an instrument with a processBlock (buffer, midi) and returns
    its left channel (the instruments add the same signal to both). */
template <typename Instrument, typename Render>
std::vector<float> play (Instrument& instrument, const std::vector<Note>& notes, int length,
                         Render&& render)
{
    // A note on or off at its absolute sample; play() turns that into an offset within a block.
    struct Event
    {
        int sample;
        juce::MidiMessage message;
    };

    std::vector<Event> events;

    for (const auto& n : notes)
    {
        events.push_back (
            { samplesOf (n.startBeat), juce::MidiMessage::noteOn (1, n.note, n.velocity) });
        events.push_back (
            { samplesOf (n.startBeat + n.lengthBeats), juce::MidiMessage::noteOff (1, n.note) });
    }

    // Offs before ons at the same sample, so that a repeated note sounds again.
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b)
                      {
                          // Events that tie on both tests keep the order in which they were
                          // pushed, because the sort is stable. The organ relies on the tie rule:
                          // bars 8 and 9 share notes 45 and 48, whose offs and new ons both fall
                          // on sample 810,000.
                          return a.sample != b.sample
                                     ? a.sample < b.sample
                                     : a.message.isNoteOff() && b.message.isNoteOn();
                      });

    // Callers set up the instrument before calling play(), as it is prepared here and rendered
    // straight away. No later block is longer than the blockSize given here.
    instrument.prepare (sampleRate, blockSize);
    std::vector<float> out ((size_t) length, 0.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    size_t next = 0;

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, length - start);
        // Reuses the memory already allocated, since n never exceeds blockSize. The old contents
        // stay in it, so the clear below is what keeps one block from being added to the next.
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();

        // The list is sorted, so next moves through it once and hands over each event in the block
        // that contains it. An event at sample 5625 goes into the block starting at 5568, at
        // offset 57. Events at or beyond length are not played.
        while (next < events.size() && events[next].sample < start + n)
        {
            midi.addEvent (events[next].message, juce::jmax (0, events[next].sample - start));
            ++next;
        }

        // The callback gets the block's start sample so that a caller can change the instrument
        // between blocks, as the slide track does.
        render (buffer, midi, start);
        std::copy_n (buffer.getReadPointer (0), n, out.begin() + start);
    }

    return out;
}

// For instruments whose processBlock needs nothing beyond the buffer and the MIDI; the rhythm
// machine and the slide instrument pass their own callback instead.
template <typename Instrument>
std::vector<float> play (Instrument& instrument, const std::vector<Note>& notes, int length)
{
    return play (instrument, notes, length,
                 [&] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m, int)
                 { instrument.processBlock (b, m); });
}

//==============================================================================
std::vector<Note> drumNotes (juce::Random& random, bool fills)
{
    // Draws eight random numbers a bar whether or not fills is set, so the parts drawn after the
    // drums come out the same in both takes.
    std::vector<Note> notes;

    for (int bar = 0; bar < bars; ++bar)
    {
        const double b = bar * 4.0;

        for (int beat = 0; beat < 4; ++beat)
            notes.push_back ({ b + beat, 0.25, 36, beat == 0 ? 1.0f : 0.85f });

        notes.push_back ({ b + 1, 0.25, 38, 0.9f });
        notes.push_back ({ b + 3, 0.25, 38, 0.95f });

        // Every second eighth comes late by 0.5 * 0.06 = 0.03 beat, which is 675 samples or about
        // 14 ms. The last eighth of every fourth bar plays note 46 in place of 42.
        for (int eighth = 0; eighth < 8; ++eighth)
            notes.push_back ({ b + eighth * 0.5 + 0.5 * (eighth % 2 == 1 ? 0.06 : 0.0), 0.1,
                               eighth == 7 && bar % 4 == 3 ? 46 : 42,
                               (float) (0.45 + 0.3 * random.nextFloat()) });

        // Four sixteenths across the last beat of bars 3, 7, 11 and 15, counted from 0: two on
        // note 50, then two on 41. They are added to the regular hits, not played instead of them.
        if (fills && bar % 4 == 3)
            for (int s = 0; s < 4; ++s)
                notes.push_back ({ b + 3 + s * 0.25, 0.2, s < 2 ? 50 : 41, 0.8f });
    }

    return notes;
}

std::vector<Note> percussionNotes (juce::Random& random)
{
    std::vector<Note> notes;

    // Steps 2, 6, 10 and 14 sound with a chance of 0.7 and the others with 0.18, about five hits a
    // bar. A velocity is drawn just for the steps that sound, so changing a chance also shifts
    // every later draw.
    for (int bar = 4; bar < bars; ++bar)
        for (int step = 0; step < 16; ++step)
            if (random.nextFloat() < (step % 4 == 2 ? 0.7f : 0.18f))
                notes.push_back ({ bar * 4.0 + step * 0.25, 0.1, step % 8 == 6 ? 56 : 75,
                                   (float) (0.4 + 0.4 * random.nextFloat()) });

    return notes;
}

std::vector<Note> bassNotes (juce::Random& random)
{
    std::vector<Note> notes;
    // Beats within the bar. The test for 3.5 below is exact, as the value comes unchanged from
    // this table.
    constexpr double pattern[] = { 0.0, 0.75, 1.5, 2.0, 2.75, 3.5 };

    for (int bar = 0; bar < bars; ++bar)
        for (auto step : pattern)
        {
            // A quarter of the notes jump an octave; otherwise the bar's last note is the fifth.
            // In bar 0 the root is 57 - 24 = 33, so the last note is 40, or 45 when it jumps. The
            // random draw comes first and is made for every step.
            const auto up = random.nextFloat() < 0.25f ? 12 : (step == 3.5 ? 7 : 0);
            notes.push_back ({ bar * 4.0 + step, 0.4, chordRootOfBar (bar) - 24 + up,
                               (float) (0.7 + 0.3 * random.nextFloat()) });
        }

    return notes;
}

std::vector<Note> padNotes (int fromBar)
{
    std::vector<Note> notes;

    // A length of 3.9 beats releases the chord 2250 samples before the next one starts, so notes
    // common to both chords are struck again.
    for (int bar = fromBar; bar < bars; ++bar)
        for (auto note : chordOfBar (bar))
            notes.push_back ({ bar * 4.0, 3.9, note, 0.7f });

    return notes;
}

std::vector<Note> keyboardNotes (juce::Random& random)
{
    std::vector<Note> notes;

    // Enters at bar 2, one octave above the chord, with a velocity of its own for each chord note:
    // bar 2 plays 60, 64, 67.
    for (int bar = 2; bar < bars; ++bar)
        for (double hit : { 0.5, 1.5, 2.5, 3.25 })
            for (auto note : chordOfBar (bar))
                notes.push_back ({ bar * 4.0 + hit, 0.35, note + 12,
                                   (float) (0.55 + 0.3 * random.nextFloat()) });

    return notes;
}

std::vector<Note> organNotes()
{
    std::vector<Note> notes;

    // Chords last the full four beats, so one chord ends on the very sample where the next begins;
    // the off-before-on order in play() matters here.
    for (int bar = 8; bar < bars; ++bar)
        for (auto note : chordOfBar (bar))
            notes.push_back ({ bar * 4.0, 4.0, note - 12, 0.8f });

    return notes;
}

std::vector<Note> arpeggioNotes (juce::Random& random)
{
    std::vector<Note> notes;

    for (int bar = 4; bar < bars; ++bar)
    {
        const auto chord = chordOfBar (bar);

        for (int step = 0; step < 8; ++step)
        {
            // Steps 0 to 2 run up the chord one octave higher, 3 to 5 two octaves higher, and 6
            // and 7 start again at the lower octave. Bar 4 gives 69, 72, 76, 81, 84, 88, 69, 72.
            const auto note = chord[(size_t) (step % 3)] + 12 * (1 + (step / 3) % 2);
            notes.push_back (
                { bar * 4.0 + step * 0.5, 0.3, note, (float) (0.6 + 0.3 * random.nextFloat()) });
        }
    }

    return notes;
}

/** The slide instrument's melody: a note number to slide to, beat by beat, in A minor. */
std::vector<std::pair<double, float>> slideMelody (juce::Random& random)
{
    constexpr int scale[] = { 57, 59, 60, 62, 64, 65, 67, 69, 71, 72 };
    std::vector<std::pair<double, float>> melody;
    // An index into scale, so the walk starts around note 64.
    int degree = 4;

    // Moves on by one or two beats at random but restarts at beat 0 in each bar. Every bar
    // therefore opens with a note, the melody is never empty, and its first entry is at beat 32,
    // where the slide track's gate opens.
    for (int bar = 8; bar < bars; ++bar)
        for (int beat = 0; beat < 4; beat += (random.nextFloat() < 0.5f ? 1 : 2))
        {
            // The upper end of the range is excluded, so the walk moves by -2 to 2 degrees. The
            // limit keeps the index inside the ten entries of scale.
            degree = juce::jlimit (0, 9, degree + random.nextInt ({ -2, 3 }));
            melody.push_back ({ bar * 4.0 + beat, (float) scale[degree] });
        }

    return melody;
}

//==============================================================================
/** Everything each track holds: the finished reel, or the older take kept as
    its recovery copy (fewer parts, some not yet recorded). */
std::array<std::vector<float>, numTracks> renderTracks (bool finished)
{
    const auto length = takeSamples();
    // Starts afresh from the same seed in each call, and the parts draw from it in a fixed order:
    // drums, bass, keyboard, melody, arpeggio, percussion. Both takes thus share the same bass and
    // keyboard notes. Adding or moving a draw changes every part after it.
    juce::Random random (seed);
    std::array<std::vector<float>, numTracks> tracks;

    {
        RhythmMachine drums;
        drums.volume = 0.9f;
        const auto notes = drumNotes (random, finished);
        tracks[0] = play (drums, notes, length,
                          [&] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m, int)
                          { drums.processBlock (b, m, bpm, false, 0.0); });
    }

    {
        MonoSynth bass;
        bass.settings.octave = 0;
        bass.settings.osc2Level = 0.4f;
        bass.settings.cutoffHz = 350.0f;
        // With the drum fills and the pad's entry, this is what sets the older take's first four
        // tracks apart from the finished ones.
        bass.settings.resonance = finished ? 0.6f : 0.3f;
        bass.settings.filterEnvAmountHz = 2500.0f;
        bass.settings.filterDecayMs = 220.0f;
        bass.settings.filterSustain = 0.1f;
        bass.settings.ampDecayMs = 300.0f;
        bass.settings.ampSustain = 0.6f;
        bass.settings.ampReleaseMs = 80.0f;
        bass.settings.glideMs = 0.0f;
        tracks[1] = play (bass, bassNotes (random), length);
    }

    {
        PolySynth pad;
        pad.settings.osc1Wave = 1;
        pad.settings.osc1PulseWidth = 0.3f;
        pad.settings.osc2Wave = 0;
        pad.settings.osc2FineCents = -9.0f;
        pad.settings.osc2Level = 0.8f;
        pad.settings.cutoffHz = 1400.0f;
        pad.settings.resonance = 0.15f;
        pad.settings.filterEnvAmountHz = 900.0f;
        pad.settings.filterAttackMs = 600.0f;
        pad.settings.ampAttackMs = 400.0f;
        pad.settings.ampReleaseMs = 1200.0f;
        pad.settings.lfoTarget = 2;
        pad.settings.lfoRateHz = 0.5f;
        pad.settings.lfoAmount = 0.5f;
        pad.settings.volume = 0.8f;
        // The older take's pad enters at bar 4 instead of bar 0.
        tracks[2] = play (pad, padNotes (finished ? 0 : 4), length);
    }

    {
        StageKeyboard keys;
        keys.model = StageKeyboard::tinePiano;
        keys.tremoloDepth = 0.35f;
        keys.tremoloRateHz = 4.5f;
        keys.treble = 0.2f;
        tracks[3] = play (keys, keyboardNotes (random), length);
    }

    // The older take stops here: the rest of its tracks are still empty.
    const auto melody = slideMelody (random);
    // Drawn here rather than beside the tracks that play them, which fixes their order: tracks 5
    // and 7 can be rendered in any order without changing the notes.
    const auto arpeggio = arpeggioNotes (random);
    const auto percussion = percussionNotes (random);

    // Tracks 4 to 7 go back as empty vectors, which putOnTape() accepts as silence.
    if (! finished)
        return tracks;

    {
        TannerinSynth slide;
        slide.osc1Wave = 1;
        slide.osc2Level = 0.2f;
        slide.cutoffHz = 2500.0f;
        slide.ampAttackMs = 120.0f;
        slide.ampReleaseMs = 600.0f;
        slide.lfoAmount = 0.3f;
        slide.lfoDelayMs = 300.0f;
        slide.lfoAttackMs = 400.0f;
        slide.octave = 0;
        slide.volume = 0.8f;
        // Set before the first block, so the instrument is already at the melody's opening pitch
        // when the gate opens.
        slide.slidePitch = melody.front().second;

        // One note from beat 32 to beat 63.5 holds the sound while slidePitch carries the melody.
        std::vector<Note> gate{ { 8 * 4.0, (bars - 8) * 4.0 - 0.5, 60, 0.9f } };
        size_t next = 0;
        tracks[4] =
            play (slide, gate, length,
                  [&] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m, int start)
                  {
                      // Pitch changes take effect at the first block starting at or after their
                      // beat, up to 63 samples late. Beat 33 is sample 742,500, so its change
                      // comes with the block at 742,528. As next lives outside the callback, the
                      // search resumes where the last block left it.
                      while (next < melody.size() && samplesOf (melody[next].first) <= start)
                          slide.slidePitch = melody[next++].second;

                      slide.processBlock (b, m);
                  });
    }

    {
        PolySynth arp;
        arp.settings.osc1Wave = 3;
        arp.settings.osc2Wave = 3;
        arp.settings.osc2Octave = 1;
        arp.settings.osc2Level = 0.3f;
        arp.settings.polyModOsc2ToOsc1 = 7.0f;
        arp.settings.cutoffHz = 6000.0f;
        arp.settings.resonance = 0.0f;
        arp.settings.filterEnvAmountHz = 0.0f;
        arp.settings.ampAttackMs = 2.0f;
        arp.settings.ampDecayMs = 600.0f;
        arp.settings.ampSustain = 0.0f;
        arp.settings.ampReleaseMs = 500.0f;
        arp.settings.volume = 0.7f;
        tracks[5] = play (arp, arpeggio, length);
    }

    {
        StageKeyboard organ;
        organ.model = StageKeyboard::tonewheel;
        organ.drive = 0.3f;
        organ.tremoloDepth = 0.2f;
        organ.tremoloRateHz = 6.0f;
        organ.volume = 0.8f;
        tracks[6] = play (organ, organNotes(), length);
    }

    {
        // A second machine, apart from the drums, so that this track has its own volume and its
        // own tape.
        RhythmMachine percussionMachine;
        percussionMachine.volume = 0.6f;
        tracks[7] = play (percussionMachine, percussion, length,
                          [&] (juce::AudioBuffer<float>& b, juce::MidiBuffer& m, int)
                          { percussionMachine.processBlock (b, m, bpm, false, 0.0); });
    }

    return tracks;
}

/** Puts the takes on the engine's tape as if they had been recorded. */
void putOnTape (BrevoxaAudioProcessor& engine,
                const std::array<std::vector<float>, numTracks>& takes)
{
    for (int t = 0; t < numTracks; ++t)
    {
        // Tape tracks count from 0, while the MON_ parameters and the track file names count from
        // 1.
        auto* track = engine.getTapeTrack (t);
        auto& tape = track->getTapeBuffer();
        // Only the takes' part of the tape: the rest of it is silent already.
        tape.clear (0, 0, juce::jmin (takeSamples(), tape.getNumSamples()));
        const auto& take = takes[(size_t) t];
        // Zero for a part the older take does not have; its track then stays cleared. A tape
        // shorter than the take cuts the take off.
        const auto n = juce::jmin ((int) take.size(), tape.getNumSamples());

        if (n > 0)
            tape.copyFrom (0, 0, take.data(), n);

        // The extent is the index of the last recorded sample, not a length: 1,535,999 for a full
        // take. An empty take gives 0.
        track->setRecordedExtent (n > 0 ? n - 1 : 0);
        // Set for empty takes as well, so all the tracks are marked when the slot is written.
        track->setDirty (true);
    }
}

// Prints the reason and returns false, so a caller can report and give up in one statement; main()
// turns the false into exit code 1.
bool fail (const juce::String& message)
{
    std::fprintf (stderr, "demo_maker: %s\n", message.toRawUTF8());
    return false;
}

/** Stores the older take as slot -1 and the finished one as slot 0 of "Demo". */
bool writeReel (const juce::File& work)
{
    // main() looks for the finished reel under library in this same work folder, so the two paths
    // must agree.
    EngineFolders folders{ work.getChildFile ("appdata"), work.getChildFile ("library") };
    folders.appData.createDirectory();
    folders.library.createDirectory();

    BrevoxaAudioProcessor engine (folders, EngineStartup{});
    // The engine has random generators of its own besides the one in renderTracks(); they are
    // seeded here, before it is prepared or any slot is written.
    engine.seedRandomGenerators (seed);
    engine.setPlayConfigDetails (2, 2, sampleRate, 512);
    engine.prepareToPlay (sampleRate, 512);
    // Also the name of the folder main() passes to writeArchive(), so change both together.
    engine.setCurrentReelName ("Demo");

    // The takes are an array of exactly numTracks, and the loops here and in putOnTape() address
    // tracks by number, so another count cannot be used.
    if (engine.getNumTapeTracks() != numTracks)
        return fail ("the engine has " + juce::String (engine.getNumTapeTracks()) + " tracks");

    // Every track monitors its tape, as after a take: on input monitoring the
    // demo would play silence.
    for (int t = 1; t <= numTracks; ++t)
    {
        auto* monitor = engine.parameters.getParameter ("MON_" + juce::String (t));

        if (monitor == nullptr)
            return fail ("the engine has no MON_" + juce::String (t));

        // The host call expects a value from 0 to 1, so the parameter's own value of 1 is
        // converted first.
        monitor->setValueNotifyingHost (monitor->convertTo0to1 (1.0f));
    }

    // The two takes share one tape, so the older one has to be written to its slot before the
    // finished one replaces it.
    putOnTape (engine, renderTracks (false));

    if (auto r = engine.writeReelSlot (-1, nullptr, true); r.failed())
        return fail (r.getErrorMessage());

    putOnTape (engine, renderTracks (true));

    if (auto r = engine.writeReelSlot (0, nullptr, true); r.failed())
        return fail (r.getErrorMessage());

    return true;
}

/** Packs the reel's slot files (no pointer file: the first save of the
    installed demo writes one) with fixed times, the recovery copy an hour
    older than the reel, so that opening the demo offers no recovery. */
bool writeArchive (const juce::File& reel, const juce::File& zip)
{
    // The month counts from 0, and the last argument makes this local time.
    const juce::Time reelTime (2026, 0, 15, 12, 0, 0, 0, true);
    const juce::Time recoveryTime (reelTime.toMilliseconds() - 3600 * 1000);
    juce::ZipFile::Builder builder;
    int entries = 0;

    // Adds whichever of the slot's files exist. A missing one is passed over here without an error
    // and shows up in the entry count below.
    auto addSlot = [&] (const juce::File& folder, const juce::String& prefix, juce::Time time)
    {
        juce::StringArray names{ "settings.xml", "automation.xml" };

        for (int t = 1; t <= numTracks; ++t)
            names.add (ReelFiles::trackFileName (t));

        names.add ("defects.gz");

        for (const auto& name : names)
        {
            const auto file = folder.getChildFile (name);

            if (! file.existsAsFile())
                continue;

            // The tracks are 16-bit audio, which deflate shrinks little;
            // a quick level keeps the build fast.
            const auto level = name.endsWith (".wav") ? 1 : 6;
            // The builder owns the stream and reads it when the archive is written, so the work
            // folder has to last until writeToStream() is done.
            builder.addEntry (new juce::FileInputStream (file), level, prefix + name, time);
            ++entries;
        }
    };

    addSlot (reel, {}, reelTime);
    // The recovery slot is a folder inside the reel folder, and its entries keep that folder name
    // as their prefix.
    addSlot (reel.getChildFile (ReelFiles::recoveryFolderName),
             juce::String (ReelFiles::recoveryFolderName) + "/", recoveryTime);

    // Two XML files and eight tracks for each of the two slots make 20. The defects.gz files are
    // not part of that minimum.
    if (entries < 2 * (numTracks + 2))
        return fail ("the reel is missing files: " + juce::String (entries) + " entries");

    // Written beside the target and moved into place at the end, so a failed write leaves an
    // existing archive as it was. A leftover temporary file must go first, because the output
    // stream would append to it.
    const auto temp = zip.getSiblingFile (zip.getFileName() + ".tmp");
    temp.deleteFile();

    {
        // The braces close the file before it is moved.
        juce::FileOutputStream out (temp, 1 << 20);

        if (out.failedToOpen() || ! builder.writeToStream (out, nullptr))
            return fail ("cannot write " + temp.getFullPathName());

        // Pushes out what is still in the 1 MB buffer, so that a late write error, such as a full
        // disk, shows in the status checked next.
        out.flush();

        if (out.getStatus().failed())
            return fail ("cannot write " + temp.getFullPathName());
    }

    if (! temp.moveFileTo (zip))
        return fail ("cannot move the archive to " + zip.getFullPathName());

    return true;
}
} // namespace

// Exits with 0 on success, 1 when a step failed and 2 when the output path is missing.
int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: demo_maker <output .zip> [<work folder>]\n");
        return 2;
    }

    // Sets up the framework's message handling before the engine is made and keeps it until main()
    // returns.
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto zip = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // An absolute path is taken as it is, a relative one from the current folder. The random name
    // keeps runs at the same time out of each other's way.
    const auto work = argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])
                               : juce::File::getSpecialLocation (juce::File::tempDirectory)
                                     .getChildFile ("tamberlo-demo-" + juce::Uuid().toString());

    // Clears what an earlier run left. This applies to a folder named on the command line too, so
    // it must not hold anything worth keeping.
    work.deleteRecursively();
    // Each step runs only if the one before it succeeded. The engine is gone once writeReel()
    // returns, before its files are packed.
    bool ok = work.createDirectory() && writeReel (work)
              && writeArchive (work.getChildFile ("library").getChildFile ("Demo"), zip);

    // The temporary folder goes whether or not the run succeeded; a folder named by the caller
    // stays, with the reel in it.
    if (argc <= 2)
        work.deleteRecursively();

    return ok ? 0 : 1;
}
