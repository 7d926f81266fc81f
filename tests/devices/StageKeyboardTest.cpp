/*
 * Plays MIDI into a StageKeyboard and checks the audio, voice table and saved settings that
 * result. The sound tests compare the output sample by sample with directNote, a plain reference
 * version of the six models, or measure single frequencies with goertzelPower. The voice tests
 * send one event per render call and read getVoices afterwards, so the keyboard carries its state
 * from call to call and the order of the calls is part of the test. The rest feed in settings out
 * of range or not finite, and write and read back the XML state.
 */
#include "devices/StageKeyboard.h"
#include "support/InstrumentRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace StageKeyboardTests
{

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using Voice = StageKeyboardVoice;

// Repeated calls on one keyboard continue the same performance: held voices, pedal and tremolo
// carry over. A test that passes its own block size gives prepare the same one.
std::vector<float> render (StageKeyboard& keyboard, int numSamples,
                           const juce::MidiBuffer& midi = {}, int block = blockSize)
{
    return InstrumentRender::render (keyboard, numSamples, midi, block);
}

juce::MidiBuffer message (const juce::MidiMessage& m)
{
    return InstrumentRender::events ({ m });
}

// The default velocity of 100 has to match Sound::velocity, 100/127, or the reference and the
// rendered note differ in level and brightness.
juce::MidiBuffer noteOn (int note, int velocity = 100)
{
    return message (InstrumentRender::on (note, velocity));
}

juce::MidiBuffer noteOff (int note)
{
    return message (InstrumentRender::off (note));
}

juce::MidiBuffer controller (int number, int value)
{
    return message (InstrumentRender::controller (number, value));
}

// Returns the index of the first voice sounding the note, or -1. A releasing voice still counts;
// an idle one does not, even if its note field matches.
int voiceWithNote (const StageKeyboard& keyboard, int note)
{
    const auto& voices = keyboard.getVoices();
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].note == note && voices[i].state != Voice::idle)
            return (int) i;
    return -1;
}

// The settings of one reference note. Only part of it reaches the keyboard through apply: the rate
// goes through prepare, while velocity and mod wheel have to be sent as MIDI that matches the
// values here.
struct Sound
{
    int model = 0;
    float velocity = 100.0f / 127.0f;
    float drive = 0.0f, bass = 0.0f, treble = 0.0f, volume = 1.0f;
    float tremoloRate = 4.0f, tremoloDepth = 0.0f, modWheel = 0.0f;
    double rate = sampleRate;
};

// One note written out literally from the recipes: library sin and exp every
// sample, the age summed in float as the voice does.
std::vector<float> directNote (const Sound& s, int note, int heldSamples, int totalSamples)
{
    // The model must be 0 to 5, because it picks a row of the multiples table below without a
    // range check.
    const auto fs = (float) s.rate;
    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto frequency = (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
    const auto w = frequency * 1.0f * (twoPi / fs);
    // Decay speed follows pitch, with a floor for low notes. Note 96 is 2093 Hz and gives k =
    // 6.98; note 48 is 130.8 Hz and would give 0.44, so it is held at 0.5.
    const auto k = std::max (frequency / 300.0f, 0.5f);
    const auto v = s.velocity;
    const auto dt = 1.0f / fs;
    const auto d = s.drive * 4.0f + 1.0f;
    // Tone settings run from -1 to 1 and span 12 dB each way, so 1 is a gain of about 3.98 and -1
    // about 0.25. At 0 the gain is 1 and the tone terms further down vanish.
    const auto bassGain = juce::Decibels::decibelsToGain (s.bass * 12.0f);
    const auto trebleGain = juce::Decibels::decibelsToGain (s.treble * 12.0f);
    // Wheel and setting add up but stop at 1, where the tremolo dips just to silence; a larger sum
    // would turn the gain negative.
    const auto depth = std::min (1.0f, s.modWheel + s.tremoloDepth);
    const auto tremoloIncrement = s.tremoloRate * twoPi / fs;

    float p[5] = {};
    float t = 0.0f, releaseTime = 0.0f, low = 0.0f, high = 0.0f, tremoloPhase = 0.0f;
    int state = Voice::held;
    std::vector<float> out;

    // Frequency ratios of each model's partials to the note. Entries left out are zero, so those
    // phases stay at 0. Ratios that are not whole numbers need a phase of their own, since a
    // multiple of a wrapped phase is continuous only for whole factors.
    const float multiples[6][5] = { { 1, 14 },
                                    { 1, 2 },
                                    { 1, 1.0025f, 0.9975f, 12.5f },
                                    { 1, 14, 1.001f },
                                    { 0.5f, 1, 1.4983f, 2, 2.9966f },
                                    { 1, 2, 3 } };

    for (int n = 0; n < totalSamples; ++n)
    {
        // The release starts exactly on this sample, which matches a note-off at the start of a
        // second render call. With heldSamples equal to totalSamples the index never gets here and
        // the note stays held.
        if (n == heldSamples && state == Voice::held)
        {
            state = Voice::releasing;
            releaseTime = 0.0f;
        }

        auto sum = 0.0f;
        if (state != Voice::idle)
        {
            float level;
            // A linear attack of 5 ms, 240 samples at 48 kHz. The first sample has t = 0 and is
            // therefore silent.
            if (state == Voice::held)
                level = t < 0.005f ? t / 0.005f : 1.0f;
            else
            {
                // The release falls from full level, not from the level the attack had reached, so
                // heldSamples should be past the first 5 ms. Organ models reach 0.001 after
                // ln(1000)/50 = 0.138 s, pianos after ln(1000)/12 = 0.576 s.
                level = std::exp (-releaseTime * (s.model >= 4 ? 50.0f : 12.0f));
                releaseTime += dt;
                // The sample that falls below the threshold is already silent, as the state is
                // tested again before any sound is computed.
                if (level < 0.001f)
                    state = Voice::idle;
            }

            if (state != Voice::idle)
            {
                float S = 0.0f;
                switch (s.model)
                {
                case 0:
                {
                    // The same decay scales both the modulation and the output, so the tone grows
                    // purer as it fades. For note 60, k is 0.87 and g is about 0.5 after one
                    // second. The partial at 14 times the pitch goes much sooner, down to 37 %
                    // after 0.1 s.
                    const auto g = std::exp (-0.8f * k * t);
                    S = (std::sin (std::sin (2 * p[0]) * (2 * v + 0.5f) * g + p[0]) * g
                         + std::exp (-10 * t) * v * std::sin (p[1]) * 0.5f)
                        * v;
                    break;
                }
                case 1:
                {
                    // The modulation index starts at 2.5v + 0.8, about 2.77 at velocity 100, and
                    // settles at 0.8. The squared term below makes the wave uneven, adding even
                    // harmonics and a small offset.
                    const auto m = std::exp (-5 * t) * 2.5f * v + 0.8f;
                    const auto h = std::sin (m * std::sin (p[1]) + p[0]);
                    S = std::exp (-1.5f * k * t) * (h + 0.4f * h * h) * v;
                    break;
                }
                case 2:
                {
                    // The tack noise is left out: compare once it has died away.
                    const auto m = std::sin (2 * p[0]) * (v + 0.5f);
                    // Three carriers share one modulator and differ only by 0.25 % in pitch. At
                    // note 64, 329.6 Hz, the outer two lie about 0.8 Hz from the middle one, which
                    // gives a slow beating.
                    S = (std::sin (m + p[1]) + std::sin (m + p[0]) + std::sin (m + p[2])) * 0.33f
                        * std::exp (-0.6f * k * t) * v;
                    break;
                }
                case 3:
                {
                    // Two decays are nested: the partial at 14 times the pitch modulates the
                    // modulator and dies with exp (-3kt), while e fades the modulator and the
                    // output more slowly. The second carrier, 0.1 % sharp, beats at about 0.5 Hz
                    // for note 72.
                    const auto e = std::exp (-0.7f * k * t);
                    const auto c =
                        std::sin (std::exp (-3 * k * t) * std::sin (p[1]) * 2 * v + p[0]) * e * 3;
                    S = (std::sin (c + p[2]) + std::sin (c + p[0])) * 0.5f * e * v;
                    break;
                }
                case 4:
                {
                    // The key click is left out: compare after its 15 ms.
                    const auto M = 0.8f * std::sin (p[0]) + std::sin (p[1]) + 0.6f * std::sin (p[2])
                                   + 0.5f * std::sin (p[3]) + 0.4f * std::sin (p[4]);
                    // No term depends on t, so a held note keeps its level. Velocity only moves
                    // the gain between 0.5 and 1; at 100 it is 0.89.
                    S = 0.3f * M * (0.5f * v + 0.5f);
                    break;
                }
                case 5:
                {
                    // Odd harmonics of the note and of its octave are taken straight from the two
                    // wrapped phases, which works because 3 and 5 are whole factors.
                    const auto Q = 0.33f * std::sin (3 * p[0]) + std::sin (p[0])
                                   + 0.2f * std::sin (5 * p[0])
                                   + 0.7f * (0.33f * std::sin (3 * p[1]) + std::sin (p[1]));
                    S = (Q + 0.4f * std::sin (p[2])) * 0.3f * (0.5f * v + 0.5f);
                    break;
                }
                default:
                    break;
                }

                // Phases advance after the sample is computed, so a note starts with all of them
                // at 0. One subtraction is enough while ratio times frequency stays below the
                // sample rate: 14 times note 96 is 29.3 kHz, under 48 kHz.
                for (int i = 0; i < 5; ++i)
                {
                    p[i] += multiples[s.model][i] * w;
                    if (p[i] >= twoPi)
                        p[i] -= twoPi;
                }

                sum = level * S;
                // The age keeps running through the release, so the model's own decay goes on
                // underneath the release level.
                t += dt;
            }
        }

        // Unlike the partials, the tremolo advances before it is used and also runs while the
        // voice is idle. The gain swings between 1 and 1 - depth, so a depth of 0.6 gives 1 down
        // to 0.4.
        tremoloPhase += tremoloIncrement;
        if (tremoloPhase >= twoPi)
            tremoloPhase -= twoPi;
        const auto tremolo = 1.0f - (std::sin (tremoloPhase) * 0.5f + 0.5f) * depth;
        // Two one-pole low-passes split the sum: low is the slow part, and sum - high is what the
        // faster one leaves out. They keep running on a zero sum after the voice ends, so the tone
        // stage rings out instead of being cut.
        low += (sum - low) * 0.05f;
        high += (sum - high) * 0.4f;
        const auto shaped = sum + (bassGain - 1) * low + (trebleGain - 1) * (sum - high);
        // Drive multiplies the input of tanh by 1 to 5, while tremolo and volume come after it.
        // They change the level without changing the distortion, and the result stays within the
        // volume.
        out.push_back (std::tanh (shaped * 0.15f * d) * tremolo * s.volume);
    }

    return out;
}

void apply (StageKeyboard& keyboard, const Sound& s)
{
    keyboard.model = s.model;
    keyboard.drive = s.drive;
    keyboard.bass = s.bass;
    keyboard.treble = s.treble;
    keyboard.volume = s.volume;
    keyboard.tremoloRateHz = s.tremoloRate;
    keyboard.tremoloDepth = s.tremoloDepth;
}

// Returns the unnormalised power at one frequency, by the Goertzel recurrence. Results grow with
// the window, so compare only windows of equal length. It assumes the file's 48 kHz rate.
double goertzelPower (const std::vector<float>& x, size_t from, size_t to, double frequency)
{
    const auto coefficient =
        2.0 * std::cos (2.0 * juce::MathConstants<double>::pi * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (auto i = from; i < to; ++i)
    {
        const auto s0 = x[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}
} // namespace

// Holds each model and effect setting against directNote, through attack, hold and release. Block
// sizes vary, down to a single sample, because the sound must not depend on how the host divides
// time.
TEST (StageKeyboard, ModelsFollowTheirRecipes)
{
    struct Case
    {
        const char* name;
        Sound sound;
        int note;
        int block;
        // Skips the random or click part that the reference leaves out: 0.015 s is 720 samples and
        // 0.5 s is 24000. The release is compared in each case.
        double compareFromSeconds;
    };

    const auto full = Sound{};
    auto sound = [] (int model)
    {
        Sound s;
        s.model = model;
        return s;
    };
    // Takes the sound by value, so the change touches a copy and the base sound can be used again.
    auto with = [] (Sound s, auto change)
    {
        change (s);
        return s;
    };

    const Case cases[] = {
        { "tine piano", sound (0), 60, blockSize, 0.0 },
        { "tine piano, high note, blocks of 1", sound (0), 96, 1, 0.0 },
        { "reed piano", sound (1), 48, 64, 0.0 },
        { "tack piano after its noise", sound (2), 64, 512, 0.5 },
        { "fm piano", sound (3), 72, 173, 0.0 },
        { "tonewheel after its click", sound (4), 55, blockSize, 0.015 },
        { "transistor", sound (5), 41, blockSize, 0.0 },
        { "drive, bass cut, treble boost",
          with (full,
                [] (Sound& s)
                {
                    s.drive = 1.0f;
                    s.bass = -1.0f;
                    s.treble = 1.0f;
                }),
          60, blockSize, 0.0 },
        { "bass boost, treble cut, loud",
          with (sound (5),
                [] (Sound& s)
                {
                    s.bass = 0.7f;
                    s.treble = -1.0f;
                    s.volume = 2.0f;
                }),
          45, 64, 0.0 },
        { "tremolo",
          with (sound (4),
                [] (Sound& s)
                {
                    s.tremoloDepth = 0.6f;
                    s.tremoloRate = 7.0f;
                }),
          60, blockSize, 0.015 },
        { "mod wheel alone gives full tremolo",
          with (sound (5), [] (Sound& s) { s.modWheel = 1.0f; }), 60, blockSize, 0.0 },
    };

    // The 12000 samples after the release last 0.25 s. That is long enough for the organs to fall
    // silent, while the pianos are still at about 5 % of their release level.
    constexpr int held = 48000, total = 60000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageKeyboard keyboard;
        keyboard.prepare (c.sound.rate, c.block);
        apply (keyboard, c.sound);

        auto midi = noteOn (c.note);
        // The wheel is sent at 127, full, whatever the value in the case, so a case may only use a
        // modWheel of 0 or 1.
        if (c.sound.modWheel > 0.0f)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);

        auto out = render (keyboard, held, midi, c.block);
        const auto tail = render (keyboard, total - held, noteOff (c.note), c.block);
        out.insert (out.end(), tail.begin(), tail.end());

        const auto expected = directNote (c.sound, c.note, held, total);
        auto worst = 0.0f;
        auto worstAt = 0;
        for (auto i = (int) (c.compareFromSeconds * c.sound.rate); i < total; ++i)
        {
            if (std::abs (out[(size_t) i] - expected[(size_t) i]) > worst)
            {
                worst = std::abs (out[(size_t) i] - expected[(size_t) i]);
                worstAt = i;
            }
        }
        // The limit is about -90 dB relative to full scale, which leaves room for rounding but not
        // for a wrong ratio or decay.
        EXPECT_LT (worst, 3.0e-5f) << "at sample " << worstAt;
    }
}

// Shows that the click is there, as a difference from the clickless reference. That it is gone
// after 720 samples is checked by the tonewheel case of the recipe test.
TEST (StageKeyboard, TonewheelClicksOnlyInItsFirstFifteenMilliseconds)
{
    Sound s;
    s.model = StageKeyboard::tonewheel;
    StageKeyboard keyboard;
    keyboard.prepare (sampleRate, blockSize);
    apply (keyboard, s);

    const auto out = render (keyboard, 4800, noteOn (60));
    const auto clickless = directNote (s, 60, 4800, 4800);
    auto click = 0.0f;
    for (size_t i = 0; i < 720; ++i)
        click = std::max (click, std::abs (out[i] - clickless[i]));
    EXPECT_GT (click, 1.0e-3f);

    // Held organ notes do not decay.
    const auto later = render (keyboard, 48000 * 3);
    // Compares the first second with the third, in windows of equal length; power does not depend
    // on the phase at which a window starts.
    EXPECT_NEAR (goertzelPower (later, 0, 48000, 261.6256),
                 goertzelPower (later, 96000, 144000, 261.6256),
                 goertzelPower (later, 0, 48000, 261.6256) * 0.01);
}

// The wheel spans two semitones each way: at 0 it takes 440 Hz to 440 / 2^(2/12) = 391.995 Hz, and
// at 16383 it stops just short of two semitones up.
TEST (StageKeyboard, NotesSoundAtTheirPitchWithBend)
{
    struct Case
    {
        const char* name;
        int model, note, wheel;
        double expectedHz;
    };

    const Case cases[] = {
        { "tine piano A4", 0, 69, 8192, 440.0 },
        { "reed piano A3", 1, 57, 8192, 220.0 },
        { "transistor bent down", 5, 69, 0, 391.9954 },
        { "fm piano bent up", 3, 62, 16383, 329.6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageKeyboard keyboard;
        keyboard.prepare (sampleRate, blockSize);
        keyboard.model = c.model;
        auto midi = noteOn (c.note);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        const auto out = render (keyboard, 24000, midi);

        // The fundamental stands far above its neighbouring semitones.
        const auto at = goertzelPower (out, 2400, 21600, c.expectedHz);
        EXPECT_GT (at, 100.0 * goertzelPower (out, 2400, 21600, c.expectedHz * 1.0595));
        EXPECT_GT (at, 100.0 * goertzelPower (out, 2400, 21600, c.expectedHz / 1.0595));
    }
}

// Each key gets a render call of its own, so the voices differ in age and the order of stealing is
// defined.
TEST (StageKeyboard, VoicesAreTakenFreeThenReleasingThenOldest)
{
    StageKeyboard keyboard;
    keyboard.prepare (sampleRate, blockSize);

    for (int i = 0; i < StageKeyboard::numVoices; ++i)
    {
        render (keyboard, 64, noteOn (40 + i));
        EXPECT_EQ (voiceWithNote (keyboard, 40 + i), i);
    }

    // All 24 held: the 25th key steals the oldest voice, the first played.
    render (keyboard, 64, noteOn (80));
    EXPECT_EQ (voiceWithNote (keyboard, 80), 0);
    EXPECT_EQ (voiceWithNote (keyboard, 40), -1);

    // A releasing voice is taken before any held one is stolen.
    render (keyboard, 64, noteOff (50));
    // Even the quicker organ release lasts about 0.14 s, so after 64 samples the voice cannot be
    // idle yet.
    EXPECT_EQ (keyboard.getVoices()[10].state, Voice::releasing);
    render (keyboard, 64, noteOn (81));
    EXPECT_EQ (voiceWithNote (keyboard, 81), 10);

    // The next steal takes the oldest remaining voice, the second played.
    render (keyboard, 64, noteOn (82));
    // Voice 0 is no longer the oldest, as it was restarted for note 80; voice 1, playing note 41,
    // now is.
    EXPECT_EQ (voiceWithNote (keyboard, 82), 1);
}

// Tracks two things apart, the voice's state and whether its key is down: under the pedal a voice
// stays held with its key already up.
TEST (StageKeyboard, PedalAndAllNotesOffRelease)
{
    enum Action
    {
        keyDown,
        keyUp,
        pedalDown,
        pedalUp,
        allNotesOff,
        allSoundOff
    };

    struct Step
    {
        Action action;
        // Expected in voice 0 after the step. The keyboard is new in each case and only note 60 is
        // played, so no other voice is used.
        int state;
        bool keyDownAfter;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    const Case cases[] = {
        { "key up without pedal releases",
          { { keyDown, Voice::held, true }, { keyUp, Voice::releasing, false } } },
        { "pedal keeps a released key held",
          { { keyDown, Voice::held, true },
            { pedalDown, Voice::held, true },
            { keyUp, Voice::held, false },
            { pedalUp, Voice::releasing, false } } },
        { "pedal up leaves a held key alone",
          { { pedalDown, Voice::idle, false },
            { keyDown, Voice::held, true },
            { pedalUp, Voice::held, true },
            { keyUp, Voice::releasing, false } } },
        { "all notes off releases and lifts the pedal",
          { { pedalDown, Voice::idle, false },
            { keyDown, Voice::held, true },
            { allNotesOff, Voice::releasing, false } } },
        { "all sound off releases",
          { { keyDown, Voice::held, true }, { allSoundOff, Voice::releasing, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageKeyboard keyboard;
        keyboard.prepare (sampleRate, blockSize);
        auto index = 0;

        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (index++);
            juce::MidiBuffer midi;
            switch (step.action)
            {
            case keyDown:
                midi = noteOn (60);
                break;
            case keyUp:
                midi = noteOff (60);
                break;
            case pedalDown:
                midi = controller (64, 127);
                break;
            case pedalUp:
                // Any value below 64 counts as pedal up, not just 0.
                midi = controller (64, 10);
                break;
            case allNotesOff:
                midi = controller (123, 0);
                break;
            case allSoundOff:
                midi = controller (120, 0);
                break;
            }
            // 32 samples are under a millisecond, so a voice released in this step is still
            // releasing when it is checked.
            render (keyboard, 32, midi);
            EXPECT_EQ (keyboard.getVoices()[0].state, step.state);
            EXPECT_EQ (keyboard.getVoices()[0].keyDown, step.keyDownAfter);
        }
    }

    // After all notes off the pedal is up: a new key's release is not held.
    StageKeyboard keyboard;
    keyboard.prepare (sampleRate, blockSize);
    render (keyboard, 32, controller (64, 127));
    render (keyboard, 32, controller (123, 0));
    render (keyboard, 32, noteOn (60));
    render (keyboard, 32, noteOff (60));
    EXPECT_EQ (keyboard.getVoices()[0].state, Voice::releasing);
}

// Settings out of range, not finite or naming no model must still give bounded output that ends in
// exact silence.
TEST (StageKeyboard, ExtremeSettingsStayFiniteAndEndInSilence)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        int model;
        float volume, drive, bass, treble, rate, depth;
    };

    const Case cases[] = {
        { "organ, everything up", 4, 2.0f, 1.0f, 1.0f, 1.0f, 15.0f, 1.0f },
        { "piano, everything down", 0, 0.0f, 0.0f, -1.0f, -1.0f, 0.1f, 0.0f },
        { "fm piano, out of range", 3, 50.0f, 9.0f, -7.0f, 12.0f, 1.0e6f, -3.0f },
        { "tack piano, not numbers", 2, nan, nan, nan, nan, nan, nan },
        { "unknown model", 17, 1.0f, 0.5f, 0.3f, 0.3f, 4.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageKeyboard keyboard;
        keyboard.prepare (sampleRate, blockSize);
        keyboard.model = c.model;
        keyboard.volume = c.volume;
        keyboard.drive = c.drive;
        keyboard.bass = c.bass;
        keyboard.treble = c.treble;
        keyboard.tremoloRateHz = c.rate;
        keyboard.tremoloDepth = c.depth;

        juce::MidiBuffer chord;
        // Notes 0 to 125 in steps of 5 make 26 keys, more than the 24 voices, so stealing takes
        // place within one block as well.
        for (int note = 0; note < 128; note += 5)
            chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        chord.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);

        auto out = render (keyboard, 48000, chord);
        const auto tail = render (keyboard, 48000, controller (123, 0));
        out.insert (out.end(), tail.begin(), tail.end());

        // A volume of 50 must act as at most 2, since tanh and tremolo stay within 1. Subnormal
        // samples are refused because they can slow the processor badly: a filter that keeps 95 %
        // per sample would reach that range after about 1700 silent samples. ASSERT ends the test
        // at the first bad sample.
        for (auto x : out)
        {
            ASSERT_TRUE (std::isfinite (x));
            ASSERT_LE (std::abs (x), 2.0f);
            ASSERT_TRUE (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min());
        }

        for (const auto& voice : keyboard.getVoices())
            EXPECT_EQ (voice.state, Voice::idle);
        // Exact zeros are asked for, so the tone stage must come to rest and not merely fade. The
        // slowest release takes 0.58 s of this one-second tail.
        for (auto i = tail.size() - 4800; i < tail.size(); ++i)
            ASSERT_EQ (tail[i], 0.0f);
    }
}

// The seven attributes are the seven settings that apply sets. The values -0.25 and 9.5 are exact
// in binary and short in decimal, so they can be compared exactly after passing through text.
TEST (StageKeyboard, StateKeepsSettingsAndDefaultsMissingOnes)
{
    StageKeyboard original;
    original.model = StageKeyboard::transistor;
    original.treble = -0.25f;
    original.tremoloRateHz = 9.5f;

    juce::XmlElement element ("PRESET");
    original.writeState (element);
    EXPECT_EQ (element.getNumAttributes(), 7);

    StageKeyboard restored;
    restored.readState (element);
    EXPECT_EQ (restored.model.load(), StageKeyboard::transistor);
    EXPECT_EQ (restored.treble.load(), -0.25f);
    EXPECT_EQ (restored.tremoloRateHz.load(), 9.5f);

    // The keyboard still holds the values just read, so this shows that a missing attribute resets
    // its setting instead of leaving it as it was.
    restored.readState (juce::XmlElement ("PRESET"));
    EXPECT_EQ (restored.model.load(), StageKeyboard::tinePiano);
    EXPECT_EQ (restored.tremoloRateHz.load(), 4.0f);
}
} // namespace StageKeyboardTests
