/*
 * Renders ten drum pads into one signal, struck either by MIDI notes or by a sixteen-step grid
 * that runs freely or in step with the tape transport. A strike only sets state: it restarts the
 * pad's sample if one is loaded, otherwise it raises the amplitude of a synthesized voice, and
 * processBlock turns that state into sound sample by sample. Settings and grid rows are atomics
 * copied at the start of a block, so edits take effect at block boundaries. Samples change threads
 * by ownership: handOver puts a loaded one in the pad's incoming slot, the render moves it to
 * active and pushes the old one on the retired list, and the message thread deletes it. Names,
 * paths and the import folder sit behind a lock that the render does not take.
 */
#include "RhythmMachine.h"

#include "SynthBlocks.h"

namespace
{
using SynthBlocks::clampedSetting;

// The constructor and readState share these, so a state without a length attribute gives the same
// length as a new machine.
constexpr std::array<float, RhythmMachine::numPads> defaultPadLengths{ 0.65f, 0.65f, 0.65f, 0.5f,
                                                                       0.5f,  0.5f,  0.5f,  0.5f,
                                                                       0.5f,  0.5f };

// Per-sample amplitude decay of each synthesized voice for its length setting:
// a (short) + 2 l b below l = 0.5, c + (l - 0.5) 2 d above.
struct DecayCurve
{
    float shortBase, shortSpan, longBase, longSpan;

    // A kick at its default length of 0.65 gets 0.999 + 0.15 * 2 * 0.0008 = 0.99924 per sample.
    // From full amplitude it then takes about 9100 samples to fall to the 0.001 at which the
    // render stops the voice.
    float at (float length) const noexcept
    {
        return length < 0.5f ? shortBase + 2.0f * length * shortSpan
                             : longBase + (length - 0.5f) * 2.0f * longSpan;
    }
};

constexpr std::array<DecayCurve, RhythmMachine::numPads> decayCurves{ {
    { 0.99f, 0.009f, 0.999f, 0.0008f },  // Kik
    { 0.988f, 0.01f, 0.998f, 0.0016f },  // Sn1
    { 0.985f, 0.013f, 0.998f, 0.0016f }, // Sn2
    { 0.96f, 0.02f, 0.98f, 0.015f },     // Rim
    { 0.985f, 0.013f, 0.998f, 0.0015f }, // Ch
    { 0.995f, 0.004f, 0.999f, 0.0008f }, // Oh
    { 0.995f, 0.004f, 0.999f, 0.0008f }, // Clv
    { 0.992f, 0.006f, 0.998f, 0.0017f }, // Cb
    { 0.993f, 0.005f, 0.998f, 0.0017f }, // Th
    { 0.993f, 0.005f, 0.998f, 0.0017f }, // Tl
} };

// Takes a phase in cycles, not radians: 0.25 is the top of the sine.
inline float sin2Pi (float x) noexcept
{
    return std::sin (x * 6.28318f);
}

// Keeps a phase in the range 0 to 1 for increments that are not negative. Taking off the whole
// part, not just 1, covers an increment longer than a cycle.
inline float advance (float phase, float increment) noexcept
{
    phase += increment;
    return phase >= 1.0f ? phase - std::floor (phase) : phase;
}

// The panel's name for a sample: the file name without its extension. Both
// separators count, so saved Windows paths name their files here too.
juce::String fileNameOf (const juce::String& path)
{
    // Without a separator both searches give -1, so the substring starts at 0 and the whole text
    // is the name.
    return path.substring (juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'))
                           + 1);
}

// Only the last dot counts: "kick.v2.wav" becomes "kick.v2".
juce::String baseNameOf (const juce::String& path)
{
    const auto name = fileNameOf (path);
    const auto dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}
} // namespace

// The patterns' names as the panel lists them.
const std::array<const char*, RhythmMachine::numPatterns> RhythmMachine::patternNames{
    "ROCK 1", "ROCK 2", "DISCO",   "HOUSE", "BOSSA",  "MAMBO",   "RUMBA",   "CHA-CHA",
    "WALTZ",  "SWING",  "SHUFFLE", "MARCH", "8-BEAT", "16-BEAT", "ELECTRO", "CUSTOM"
};

// Rows Kik, Sn1, Sn2, Rim, Ch, Oh, Clv, Cb, Th, Tl.
const std::array<std::array<std::uint16_t, RhythmMachine::numPads>, RhythmMachine::numPatterns>
    RhythmMachine::factoryPatterns{ {
        { { 0x88a8, 0x0808, 0x0000, 0x0000, 0xaaaa, 0x0002, 0x0000, 0x0000, 0x0000, 0x0000 } },
        { { 0x8088, 0x0000, 0x0808, 0x0000, 0xeeee, 0x0000, 0x0000, 0x0040, 0x0000, 0x0000 } },
        { { 0x8888, 0x0000, 0x0808, 0x0000, 0xaaaa, 0x2222, 0x0000, 0x0000, 0x0000, 0x0000 } },
        { { 0x8888, 0x0000, 0x0808, 0x0000, 0xcccc, 0x2222, 0x00a0, 0x0000, 0x0000, 0x0000 } },
        { { 0x8282, 0x0000, 0x0000, 0x9248, 0xaaaa, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000 } },
        { { 0x8080, 0x0000, 0x0000, 0x0404, 0xaaaa, 0x0000, 0x82a0, 0x0800, 0x0000, 0x0200 } },
        { { 0x8080, 0x0000, 0x0000, 0x0000, 0xaaaa, 0x0000, 0x8280, 0x0100, 0x0400, 0x0040 } },
        { { 0x8282, 0x0000, 0x0000, 0x0000, 0xaaaa, 0x0000, 0x9048, 0x0000, 0x0000, 0x0000 } },
        { { 0x8080, 0x2020, 0x0000, 0x0000, 0xa0a0, 0x0000, 0x0000, 0x0000, 0x0808, 0x0000 } },
        { { 0x8080, 0x0000, 0x0808, 0x0000, 0xa8a8, 0x0000, 0x0000, 0x0000, 0x0808, 0x0000 } },
        { { 0x8080, 0x0000, 0x0808, 0x0000, 0xa8a8, 0x0404, 0x0000, 0x0000, 0x0000, 0x0000 } },
        { { 0x8888, 0x5555, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000 } },
        { { 0x8888, 0x0808, 0x0000, 0x0000, 0xffff, 0x0000, 0x0000, 0x0000, 0x0040, 0x0000 } },
        { { 0x8080, 0x0000, 0x0808, 0x0000, 0xffff, 0x0000, 0x0000, 0x0000, 0x0000, 0x0200 } },
        { { 0x80a8, 0x0000, 0x0808, 0x0000, 0xaaaa, 0x0400, 0x0000, 0x0020, 0x0400, 0x0000 } },
        { { 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000 } },
    } };

RhythmMachine::RhythmMachine() : noise (SynthBlocks::makeNoiseGenerator())
{
    for (int pad = 0; pad < numPads; ++pad)
    {
        padVolume[(size_t) pad] = 1.0f;
        padTune[(size_t) pad] = 0.0f;
        padLength[(size_t) pad] = defaultPadLengths[(size_t) pad];
        rows[(size_t) pad] = 0;
        // A slot that is not null means a sample waits to be taken over, so the slots must start
        // out null.
        incoming[(size_t) pad] = nullptr;
    }

    // A negative position marks a pad whose sample is not playing; strike sets it to 0 to start
    // one.
    samplePosition.fill (-1.0);

    // A new machine shows ROCK 1; later preparations keep the user's grid.
    loadFactoryPattern (0);
    prepare (sampleRate, 0);
}

// A sample is in just one of three places, the retired list, an incoming slot or an active slot,
// so each is deleted once. The render must have stopped, as active is read here without any
// synchronization.
RhythmMachine::~RhythmMachine()
{
    releaseRetiredSamples();

    for (int pad = 0; pad < numPads; ++pad)
    {
        delete incoming[(size_t) pad].exchange (nullptr);
        delete active[(size_t) pad];
    }
}

// Stops the sequencer and clears the playing state, but leaves grid, settings and loaded samples
// alone. A rate that is zero, negative or not a number fails the comparison and becomes 44100.
void RhythmMachine::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    playing = false;
    reset();
}

void RhythmMachine::reset() noexcept
{
    stepCounter = 0.0;
    currentStep = 0;
    // Makes the next synced block that runs pick its step from the transport position again.
    wasRunning = false;
    displayedStep = 0;

    amplitude.fill (0.0f);
    phase.fill (0.0f);
    cowbellHighPhase = 0.0f;
    kickFrequency = 0.0f;
    closedHatMemory = openHatMemory = 0.0f;
    samplePosition.fill (-1.0);
}

//==============================================================================
void RhythmMachine::loadFactoryPattern (int index) noexcept
{
    // An index outside the table leaves the grid as it is. The last pattern is all zeros, so
    // loading it clears the grid.
    if (index < 0 || index >= numPatterns)
        return;

    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto word = factoryPatterns[(size_t) index][(size_t) pad];
        // The table has step 0 in the highest bit, the grid in the lowest, so each word is
        // mirrored. 0x8888 has steps 0, 4, 8 and 12 set and becomes 0x1111.
        std::uint32_t row = 0;

        for (int step = 0; step < numSteps; ++step)
            if ((word >> (15 - step)) & 1u)
                row |= 1u << step;

        rows[(size_t) pad].store (row, std::memory_order_relaxed);
    }
}

bool RhythmMachine::getStep (int pad, int step) const noexcept
{
    if (! juce::isPositiveAndBelow (pad, numPads) || ! juce::isPositiveAndBelow (step, numSteps))
        return false;

    return ((rows[(size_t) pad].load (std::memory_order_relaxed) >> step) & 1u) != 0;
}

// The atomic or/and changes one bit in place, so a change made to another step of the row at the
// same moment is not lost, as it could be with a separate load and store.
void RhythmMachine::setStep (int pad, int step, bool on) noexcept
{
    if (! juce::isPositiveAndBelow (pad, numPads) || ! juce::isPositiveAndBelow (step, numSteps))
        return;

    if (on)
        rows[(size_t) pad].fetch_or (1u << step, std::memory_order_relaxed);
    else
        rows[(size_t) pad].fetch_and (~(1u << step), std::memory_order_relaxed);
}

int RhythmMachine::getRow (int pad) const noexcept
{
    return juce::isPositiveAndBelow (pad, numPads)
               ? (int) rows[(size_t) pad].load (std::memory_order_relaxed)
               : 0;
}

// Bits above the sixteenth are dropped, so a row read from a state holds nothing but steps.
void RhythmMachine::setRow (int pad, int bits) noexcept
{
    if (juce::isPositiveAndBelow (pad, numPads))
        rows[(size_t) pad].store ((std::uint32_t) bits & 0xffffu, std::memory_order_relaxed);
}

//==============================================================================
int RhythmMachine::padForNote (int note) noexcept
{
    // These General MIDI percussion notes go first because the pitch class table below would send
    // some elsewhere: 41 would be the high tom, 46 would be silent, 50 the first snare and 56 the
    // open hat.
    switch (note)
    {
    case 36:
        return kik;
    case 37:
        return rim;
    case 38:
        return sn1;
    case 40:
        return sn2;
    case 41:
        return lowTom;
    case 42:
        return closedHat;
    case 46:
        return openHat;
    case 50:
        return highTom;
    case 56:
        return cowbell;
    case 75:
        return claves;
    default:
        break;
    }

    // Other notes repeat the pads in each octave: 48 is pitch class 0 and plays the kick, while
    // classes 10 and 11 play nothing. The sign check matters because a negative note would give a
    // negative index.
    constexpr std::array<int, 12> byPitchClass{ kik,       rim,    sn1,     claves,  sn2, highTom,
                                                closedHat, lowTom, openHat, cowbell, -1,  -1 };
    return note >= 0 ? byPitchClass[(size_t) (note % 12)] : -1;
}

// Velocity moves the level only between half and full pad volume: 0.2 gives 0.6 of it. Steps of
// the grid pass the pad volume itself, as a note at velocity 1 does.
void RhythmMachine::noteOn (int note, float velocity) noexcept
{
    const auto pad = padForNote (note);
    if (pad >= 0)
        strike (pad, (velocity * 0.5f + 0.5f)
                         * clampedSetting (padVolume[(size_t) pad], 0.0f, 1.0f, 1.0f));
}

// Reads the slot owned by the render, so it belongs on the audio thread. The empty sample that
// clearPadSample hands over counts as none, which returns the pad to its synthesized voice. The
// caller must pass a valid pad.
bool RhythmMachine::hasSample (int pad) const noexcept
{
    const auto* sample = active[(size_t) pad];
    return sample != nullptr && sample->buffer.getNumSamples() > 0;
}

// Both noteOn and the sequencer end here. A pad with a sample restarts from its first frame and
// ignores the level; the render scales it by the pad volume instead. The synthesized voice is then
// not struck.
void RhythmMachine::strike (int pad, float level) noexcept
{
    if (hasSample (pad))
    {
        samplePosition[(size_t) pad] = 0.0;
        return;
    }

    amplitude[(size_t) pad] = level;

    // The hats are filtered noise and have no phase to restart. Neither hat silences the other.
    if (pad == closedHat || pad == openHat)
        return;

    phase[(size_t) pad] = 0.0f;

    if (pad == cowbell)
        cowbellHighPhase = 0.0f;

    // The kick starts at 300 Hz, shifted by its tuning, and the render lets it fall towards 50 Hz
    // shifted alike. Tuned up 12 semitones it falls from 600 to 100 Hz.
    if (pad == kik)
        kickFrequency =
            300.0f * std::exp2 (clampedSetting (padTune[kik], -12.0f, 12.0f, 0.0f) / 12.0f);
}

//==============================================================================
void RhythmMachine::processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                  double engineTempoBpm, bool transportPlaying,
                                  double tapePositionSeconds) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    // New samples must be taken before the MIDI is read: strike looks at the active sample, and
    // taking one over stops the pad, which would silence a note from this same block.
    takeIncomingSamples();
    // All of the block's notes are handled before its first sample is rendered, so they sound from
    // the start of the block. This happens even if the buffer turns out to be empty.
    SynthBlocks::readMidi (midi, *this);

    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    const auto fs = (float) sampleRate;

    // A sixteenth note at the tempo the field holds as the block starts.
    const auto stepLength =
        60.0 / juce::jmax ((double) clampedSetting (tempoBpm, 40.0f, 240.0f, 120.0f), 20.0)
        * sampleRate * 0.25;

    // The engine tempo is stored after the step length was worked out, so a tempo change reaches
    // the step length in the following block.
    const auto sync = tempoSync.load (std::memory_order_relaxed);
    // A tempo that is not finite becomes 120, which keeps it out of both the stored setting and
    // the position arithmetic below.
    const auto engineTempo = std::isfinite (engineTempoBpm) ? engineTempoBpm : 120.0;
    if (sync)
        tempoBpm.store ((float) engineTempo, std::memory_order_relaxed);

    // Synced, the machine needs its own play flag and a rolling transport; unsynced, the flag
    // alone is enough.
    const auto running = playing.load (std::memory_order_relaxed) && (! sync || transportPlaying);
    // At least 1, since the step is taken modulo this length, and at most the number of steps a
    // row has.
    const auto length = juce::jlimit (1, numSteps, sequenceLength.load (std::memory_order_relaxed));
    const auto swingAmount = clampedSetting (swing, 0.0f, 1.0f, 0.0f);
    // Swing lengthens even steps and shortens odd ones by the same amount, so a pair keeps its
    // duration. At 120 BPM and 48 kHz a step is 6000 samples; swing 0.5 makes it 7500 and 4500,
    // still 12000 together.
    const auto evenStepLength =
        swingAmount > 0.01f ? stepLength * (1.0 + swingAmount * 0.5) : stepLength;
    const auto oddStepLength =
        swingAmount > 0.01f ? stepLength * (1.0 - swingAmount * 0.5) : stepLength;

    std::array<float, numPads> level{}, tune{}, decay{};
    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
    {
        level[pad] = clampedSetting (padVolume[pad], 0.0f, 1.0f, 1.0f);
        // A ratio, 2 for 12 semitones up and 0.5 for 12 down. It multiplies the voices'
        // frequencies and is also the reading speed of samples.
        tune[pad] = std::exp2 (clampedSetting (padTune[pad], -12.0f, 12.0f, 0.0f) / 12.0f);
        decay[pad] = decayCurves[pad].at (clampedSetting (padLength[pad], 0.0f, 1.0f, 0.5f));
    }

    // One copy of the rows serves the whole block, so an edit made meanwhile is heard from the
    // next block.
    std::array<std::uint32_t, numPads> grid{};
    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
        grid[pad] = rows[pad].load (std::memory_order_relaxed);

    // The transport position is a block value: the synced sequencer picks its
    // step from it when it starts running.
    if (sync && running && ! wasRunning)
    {
        if (tapePositionSeconds >= 0.0 && std::isfinite (tapePositionSeconds))
        {
            // At 120 BPM a sixteenth lasts 0.125 s, so a position of 1.3 s is 10.4 sixteenths:
            // step 10 of 16, or step 2 if the length is 8, with 0.4 of a step already counted.
            const auto sixteenths =
                tapePositionSeconds / (60.0 / juce::jmax (engineTempo, 20.0) * 0.25);
            const auto whole = std::floor (sixteenths);
            // The remainder is taken as a double, before the conversion, so a far tape position
            // cannot overflow the int.
            currentStep = (int) std::fmod (whole, (double) length);
            stepCounter = (sixteenths - whole) * stepLength;
        }
        else
        {
            currentStep = 0;
            stepCounter = 0.0;
        }
    }
    // Also cleared when sync is switched off, so switching it on again while running takes up the
    // transport position anew.
    wasRunning = sync && running;

    const auto invFs = 1.0f / fs;
    const auto outputGain = clampedSetting (volume, 0.0f, 1.0f, 0.8f) * 1.5f;

    // Sample pads fade by exp (-(0.005 - 0.005 l) i); l of 0.99 or more keeps them whole.
    std::array<float, numPads> fadeRate{};
    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
    {
        const auto l = clampedSetting (padLength[pad], 0.0f, 1.0f, 0.5f);
        fadeRate[pad] = l < 0.99f ? 0.005f - 0.005f * l : 0.0f;
    }

    // JUCE may skip work on a buffer flagged as clear, so the flag has to go before samples are
    // added.
    buffer.setNotClear();

    for (int i = 0; i < numSamples; ++i)
    {
        // While stopped, the step and its counter hold still, but voices and samples already
        // sounding ring out below.
        if (running)
        {
            const auto thisStepLength = (currentStep % 2 == 0) ? evenStepLength : oddStepLength;
            // The step's fraction of a sample carries into the next one, so the
            // grid keeps in time with the tape instead of every step rounding up.
            if (stepCounter >= thisStepLength)
            {
                stepCounter -= thisStepLength;
                // The modulo also brings the step back after the length was shortened: at step 14
                // with a length of 8 the next one is 15 % 8 = 7.
                currentStep = (currentStep + 1) % length;

                for (int pad = 0; pad < numPads; ++pad)
                    if ((grid[(size_t) pad] >> currentStep) & 1u)
                        strike (pad, level[(size_t) pad]);
            }
            stepCounter += 1.0;
        }

        // Drawn once per sample and shared by both snares and both hats.
        const auto u = SynthBlocks::whiteNoise (noise);
        auto sum = 0.0f;

        // Each voice sounds with its amplitude from before this sample's decay.
        if (auto& a = amplitude[kik]; a > 0.001f)
        {
            sum += sin2Pi (phase[kik]) * a * 1.2f;
            phase[kik] = advance (phase[kik], kickFrequency * invFs);
            // Moves the pitch 0.3 percent of the remaining way to its resting value each sample.
            // Untuned, it goes from 300 to 299.25 Hz after one sample and is near 62 Hz after a
            // thousand.
            kickFrequency = (kickFrequency - 50.0f * tune[kik]) * 0.997f + 50.0f * tune[kik];
            // Once the amplitude is down to 0.001 the voice is skipped until a strike raises it
            // again; the other voices end in the same way.
            a *= decay[kik];
        }

        if (auto& a = amplitude[sn1]; a > 0.001f)
        {
            const auto p = phase[sn1];
            // The phase wraps, so the exponential restarts with each cycle and bends the sine
            // instead of fading the hit. The noise share sinks from 1 to 0.4 as the amplitude
            // falls, so the hit starts noisier than it ends.
            sum += (std::exp (-2.0f * p) * sin2Pi (p) * 1.5f * 0.8f + (0.6f * a + 0.4f) * u * 0.4f)
                   * a;
            // The pitch follows the amplitude: untuned, a full hit starts at 525 Hz and sinks
            // towards 150.
            phase[sn1] = advance (p, 150.0f * tune[sn1] * (2.5f * a + 1.0f) * invFs);
            a *= decay[sn1];
        }

        if (auto& a = amplitude[sn2]; a > 0.001f)
        {
            const auto p = phase[sn2];
            // The first sine takes radians, about 1.6 turns per cycle, and so jumps when the phase
            // wraps, which roughens the noise. The tanh flattens the peaks of the second.
            sum += ((u - std::sin (p * 10.0f)) * 0.5f * 0.8f
                    + std::tanh (2.0f * sin2Pi (p)) * 0.5f * 0.6f)
                   * a;
            phase[sn2] = advance (p, 220.0f * tune[sn2] * (1.5f * a + 1.0f) * invFs);
            a *= decay[sn2];
        }

        if (auto& a = amplitude[rim]; a > 0.001f)
        {
            sum += sin2Pi (phase[rim]) * a * 0.8f;
            phase[rim] = advance (phase[rim], 800.0f * tune[rim] * invFs);
            a *= decay[rim];
        }

        if (auto& a = amplitude[closedHat]; a > 0.001f)
        {
            // The memory is a running average of the noise; subtracting it leaves the high part.
            // Tuning has no effect on a synthesized hat.
            closedHatMemory = 0.5f * closedHatMemory + 0.5f * u;
            sum += (u - closedHatMemory) * a * 0.4f;
            a *= decay[closedHat];
        }

        if (auto& a = amplitude[openHat]; a > 0.001f)
        {
            openHatMemory = 0.5f * openHatMemory + 0.5f * u;
            sum += (u - openHatMemory) * a * 0.4f;
            a *= decay[openHat];
        }

        if (auto& a = amplitude[claves]; a > 0.001f)
        {
            sum += sin2Pi (phase[claves]) * a * 0.7f;
            phase[claves] = advance (phase[claves], 2200.0f * tune[claves] * invFs);
            a *= decay[claves];
        }

        if (auto& a = amplitude[cowbell]; a > 0.001f)
        {
            // Two sines with phases of their own, 540 and 800 Hz when untuned, share one amplitude
            // and one tuning, so their interval stays the same.
            sum += (sin2Pi (cowbellHighPhase) + sin2Pi (phase[cowbell])) * 0.4f * a;
            phase[cowbell] = advance (phase[cowbell], 540.0f * tune[cowbell] * invFs);
            cowbellHighPhase = advance (cowbellHighPhase, 800.0f * tune[cowbell] * invFs);
            a *= decay[cowbell];
        }

        for (auto pad : { highTom, lowTom })
        {
            if (auto& a = amplitude[(size_t) pad]; a > 0.001f)
            {
                const auto frequency = pad == highTom ? 160.0f : 90.0f;
                sum += sin2Pi (phase[(size_t) pad]) * a * 0.9f;
                phase[(size_t) pad] =
                    advance (phase[(size_t) pad], frequency * tune[(size_t) pad] * invFs);
                a *= decay[(size_t) pad];
            }
        }

        for (size_t pad = 0; pad < (size_t) numPads; ++pad)
        {
            auto& p = samplePosition[pad];
            if (p < 0.0 || active[pad] == nullptr)
                continue;

            const auto& sample = active[pad]->buffer;
            // Interpolation reads the frame after the current one, so playback has to end before
            // the last frame. An empty buffer gives -1 here and stops at once.
            const auto last = (double) (sample.getNumSamples() - 1);
            if (p >= last)
            {
                p = -1.0;
                continue;
            }

            const auto index = (int) p;
            const auto* data = sample.getReadPointer (0);
            // Linear interpolation: position 10.25 gives three quarters of frame 10 and one
            // quarter of frame 11.
            const auto value =
                data[index] + (data[index + 1] - data[index]) * (float) (p - (double) index);
            // The fade counts frames of the sample, not output samples, so a pad tuned up fades at
            // the same place in its sound. At length 0.5 the rate is 0.0025, which leaves about 37
            // percent at frame 400.
            const auto fade =
                fadeRate[pad] > 0.0f ? std::exp (-fadeRate[pad] * (float) index) : 1.0f;
            // Uses the block's pad volume, so a volume change is heard on a sample that is already
            // playing.
            sum += value * level[pad] * 1.2f * fade;

            p += (double) tune[pad];
            if (p >= last)
                p = -1.0;
        }

        // Tanh rounds off the sum when many pads sound together, and the factor keeps the added
        // value within 0.8 either way.
        SynthBlocks::addToOutput (buffer, i, std::tanh (sum * outputGain) * 0.8f);
    }

    // Clears tiny remainders of the hat filters before they can shrink into the denormal range,
    // where arithmetic may be slow.
    if (std::abs (closedHatMemory) < 1.0e-15f)
        closedHatMemory = 0.0f;
    if (std::abs (openHatMemory) < 1.0e-15f)
        openHatMemory = 0.0f;

    displayedStep.store (currentStep, std::memory_order_relaxed);
}

//==============================================================================
void RhythmMachine::takeIncomingSamples() noexcept
{
    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
    {
        // The exchange takes ownership and empties the slot in one step. Acquire pairs with the
        // release in handOver, so the sample's contents are visible here.
        if (auto* sample = incoming[pad].exchange (nullptr, std::memory_order_acquire))
        {
            retire (active[pad]);
            active[pad] = sample;
            // The old position belonged to the old sample; without this the new one would start
            // somewhere in its middle.
            samplePosition[pad] = -1.0;
        }
    }
}

// Runs on the audio thread, where freeing memory could block, so the sample is only linked into a
// list through its own pointer, with no allocation. A pad's first sample replaces nothing, hence
// the null check.
void RhythmMachine::retire (PadSample* sample) noexcept
{
    if (sample == nullptr)
        return;

    // Lock-free push; the message thread takes the whole list at once, so the
    // list never needs a pop that could meet a recycled node.
    sample->nextRetired = retired.load (std::memory_order_relaxed);
    // A failed exchange writes the current head into nextRetired, so the loop body has nothing to
    // do. Release publishes the link to the thread that takes the list.
    while (! retired.compare_exchange_weak (sample->nextRetired, sample, std::memory_order_release,
                                            std::memory_order_relaxed))
    {
    }
}

// After the exchange the list belongs to this thread alone. The next pointer is read before its
// node is deleted. A sample retired after this call waits for the next one.
void RhythmMachine::releaseRetiredSamples() noexcept
{
    auto* sample = retired.exchange (nullptr, std::memory_order_acquire);
    while (sample != nullptr)
    {
        auto* next = sample->nextRetired;
        delete sample;
        sample = next;
    }
}

// Takes ownership of the sample. The lock covers only the texts; the sample itself passes through
// the atomic slot, so the render never waits for this thread.
void RhythmMachine::handOver (int pad, PadSample* sample, const juce::String& name,
                              const juce::String& path)
{
    {
        const juce::ScopedLock lock (fileLock);
        sampleNames[(size_t) pad] = name;
        samplePaths[(size_t) pad] = path;
    }

    // A sample the render has not picked up yet was never seen by it.
    delete incoming[(size_t) pad].exchange (sample, std::memory_order_acq_rel);
    releaseRetiredSamples();
}

void RhythmMachine::setImportedSamplesFolder (const juce::File& folder)
{
    const juce::ScopedLock lock (fileLock);
    importedSamplesFolder = folder;
}

// Tries the path itself, then a file of the same name in the imported samples folder. If neither
// exists the pad is cleared; if the file is found but cannot be used, the pad keeps the sample it
// had.
juce::Result RhythmMachine::loadPadSample (int pad, const juce::String& path,
                                           juce::AudioFormatManager& formats)
{
    if (! juce::isPositiveAndBelow (pad, numPads))
        return juce::Result::fail ("There is no pad " + juce::String (pad) + ".");

    // A path that is not absolute here, such as a Windows path on another system, gives an empty
    // File and so leads to the folder search.
    auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (! file.existsAsFile())
    {
        juce::File folder;
        {
            // Held just long enough to copy the folder, so no disk access happens under the lock.
            const juce::ScopedLock lock (fileLock);
            folder = importedSamplesFolder;
        }

        const auto name = fileNameOf (path);
        const auto fallback =
            folder != juce::File() && name.isNotEmpty() ? folder.getChildFile (name) : juce::File();

        if (! fallback.existsAsFile())
        {
            clearPadSample (pad);
            return juce::Result::fail ("The sample file " + path.quoted() + " was not found.");
        }

        file = fallback;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return juce::Result::fail ("The sample file " + file.getFullPathName().quoted()
                                   + " could not be read as audio.");

    // The 64-bit length is checked before it is narrowed to int and used as a buffer size.
    if (reader->numChannels < 1 || reader->lengthInSamples < 0
        || reader->lengthInSamples > maxSampleFrames)
        return juce::Result::fail ("The sample file " + file.getFullPathName().quoted()
                                   + " is empty or longer than ten minutes.");

    auto sample = std::make_unique<PadSample>();
    const auto frames = (int) reader->lengthInSamples;
    sample->buffer.setSize (1, frames);

    // The two flags select the reader's left channel alone, so a stereo file plays by its left
    // side.
    if (frames > 0 && ! reader->read (&sample->buffer, 0, frames, 0, true, false))
        return juce::Result::fail ("The sample file " + file.getFullPathName().quoted()
                                   + " could not be read to its end.");

    // The path actually used is kept, so after a fallback the saved state names the file in the
    // imported folder.
    const auto storedPath = file.getFullPathName();
    handOver (pad, sample.release(), baseNameOf (storedPath), storedPath);
    return juce::Result::ok();
}

// Hands over an empty sample, not null: the render reads a null slot as "nothing new" and would
// keep playing the old sample.
void RhythmMachine::clearPadSample (int pad)
{
    if (juce::isPositiveAndBelow (pad, numPads))
        handOver (pad, new PadSample(), {}, {});
}

// Returns a copy made under the lock, since handOver may replace the name.
juce::String RhythmMachine::getPadSampleName (int pad) const
{
    const juce::ScopedLock lock (fileLock);
    return juce::isPositiveAndBelow (pad, numPads) ? sampleNames[(size_t) pad] : juce::String();
}

juce::String RhythmMachine::getPadSamplePath (int pad) const
{
    const juce::ScopedLock lock (fileLock);
    return juce::isPositiveAndBelow (pad, numPads) ? samplePaths[(size_t) pad] : juce::String();
}

//==============================================================================
// Attribute names and their order are those of the rack state: a file format.
void RhythmMachine::writeState (juce::XmlElement& element) const
{
    // Values are written as they stand, without limits; processBlock limits them where it uses
    // them.
    element.setAttribute ("rmPattern", selectedPattern.load());
    element.setAttribute ("rmVolume", (double) volume.load());
    element.setAttribute ("rmBpm", (double) tempoBpm.load());
    element.setAttribute ("rmSync", tempoSync.load() ? 1 : 0);
    element.setAttribute ("rmSeqLen", sequenceLength.load());
    element.setAttribute ("rmSwing", (double) swing.load());

    for (int pad = 0; pad < numPads; ++pad)
        element.setAttribute ("rmSeqRow" + juce::String (pad), getRow (pad));

    // A pad without a sample gets no attribute, which readState takes as a pad to clear.
    for (int pad = 0; pad < numPads; ++pad)
        if (const auto path = getPadSamplePath (pad); path.isNotEmpty())
            element.setAttribute ("rmSamplePath" + juce::String (pad), path);

    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
        element.setAttribute (juce::String ("v") + padNames[pad], (double) padVolume[pad].load());
    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
        element.setAttribute (juce::String ("t") + padNames[pad], (double) padTune[pad].load());
    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
        element.setAttribute (juce::String ("l") + padNames[pad], (double) padLength[pad].load());
}

void RhythmMachine::readState (const juce::XmlElement& element, juce::AudioFormatManager& formats)
{
    // Only the selection is restored here. The steps come from the row attributes, so a grid
    // edited after loading a pattern is not overwritten by the factory one.
    selectedPattern = element.getIntAttribute ("rmPattern", 0);
    volume = (float) element.getDoubleAttribute ("rmVolume", 0.8);
    tempoBpm = (float) element.getDoubleAttribute ("rmBpm", 120.0);
    tempoSync = element.getBoolAttribute ("rmSync", true);
    sequenceLength = element.getIntAttribute ("rmSeqLen", 16);
    swing = (float) element.getDoubleAttribute ("rmSwing", 0.0);

    // A missing row becomes empty, unlike in a new machine, which starts with the first factory
    // pattern.
    for (int pad = 0; pad < numPads; ++pad)
        setRow (pad, element.getIntAttribute ("rmSeqRow" + juce::String (pad), 0));

    for (size_t pad = 0; pad < (size_t) numPads; ++pad)
    {
        padVolume[pad] =
            (float) element.getDoubleAttribute (juce::String ("v") + padNames[pad], 1.0);
        padTune[pad] = (float) element.getDoubleAttribute (juce::String ("t") + padNames[pad], 0.0);
        padLength[pad] = (float) element.getDoubleAttribute (juce::String ("l") + padNames[pad],
                                                             defaultPadLengths[pad]);
    }

    for (int pad = 0; pad < numPads; ++pad)
    {
        // Without a stored path a pad is cleared only if it has one now, which spares synthesized
        // pads a needless hand-over.
        const auto path = element.getStringAttribute ("rmSamplePath" + juce::String (pad));
        if (path.isNotEmpty())
            loadPadSample (pad, path, formats);
        else if (getPadSamplePath (pad).isNotEmpty())
            clearPadSample (pad);
    }
}
