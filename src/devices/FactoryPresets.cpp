/*
 * Turns constant tables of sound settings into PRESET elements and builds the paths where such
 * presets live. Each instrument has a list of attributes and a table of rows, and the two are tied
 * together only by position: value i of a row belongs to attribute i of the list. presetsOf picks
 * the pair for a category and makePresets writes each row out as one element. categoryFolder and
 * presetFile only put paths together; nothing here reads or writes the disk. The tables are
 * constant and results are returned by value, so calls share no changing state.
 */
#include "FactoryPresets.h"

#include <array>

namespace
{
/** One attribute of a category's PRESET element: its name and whether it is
    written as an integer (octaves, waves, modes, switches, models). */
struct Attribute
{
    // Becomes the XML attribute's name as it stands, so it must be a valid XML name. It must also
    // be unique within its list: setting an attribute a second time replaces the first value, and
    // the earlier column would be lost without an error.
    const char* name;
    // When true the value goes through roundToInt, so -1.0 is written as "-1". A fraction entered
    // in such a column is lost silently: 1.4 would be written as "1". Columns that need fractions
    // must therefore be false.
    bool integer;
};

// One row of a category's table. The number of values is part of the type, so a row type made for
// 23 attributes cannot be paired with a list of 37; the size here, in the attribute list and in
// the table must change together.
template <size_t numAttributes>
struct TablePreset
{
    // Serves both as the preset's name and, with ".xml" added by presetFile, as its file name, so
    // it must be unique within its category and free of path separators. Use plain ASCII, which
    // juce::String expects from a char pointer. Since a factory file is written only when its name
    // does not exist, renaming a row installs a second file and leaves the old one in place.
    const char* name;
    // The compiler rejects a row with too many values but fills a short one with zeros at its end.
    // Leaving out one value in the middle therefore shifts every later value one attribute to the
    // left and sets the last attribute to 0, with no error. Count the values after each edit.
    std::array<double, numAttributes> values; // in the category's attribute order
};

// Attribute names and their order are the preset format the panels read and
// write: never rename or reorder them.
constexpr std::array<Attribute, 23> monoAttributes{ {
    { "globalOctave", true }, { "globalTune", false }, { "osc1Wave", true },
    { "osc2Wave", true },     { "osc2Tune", false },   { "osc1Mix", false },
    { "osc2Mix", false },     { "noiseMix", false },   { "synthGlide", false },
    { "synthCutoff", false }, { "synthRes", false },   { "synthEnvMod", false },
    { "fEnvA", false },       { "fEnvD", false },      { "fEnvS", false },
    { "fEnvR", false },       { "aEnvA", false },      { "aEnvD", false },
    { "aEnvS", false },       { "aEnvR", false },      { "lfoRate", false },
    { "lfoAmt", false },      { "lfoTarget", true },
} };

// Nine of these are integers: the two octaves, the two oscillator waves, syncMode, osc2LfoMode,
// osc2KeyTrack, lfoWave and lfoTarget. The "|" marks in the heading above the poly table group the
// columns in this same order. As an example, "Sync Sweep Lead" starts 0.8, 0, 20, 0.7, 18, which
// gives masterVol 0.8, globalTune 0, glide 20, velSens 0.7 and polyModFEnvFreqA 18; its thirteenth
// value, 1, is syncMode.
constexpr std::array<Attribute, 37> polyAttributes{ {
    { "masterVol", false },
    { "globalTune", false },
    { "glide", false },
    { "velSens", false },
    { "polyModFEnvFreqA", false },
    { "polyModOscBFreqA", false },
    { "polyModOscBFilter", false },
    { "polyModOscBPW", false },
    { "osc1Octave", true },
    { "osc1Wave", true },
    { "osc1PW", false },
    { "osc1Mix", false },
    { "syncMode", true },
    { "osc2LfoMode", true },
    { "osc2KeyTrack", true },
    { "osc2Octave", true },
    { "osc2Wave", true },
    { "osc2Fine", false },
    { "osc2PW", false },
    { "osc2Mix", false },
    { "noiseMix", false },
    { "synthCutoff", false },
    { "synthRes", false },
    { "synthEnvMod", false },
    { "filterKeyTrack", false },
    { "fEnvA", false },
    { "fEnvD", false },
    { "fEnvS", false },
    { "fEnvR", false },
    { "aEnvA", false },
    { "aEnvD", false },
    { "aEnvS", false },
    { "aEnvR", false },
    { "lfoWave", true },
    { "lfoRate", false },
    { "lfoAmt", false },
    { "lfoTarget", true },
} };

// The heading above the slide table uses shorter words for some of these: "pitch" is slidePitch,
// "wave1" is waveShape, "interval2" is osc2Tune and "latch" is gateLatch. "Alien Transmission"
// starts 0.8, 72, 1, 2, 1, so it has slidePitch 72, globalOctave 1, waveShape 2 and osc2Wave 1.
// gateLatch is 0 in every row of the table, yet it is still written out, because each element
// carries the full list.
constexpr std::array<Attribute, 26> slideAttributes{ {
    { "masterVol", false }, { "slidePitch", false },  { "globalOctave", true },
    { "waveShape", true },  { "osc2Wave", true },     { "osc1Mix", false },
    { "osc2Mix", false },   { "osc2Tune", false },    { "osc2Fine", false },
    { "gateLatch", true },  { "filterType", true },   { "synthCutoff", false },
    { "synthRes", false },  { "synthEnvMod", false }, { "fEnvA", false },
    { "fEnvD", false },     { "fEnvS", false },       { "fEnvR", false },
    { "aEnvA", false },     { "aEnvD", false },       { "aEnvS", false },
    { "aEnvR", false },     { "lfoRate", false },     { "lfoAmt", false },
    { "lfoDelay", false },  { "lfoAttack", false },
} };

// Only model is an integer; the rows use the values 0 to 5. Bass and treble take both signs.
// "Gritty Tonewheel", for example, reads as masterVol 0.9, model 4, drive 0.5, bass 0.2, treble
// 0.2, tremRate 6 and tremDepth 0.3.
constexpr std::array<Attribute, 7> stageAttributes{ {
    { "masterVol", false },
    { "model", true },
    { "drive", false },
    { "bass", false },
    { "treble", false },
    { "tremRate", false },
    { "tremDepth", false },
} };

// Each row sets every attribute, in the order above, within the parameter's
// range; the names say what the sound is.
//   oct tune w1 w2 tune2 mix1 mix2 noise glide cutoff res envmod
//   fA fD fS fR aA aD aS aR lfoRate lfoAmt lfoTarget
const std::array<TablePreset<23>, 21> monoPresets{ {
    { "Acid Squelch", { -1, 0,   0,   0,   0, 1,   0,   0,   60, 80, 0.88, 6000,
                        15, 400, 0.1, 300, 5, 400, 0.8, 300, 5,  0,  0 } },
    { "Classic Square Bass", { -1, 0,   1,   1,   -12, 1,   0.6, 0,   0, 400, 0.4, 2500,
                               2,  250, 0.2, 150, 2,   300, 0.7, 120, 5, 0,   0 } },
    { "Dark Garage Sub", { -2, 0,   2,   1,   -12, 1,   0.3, 0,   20, 250, 0.2, 600,
                           5,  300, 0.3, 200, 5,   500, 0.9, 200, 5,  0,   0 } },
    { "Dubstep Wobble", { -1, 0,   0, 0,   -12, 1,   0.5, 0,   0,   100, 0.7, 4000,
                          10, 100, 1, 100, 10,  100, 1,   100, 6.5, 0.9, 1 } },
    { "Eighties Slap Bass", { -1, 0,   0,   1,   0, 1,   0.5, 0,   0, 500, 0.5, 5000,
                              1,  120, 0.1, 100, 2, 250, 0.5, 100, 5, 0,   0 } },
    { "Funky Glide Lead", { 1,  0,   0,   2,   0,  1,   0.8, 0,   180, 1500, 0.6, 2000,
                            30, 150, 0.8, 200, 15, 200, 1,   200, 6,   0.04, 0 } },
    { "G-Funk Lead", { 1,  0,   2,   0,   0,  1,   0.3, 0,   250, 3000, 0.3, 1000,
                       20, 300, 0.7, 300, 20, 300, 0.9, 400, 5.5, 0.08, 0 } },
    { "Hollow Square Lead", { 0,  0,   1,   1,   12, 0.8, 0.4, 0,   40, 1800, 0.35, 1500,
                              10, 400, 0.5, 300, 8,  300, 0.9, 300, 5,  0.03, 0 } },
    { "Laser Zap",
      { 1, 0, 0, 1, 7, 1, 0.5, 0, 0, 300, 0.85, 9000, 1, 150, 0, 80, 2, 200, 0, 80, 20, 0, 0 } },
    { "Majestic Brass", { 0,  0,   0,   0,   0.1, 1,   0.9, 0,   30, 900,  0.2, 3500,
                          80, 600, 0.5, 400, 60,  500, 0.9, 400, 5,  0.03, 0 } },
    { "Muted Pick Bass", { -1, 0,   0, 1,   -12, 1,   0.4, 0.05, 0, 300, 0.3, 3000,
                           1,  180, 0, 100, 2,   200, 0.3, 80,   5, 0,   0 } },
    { "Plucked Plastic",
      { 0, 0, 1, 2, 12, 1, 0.5, 0, 0, 600, 0.6, 4500, 1, 200, 0, 150, 2, 250, 0, 200, 5, 0, 0 } },
    { "Resonant Seq Pluck", { 0, 0,   0,    0,   -12, 1,   0.5, 0,   0, 350, 0.8, 5500,
                              1, 220, 0.05, 150, 2,   250, 0.2, 150, 5, 0,   0 } },
    { "Retro Synth Tom",
      { -1, 0, 2, 2, 0, 1, 0, 0.1, 0, 800, 0.6, 3000, 1, 200, 0, 200, 2, 300, 0, 300, 5, 0, 0 } },
    { "Rhythmic Pulsar", { 0, 0,   1,   0,   -12, 1,   0.6, 0,   0, 700, 0.7, 3000,
                           5, 300, 0.3, 200, 5,   300, 0.8, 200, 8, 0.7, 1 } },
    { "Smooth Ladder Lead", { 0,  0,   0,   0,   -12, 1,   0.5, 0,   90,  2200, 0.3, 1500,
                              10, 500, 0.6, 400, 10,  300, 0.9, 400, 5.5, 0.05, 0 } },
    { "Sub Rumble",
      { -2, 0, 2, 2, -12, 1, 0.5, 0, 0, 150, 0.1, 100, 5, 500, 1, 300, 10, 500, 1, 300, 5, 0, 0 } },
    { "Syncopated Noise Perc",
      { 0, 0, 1, 1, 0, 0.2, 0, 1, 0, 2000, 0.5, 6000, 1, 80, 0, 60, 2, 90, 0, 60, 5, 0, 0 } },
    { "Underground Tech", { -1, 0,   1,    0,   -12, 1,   0.3, 0,   0, 200, 0.75, 3500,
                            1,  180, 0.05, 120, 2,   200, 0.5, 120, 5, 0,   0 } },
    { "Vowely Bass", { -1, 0,   0,   1,   -12, 1,   0.6, 0,   0, 450,  0.85, 1200,
                       50, 500, 0.4, 300, 5,   400, 0.9, 300, 3, 0.35, 1 } },
    { "Worn Tape Lead", { 0,  -15, 2,   0,   0.15, 1,   0.4, 0.02, 60,  1500, 0.25, 800,
                          30, 800, 0.5, 600, 40,   600, 0.8, 700,  4.5, 0.12, 0 } },
} };

//   vol tune glide vel | pmFEnvA pmOscBA pmOscBFilter pmOscBPW | oct1 wave1 pw1 mix1 |
//   sync lfoMode keyTrack | oct2 wave2 fine2 pw2 mix2 | noise | cutoff res envmod track |
//   fA fD fS fR | aA aD aS aR | lfoWave lfoRate lfoAmt lfoTarget
const std::array<TablePreset<37>, 21> polyPresets{ {
    { "Bright Stab Brass",
      { 0.9, 0, 0,   0.7, 0,    0,   0, 0,   0,   0,   0.5, 1,   0,   0,   1, 0, 0, 7, 0.5,
        1,   0, 800, 0.2, 5000, 0.5, 5, 250, 0.3, 200, 5,   300, 0.8, 200, 0, 5, 0, 0 } },
    { "Cinematic Drone", { 0.9,  0,   0,    0.2,  0,    0,   0.1,  0,   -1,   0,   0.5, 1,   0,
                           0,    1,   -2,   0,    -8,   0.5, 0.8,  0.1, 500,  0.6, 600, 0.2, 3000,
                           4000, 0.5, 4000, 3000, 3000, 1,   5000, 3,   0.08, 0.3, 1 } },
    { "Dark Synthwave Pad", { 0.9,  0,   0,    0.4, 0,    0,   0,    0, 0,   0,   0.5,  1,   0,
                              0,    1,   0,    0,   -10,  0.5, 0.9,  0, 700, 0.3, 1200, 0.4, 800,
                              2000, 0.5, 1500, 700, 1500, 0.9, 1800, 0, 0.3, 0.2, 1 } },
    { "Eighties Pop Chords",
      { 0.8, 0, 0,    0.6,  0,    0,   0, 0,   0,   1,   0.35, 1,   0,   0,   1, 0, 0, 6, 0.5,
        0.7, 0, 1800, 0.25, 2500, 0.5, 5, 600, 0.4, 400, 5,    800, 0.7, 500, 0, 5, 0, 0 } },
    { "Electric Piano FM",
      { 0.9, 0, 0,    0.9, 0, 18, 0, 0,    0, 3,   0.5, 1,    0, 0,   1, 2, 3,    2, 0.5,
        0,   0, 6000, 0,   0, 1,  2, 1500, 0, 800, 2,   1500, 0, 800, 0, 5, 0.02, 0 } },
    { "FM Bell Pluck",
      { 0.9, 0, 0,    0.8, 0, 20, 0, 0,    0, 3,    0.5, 1,    0, 0,    1, 2, 3, 0, 0.5,
        0,   0, 9000, 0,   0, 1,  2, 1200, 0, 1000, 2,   1200, 0, 1000, 3, 5, 0, 0 } },
    { "Fat Analog Bass",
      { 1,   0, 0,   0.6, 0,    0,   0, 0,   -1,  0,   0.5, 1,   0,   0,   1, -1, 1, -7, 0.5,
        0.8, 0, 350, 0.4, 3000, 0.3, 2, 350, 0.2, 200, 2,   400, 0.8, 150, 0, 5,  0, 0 } },
    { "Filter Sweeper",
      { 0.8, 0, 0,   0.5,  0, 0,   0, 0,   0,   0,   0.5, 1,   0, 0,   1, 0,    0, 8, 0.5,
        1,   0, 300, 0.75, 0, 0.3, 5, 500, 0.2, 500, 50,  800, 1, 800, 0, 0.15, 1, 1 } },
    { "Glassy Keys",
      { 0.9, 0, 0,    0.8, 0,    7,   0, 0,   0,   3,   0.5, 1,    0,   0,   1, 1, 2,    0, 0.5,
        0.3, 0, 7000, 0.1, 1500, 0.8, 2, 900, 0.2, 600, 2,   1100, 0.3, 700, 3, 5, 0.01, 0 } },
    { "Glimmering Chimes",
      { 0.8, 0, 0,     0.7, 0, 24, 0, 0,    1, 3,    0.5, 1,    0, 0,    1, 2, 3,    3, 0.5,
        0,   0, 10000, 0,   0, 1,  1, 2000, 0, 1500, 2,   2500, 0, 2000, 3, 6, 0.01, 0 } },
    { "Lo-Fi Flutter Keys",
      { 0.8, -8,   0,    0.7,  0,   0,   0, 0,   0,   2,   0.5, 1,    0,   0,   1, 0, 3,    4, 0.5,
        0.5, 0.08, 2500, 0.15, 800, 0.6, 2, 900, 0.3, 500, 3,   1200, 0.5, 500, 3, 7, 0.06, 0 } },
    { "Lush PWM Pad", { 1,    0,   0,    0.5, 0,    0,   0,    0,    0,    1,   0.2, 1,   0,
                        0,    1,   0,    1,   -12,  0.8, 0.8,  0.05, 1000, 0,   800, 0.5, 600,
                        1500, 0.6, 2000, 500, 1500, 1,   2000, 0,    0.4,  0.6, 2 } },
    { "Neon Rain Pad", { 0.9,  0,   40,   0.6, 0,    0,   0,    0, 0,    0,    0.5,  1,   0,
                         0,    1,   0,    0,   9,    0.5, 0.9,  0, 1200, 0.3,  1800, 0.4, 400,
                         1200, 0.5, 1500, 300, 1000, 0.9, 2500, 3, 5.5,  0.05, 0 } },
    { "Phasey Strings", { 0.9,  0,   0,    0.5, 0,    0,   0,    0, 0,    1,   0.3, 0.9, 0,
                          0,    1,   0,    1,   -15,  0.7, 0.9,  0, 3000, 0.1, 500, 0.5, 500,
                          1000, 0.8, 1200, 400, 1000, 1,   1500, 3, 0.8,  0.5, 2 } },
    { "Pumping Trance Saw",
      { 0.8, 0,    0,    0.8,  0,    0,   0, 0,   0,   0,   0.5, 1,   0,   0,   1, 0, 0, 18, 0.5,
        1,   0.03, 2500, 0.35, 2000, 0.5, 2, 400, 0.5, 300, 2,   300, 0.6, 250, 0, 5, 0, 0 } },
    { "Soaring Film Brass",
      { 1, 0, 10,  0.7, 2,    0,   0,   0,   0,   0,   0.5, 1,   0,   0,    1, 0, 0,    12, 0.5,
        1, 0, 900, 0.2, 3500, 0.5, 150, 800, 0.5, 800, 120, 800, 0.9, 1200, 3, 5, 0.06, 0 } },
    { "Starlit Shimmer", { 0.8,  0,   0,    0.5, 0,    12,  0,    0,    1,    3,    0.5,  0.8, 0,
                           0,    1,   2,    2,   5,    0.5, 0.4,  0.03, 8000, 0.2,  1000, 0.8, 300,
                           2000, 0.4, 2500, 200, 2000, 0.6, 3000, 3,    4,    0.02, 0 } },
    { "Sync Sweep Lead",
      { 0.8, 0, 20,   0.7, 18, 0, 0,  0,   1, 0,   0.5, 1,   1,   0,   1, 0, 0, 0, 0.5,
        0,   0, 4000, 0.2, 0,  1, 10, 600, 0, 100, 5,   500, 0.8, 150, 0, 5, 0, 0 } },
    { "Synth Choir Ahhs", { 0.8,  0,   0,    0.4, 0,   0,   0,    0,    0,    1,    0.4, 0.8, 0,
                            0,    1,   0,    1,   -9,  0.6, 0.8,  0.02, 1100, 0.6,  300, 0.6, 400,
                            1000, 0.8, 1200, 350, 800, 1,   1500, 3,    5,    0.04, 0 } },
    { "Tape Warble Keys",
      { 0.8, -5, 0,    0.7, 0,    0,   0, 0,    0,   2,   0.5, 1,    0,   0,   1, 1,   3,   -6, 0.5,
        0.3, 0,  3500, 0.1, 1000, 0.6, 2, 1000, 0.3, 600, 3,   1500, 0.6, 700, 3, 1.2, 0.1, 0 } },
    { "Velvet Swell Brass",
      { 1, 0, 0,   0.9, 0,    0,   0,   0,    0,   0,    0.5, 1,    0,   0,    1, 0, 0,    10, 0.5,
        1, 0, 600, 0.3, 3000, 0.5, 900, 1500, 0.6, 1200, 700, 1200, 0.9, 1500, 3, 5, 0.05, 0 } },
} };

//   vol pitch oct wave1 wave2 mix1 mix2 interval2 fine2 latch filter cutoff res envmod
//   fA fD fS fR aA aD aS aR lfoRate lfoAmt lfoDelay lfoAttack
const std::array<TablePreset<26>, 20> slidePresets{ {
    { "Alien Transmission", { 0.8,  72, 1,   2,   1,   0.7, 0.5, 7,   30,  0,  2,   1500, 0.8,
                              2000, 10, 300, 0.3, 300, 20,  300, 0.8, 500, 14, 1.2, 0,    0 } },
    { "Bowed Cello", { 0.9, 48,  0,   1,   1,   0.8, 0.6, 0,   8,   0,   0,    1800, 0.2,
                       900, 200, 600, 0.6, 500, 180, 500, 0.9, 600, 5.5, 0.25, 500,  700 } },
    { "Deep Space Sub", { 1, 36, -1,  0, 0,   1,   0.4, -12, 0,    0, 0,   400, 0.1,
                          0, 5,  500, 1, 500, 200, 500, 1,   1500, 1, 0.3, 800, 1500 } },
    { "Endless Sustain Lead",
      { 0.9,  64,  1,    1,   2,    0.8, 0.4,  12, 5,    0, 0,   3000, 0.4,
        1500, 300, 1500, 0.6, 1500, 600, 1000, 1,  2000, 5, 0.3, 1200, 1500 } },
    { "French Horn Swell", { 0.9,  55,  0,   1,   0,   0.7, 0.3, 12,  0,   0, 0,    600, 0.2,
                             1800, 250, 700, 0.4, 500, 200, 600, 0.9, 600, 5, 0.15, 500, 600 } },
    { "Fretless Bass", { 1,   36, -1,  1,   0,   0.5, 0.9, 0,   0,   0, 0,   150, 0.3,
                         800, 60, 400, 0.2, 500, 20,  400, 0.8, 600, 5, 0.2, 400, 300 } },
    { "Fuzz Guitar Feedback",
      { 0.7,  64,  0,    2,   1,   0.8, 0.7, 12, 10,  0, 0,   3500, 0.6,
        2000, 800, 1200, 0.7, 800, 100, 800, 1,  900, 6, 0.4, 1000, 1000 } },
    { "Ghostly Saw", { 0.7, 67,  1,    1,   0,    0.4, 0.6,  12,  -7,   0,   2,   1200, 0.7,
                       300, 500, 1000, 0.6, 1200, 600, 1000, 0.9, 2000, 4.5, 0.5, 300,  800 } },
    { "Glass Armonica", { 0.8, 72, 1,   0, 0,   1,   0.4, 19,  3,    0, 0,   6000, 0.1,
                          0,   5,  500, 1, 500, 400, 800, 0.8, 1800, 5, 0.1, 300,  600 } },
    { "Gliding Brass", { 0.9,  60, 0,   1,   1,   0.8, 0.6, 0,   12,  0,   0,   900, 0.3,
                         3000, 80, 500, 0.5, 400, 60,  500, 0.9, 500, 5.5, 0.2, 400, 500 } },
    { "Human Whistler", { 0.8, 76, 1,   0, 0,   1,  0,   0,   0,   0,   2,    2500, 0.5,
                          0,   5,  500, 1, 300, 60, 300, 0.9, 250, 5.5, 0.35, 250,  300 } },
    { "Laser Glide", { 0.8,  70, 1,   2,   1,   0.7, 0.5, 7,   0,   0,  0,   5000, 0.75,
                       4000, 1,  200, 0.2, 200, 2,   300, 0.8, 300, 18, 0.8, 0,    0 } },
    { "Pedal Steel Guitar", { 0.8,  60, 0,   1,   0,   0.8, 0.3,  12,  4,   0, 0,    2200, 0.2,
                              1200, 5,  800, 0.3, 800, 10,  1200, 0.6, 900, 5, 0.15, 600,  400 } },
    { "Retro Horror", { 0.8, 62,  1,   0, 0,    1,   0.3, 12, 20,   0, 0, 6000, 0.1,
                        0,   400, 500, 1, 1200, 500, 500, 1,  1500, 7, 1, 0,    200 } },
    { "Sci-Fi UFO", { 0.8,  74, 1,   0,   2,    0.8, 0.3, -5, 0,    0, 2,   2000, 0.8,
                      1000, 50, 800, 0.5, 1000, 100, 500, 1,  1200, 9, 1.8, 0,    0 } },
    { "Singing Saw", { 0.8, 70, 1,   0, 0,   1,   0.2, 12,  0,    0, 0,   5000, 0.1,
                       0,   5,  500, 1, 500, 350, 600, 0.9, 1500, 5, 0.7, 300,  800 } },
    { "Spooky Whistle", { 0.7, 79, 1,   0, 0,   1,   0,   0,   0,    0, 2,   3000, 0.6,
                          0,   5,  500, 1, 500, 500, 800, 0.8, 1800, 5, 0.9, 200,  600 } },
    { "Vibrato Flute", { 0.8, 72, 0,   0,   0,   1,  0.15, 12,  0,   0, 0,   4500, 0.1,
                         300, 40, 300, 0.8, 200, 60, 300,  0.9, 200, 5, 0.3, 500,  500 } },
    { "Vintage Space Sine", { 1, 60,  1,   0, 0,   1,   0,   0, 0,   0, 0,   8000, 0.1,
                              0, 300, 500, 1, 800, 300, 500, 1, 800, 6, 0.6, 400,  500 } },
    { "Wooden Ocarina", { 0.8, 67, 1,   0,   0,   1,  0.1, 12,   0,   0, 2,   1800, 0.3,
                          200, 10, 200, 0.8, 150, 30, 250, 0.85, 150, 5, 0.2, 600,  500 } },
} };

//   vol model drive bass treble tremRate tremDepth
// A preset without tremolo keeps the slowest rate the control allows (0.1 Hz).
const std::array<TablePreset<7>, 10> stagePresets{ {
    { "Classic Tine Piano", { 1, 0, 0.1, 0.2, -0.1, 3.5, 0.4 } },
    { "Eighties FM Ballad", { 1, 3, 0, 0.4, 0.5, 2.5, 0.2 } },
    { "Gritty Tonewheel", { 0.9, 4, 0.5, 0.2, 0.2, 6, 0.3 } },
    { "Ice Rink FM", { 1, 3, 0, -0.4, 0.8, 4, 0.5 } },
    { "Jazz Club Reed Piano", { 1, 1, 0.4, 0.6, -0.2, 4, 0.2 } },
    { "Overdriven Reed", { 0.8, 1, 0.8, 0.2, 0.4, 0.1, 0 } },
    { "Reggae Bubble Organ", { 1, 4, 0.1, 0.2, 0.6, 0.1, 0 } },
    { "Saloon Tack", { 0.8, 2, 0.1, -0.3, 0.8, 0.1, 0 } },
    { "Sixties Transistor", { 0.9, 5, 0.3, -0.2, 0.5, 8, 0.6 } },
    { "Tremolo Wash Tines", { 1, 0, 0.1, 0.4, -0.2, 1.5, 0.9 } },
} };

// Builds one element per table row, in table order. Both parameters share numAttributes, so
// passing the attribute list of one instrument with the table of another of a different width does
// not compile. That check covers the width only: two lists of equal length could still be mixed
// up, and the order within a row is not checked at all.
template <size_t numAttributes, size_t numPresets>
std::vector<FactoryPresets::Preset>
makePresets (const std::array<Attribute, numAttributes>& attributes,
             const std::array<TablePreset<numAttributes>, numPresets>& table)
{
    std::vector<FactoryPresets::Preset> presets;
    // The final size is known, so the elements are never moved to a larger buffer while the vector
    // fills.
    presets.reserve (numPresets);

    for (const auto& preset : table)
    {
        // A fresh element for each row, so no attribute can carry over from the row before.
        juce::XmlElement element (FactoryPresets::presetTag);

        // The same index reads the name, the integer flag and the value. For "Acid Squelch" i = 0
        // writes globalOctave as "-1" and i = 9 sets synthCutoff from 80. Zeros are written like
        // any other value, so every element holds the complete set of attributes.
        for (size_t i = 0; i < numAttributes; ++i)
        {
            const auto value = preset.values[i];
            // The framework's default number text (six significant digits, no
            // trailing zeros), as the panels write their own presets.
            element.setAttribute (attributes[i].name, attributes[i].integer
                                                          ? juce::String (juce::roundToInt (value))
                                                          : juce::String (value));
        }

        // The element is moved into the new entry, which avoids a deep copy of its attributes; it
        // must not be used after this line. The name is turned from a char pointer into a
        // juce::String here, so the result does not depend on the table.
        presets.push_back ({ preset.name, std::move (element) });
    }

    return presets;
}
} // namespace

// Adds two path levels to appData: the shared presets folder, then the category. It creates no
// folder and does not check the category against the known ones, so a misspelt name still yields a
// path.
juce::File FactoryPresets::categoryFolder (const juce::File& appData, const char* category)
{
    return appData.getChildFile (presetsFolderName).getChildFile (category);
}

// Appends ".xml" itself, so the name must come without an extension; "Laser Zap" in the "MonoBass"
// category gives Presets/MonoBass/Laser Zap.xml under appData. The name is used as a relative
// path, so a separator in it would add a folder level. The file need not exist.
juce::File FactoryPresets::presetFile (const juce::File& appData, const char* category,
                                       const juce::String& name)
{
    return categoryFolder (appData, category).getChildFile (name + ".xml");
}

// Compares the category's text, with case, against the four folder names and builds the list anew
// on each call, so the caller owns the result and may change it freely. An instrument that gains
// factory presets needs an attribute list, a table and a branch here, plus an entry in
// installedCategories.
std::vector<FactoryPresets::Preset> FactoryPresets::presetsOf (const juce::String& category)
{
    if (category == monoSynthCategory)
        return makePresets (monoAttributes, monoPresets);
    if (category == polySynthCategory)
        return makePresets (polyAttributes, polyPresets);
    if (category == slideCategory)
        return makePresets (slideAttributes, slidePresets);
    if (category == stageKeyboardCategory)
        return makePresets (stageAttributes, stagePresets);

    // Reached by rhythmMachineCategory, which has no table, and by any unknown or misspelt name.
    // Both give an empty list rather than an error, so a caller cannot tell them apart from the
    // result.
    return {};
}
