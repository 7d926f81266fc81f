/*
 * Defines the processor's parameters and gives typed access to the settings kept beside them in
 * the state tree. createParameterLayout adds the global controls, then one strip per track, then a
 * last few globals, through small helpers that build the ranges and parameter objects. Other code
 * finds parameters by the same ID strings, as swapTracks and performRemoteCommand do. The
 * accessors read and write named properties of parameters.state, and a getter returns a default
 * when its property is missing. The callback does not read that tree, so they belong to the
 * message thread.
 */
#include "BrevoxaAudioProcessor.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Range = juce::NormalisableRange<float>;

// Every ID carries version hint 0; reels store parameters by ID, so IDs and the
// order below are part of the file format.
juce::ParameterID idOf (const juce::String& id)
{
    return { id, 0 };
}

/** A continuous linear range: no step, no skew. (The framework's min/max
    constructor would snap to 0.01, which these controls must not do.) */
Range linear (float start, float end)
{
    return { start, end };
}

// A skew below 1 gives the low end more of the travel: the position is the value's share of the
// range raised to the skew. With 0 to 2 and skew 0.4, a value of 1.0 sits at 0.5 to the power 0.4,
// about 0.76. A step of 0 means no snapping.
Range skewed (float start, float end, float step, float skew)
{
    return { start, end, step, skew, false };
}

void addFloat (Layout& layout, const juce::String& id, const juce::String& name, Range range,
               float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (id), name, range, defaultValue));
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name,
              bool defaultValue = false)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultValue));
}

// The default is an index into the texts. The state keeps a choice as its index, so inserting or
// reordering texts would change what an existing reel selects.
void addChoice (Layout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& texts, int defaultIndex)
{
    layout.add (
        std::make_unique<juce::AudioParameterChoice> (idOf (id), name, texts, defaultIndex));
}

/** Varispeed is shown and typed as a percentage of normal speed. */
void addVarispeed (Layout& layout)
{
    // The same limits serve the range and the text parser. performRemoteCommand repeats them for
    // its speed toggle, so a change here has to be made there as well.
    constexpr float minSpeed = 0.05f, maxSpeed = 2.0f;

    // A speed of 0.5 is shown as "50.0%"; typing "75" or "75%" gives 0.75, and "300" is held at
    // 2.0.
    auto attributes =
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float value, int)
                                          { return juce::String (value * 100.0f, 1) + "%"; })
            .withValueFromStringFunction (
                [] (const juce::String& text)
                {
                    // A text without a number reads as 0 and lands on the range start;
                    // "nan" or an overflow must not reach the parameter as a non-number.
                    const auto value = text.removeCharacters ("%").getFloatValue() / 100.0f;
                    // jlimit would let a NaN through, since every comparison with it is false;
                    // infinity it clamps to 2.0.
                    if (std::isnan (value))
                        return minSpeed;
                    return juce::jlimit (minSpeed, maxSpeed, value);
                });

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        idOf ("VARISPEED"), "Varispeed", skewed (minSpeed, maxSpeed, 0.001f, 0.6f), 1.0f,
        attributes));
}

// Track numbers start at 1 and end up in each ID, as in VOL_1. A new family added here must also
// go into stripFamilies, or swapTracks would leave its values behind on the old track.
void addTrackStrip (Layout& layout, int trackNumber)
{
    const juce::String n (trackNumber);
    const auto track = "Track " + n;

    addFloat (layout, "TRIM_" + n, track + " Trim", linear (0.0f, 2.0f), 1.0f);
    addBool (layout, "EQ_PRE_" + n, "EQ Pre-Tape " + n);
    // Skew 0.43 puts the default near the middle of the travel: 1.0 is a fifth of the way from
    // 0.25 to 4, and 0.2 to the power 0.43 is about 0.5.
    addFloat (layout, "EQ_HIGH_" + n, track + " High", skewed (0.25f, 4.0f, 0.01f, 0.43f), 1.0f);
    addFloat (layout, "EQ_MID_FREQ_" + n, track + " Mid Freq",
              skewed (250.0f, 5000.0f, 1.0f, 0.38f), 1000.0f);
    addFloat (layout, "EQ_MID_GAIN_" + n, track + " Mid Gain", skewed (0.25f, 4.0f, 0.01f, 0.43f),
              1.0f);
    addFloat (layout, "EQ_LOW_" + n, track + " Low", skewed (0.25f, 4.0f, 0.01f, 0.43f), 1.0f);
    addFloat (layout, "AUX1_" + n, track + " Aux 1", linear (0.0f, 1.0f), 0.0f);
    addFloat (layout, "AUX2_" + n, track + " Aux 2", linear (0.0f, 1.0f), 0.0f);
    addFloat (layout, "VOL_" + n, track + " Vol", skewed (0.0f, 2.0f, 0.0f, 0.4f), 1.0f);
    addBool (layout, "MUTE_" + n, track + " Mute");
    addBool (layout, "SOLO_" + n, track + " Solo");
    addFloat (layout, "PAN_" + n, track + " Pan", linear (-1.0f, 1.0f), 0.0f);
    addBool (layout, "PHASE_" + n, track + " Phase");
    // With two texts, IN is 0 and TAPE is 1 on the normalised scale, so toggleParameter can flip
    // it like a switch.
    addChoice (layout, "MON_" + n, track + " Monitor", { "IN", "TAPE" }, 0);
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout BrevoxaAudioProcessor::createParameterLayout()
{
    Layout l;

    addFloat (l, "TIME", "Head Gap (ms)", skewed (0.0f, 1000.0f, 1.0f, 0.4f), 200.0f);
    addBool (l, "DISABLE_ELASTIC", "Disable Elastic Write");
    addChoice (l, "FORMAT", "Tape Format",
               { "1 inch Master", "1/2 inch Studio", "1/4 inch Home", "Cassette" }, 2);
    addBool (l, "DISABLE_NOISE", "Disable Noise Print");
    addFloat (l, "DRIVE", "Master Drive", linear (1.0f, 10.0f), 2.0f);
    addFloat (l, "AGE", "Tape Age / Stickiness", skewed (0.0f, 1.5f, 0.01f, 0.4f), 0.0f);
    addFloat (l, "NOISE", "Hiss Level", linear (0.0f, 1.0f), 0.5f);
    addFloat (l, "WOW", "Wow", linear (0.0f, 4.0f), 0.5f);
    addFloat (l, "FLUTTER", "Flutter", linear (0.0f, 1.0f), 0.4f);
    addChoice (
        l, "TAPE_LENGTH", "Default Length",
        { "5 Minutes", "10 Minutes", "20 Minutes", "30 Minutes", "45 Minutes", "60 Minutes" }, 1);
    addVarispeed (l);
    addBool (l, "REVERSE", "Reverse Tape");
    addFloat (l, "DIGITAL_FINGER", "Digital Finger", linear (0.0f, 1.0f), 0.3f);
    // Whole samples, and negative values are allowed. applyMeasuredLatency writes its result here,
    // scaled to these limits.
    l.add (std::make_unique<juce::AudioParameterInt> (idOf ("REC_OFFSET"), "Driver Error (Samples)",
                                                      -2000, 5000, 0));
    addBool (l, "DIRECT_MON", "Mute Input Monitor");
    addBool (l, "SYNC_LOCK", "DAW Sync Lock (Zero Drift)");
    addBool (l, "LIGHT_GUI", "Low CPU Mode");
    addBool (l, "SHOW_WAVE", "Show Waveforms");
    addBool (l, "AUTO_WAVE", "Auto-Select Waveform", true);
    addBool (l, "SOUND_ON_SOUND", "Sound On Sound");
    addBool (l, "PUNCH_IN", "Punch-In (0ms Delay)");
    addBool (l, "AUTO_PUNCH", "Auto-Punch (Timecode)");
    addBool (l, "PUNCH_MUTE_MON", "Mute Monitor (Punch)");
    addFloat (l, "PUNCH_MON_VOL", "Monitor Vol (Punch)", linear (0.0f, 2.0f), 1.0f);
    addBool (l, "PRE_ROLL", "Pre-Roll");
    addBool (l, "POST_ROLL", "Post-Roll");
    addFloat (l, "ROLL_TIME", "Roll Time", linear (1.0f, 10.0f), 2.0f);
    addBool (l, "PUNCH_LOOP", "Loop Punch");
    addBool (l, "PUNCH_XFADE", "Crossfade", true);
    addFloat (l, "PUNCH_XFADE_MS", "Crossfade Time", linear (1.0f, 100.0f), 50.0f);
    addChoice (l, "CALIBRATION", "Tape Calibration",
               { "Modern (Hi-Fi)", "Studio (Warm)", "Vintage (Dark)" }, 0);
    addBool (l, "DISABLE_AUTO_DISARM", "Disable Auto-Disarm");
    addBool (l, "MOMENTARY_TRANSPORT", "Momentary Rewind/FFWD");
    addBool (l, "MIDI_CLOCK", "Send MIDI Clock Out");
    // The texts are not in numeric order: index 3 is 12 PPQN, so the rate cannot be had from the
    // index by doubling.
    addChoice (l, "MIDI_PPQN", "MIDI Clock PPQN",
               { "24 PPQN (Standard)", "48 PPQN", "96 PPQN", "12 PPQN" }, 0);
    addFloat (l, "MIDI_OFFSET", "Clock Sync Offset (ms)", linear (-250.0f, 250.0f), 0.0f);
    // Index 0 is Off, so the default of 2 means ten minutes.
    addChoice (l, "AUTO_SAVE_INTERVAL", "Auto-Save Interval",
               { "Off", "5 Minutes", "10 Minutes", "15 Minutes", "30 Minutes" }, 2);
    addBool (l, "DISABLE_SFX", "Disable Button Sounds");
    // The default 1.0 sits at 0.25 to the power 0.3, about 0.66, so remote command 112 comes close
    // to it with value 84.
    addFloat (l, "MASTER_VOL", "Master Output", skewed (0.0f, 4.0f, 0.0f, 0.3f), 1.0f);
    addFloat (l, "AUX1_RETURN", "Aux 1 Return", skewed (0.0f, 2.0f, 0.0f, 0.4f), 1.0f);
    addFloat (l, "AUX2_RETURN", "Aux 2 Return", skewed (0.0f, 2.0f, 0.0f, 0.4f), 1.0f);
    addFloat (l, "AUX1_PAN", "Aux 1 Pan", linear (-1.0f, 1.0f), 0.0f);
    addFloat (l, "AUX2_PAN", "Aux 2 Pan", linear (-1.0f, 1.0f), 0.0f);
    addBool (l, "AUX1_MUTE", "Aux 1 Mute");
    addBool (l, "AUX2_MUTE", "Aux 2 Mute");
    addChoice (l, "INT_REV_TYPE", "Reverb Type", { "Spring", "Plate", "Hall", "Dream" }, 1);
    addFloat (l, "INT_REV_DECAY", "Reverb Decay", linear (0.0f, 1.0f), 0.5f);
    addFloat (l, "INT_REV_DAMP", "Reverb Damping", linear (0.0f, 1.0f), 0.5f);
    addFloat (l, "INT_REV_MIX", "Reverb Mix", linear (0.0f, 1.0f), 1.0f);
    addFloat (l, "INT_REV_PAN", "Reverb Pan", linear (-1.0f, 1.0f), 0.0f);
    addFloat (l, "INT_ECHO_TIME", "Echo Time", linear (50.0f, 1000.0f), 300.0f);
    addFloat (l, "INT_ECHO_FB", "Echo Feedback", linear (0.0f, 1.2f), 0.4f);
    addChoice (l, "INT_ECHO_AGE", "Echo Tape Age", { "Clean", "Worn", "Old" }, 1);
    addFloat (l, "INT_ECHO_MIX", "Echo Mix", linear (0.0f, 1.0f), 1.0f);
    addFloat (l, "INT_ECHO_PAN", "Echo Pan", linear (-1.0f, 1.0f), 0.0f);
    addBool (l, "INT_ECHO_SYNC", "Echo Sync");
    addFloat (l, "INT_ECHO_DRIVE", "Echo Input Gain", linear (-24.0f, 24.0f), -6.0f);
    addChoice (l, "INT_MFX_TYPE", "MultiFX Type",
               { "Phaser", "Flanger", "Chorus", "ADT", "Distortion", "Vibrato", "Tremolo" }, 0);
    addFloat (l, "INT_MFX_P1", "MultiFX Param 1", linear (0.0f, 1.0f), 0.5f);
    addFloat (l, "INT_MFX_P2", "MultiFX Param 2", linear (0.0f, 1.0f), 0.5f);
    addBool (l, "INT_MFX_SYNC", "MultiFX Sync");
    addBool (l, "ARM_GRAB", "Arm Grabbed");
    addFloat (l, "ARM_ANGLE", "Arm Target Angle", linear (-0.6f, 0.6f), 0.0f);
    addBool (l, "DEGRADE_ON", "Auto-Wear");
    addFloat (l, "DEGRADE_RATE", "Wear Rate", linear (0.0f, 1.0f), 0.2f);

    for (int trackNumber = 1; trackNumber <= EngineParameters::numTracks; ++trackNumber)
        addTrackStrip (l, trackNumber);

    // These come after the strips, so their position in the layout depends on
    // EngineParameters::numTracks: each track puts 14 parameters before them.
    addBool (l, "SHOW_TIPS", "Show Tooltips", true);
    addFloat (l, "CLICK_VOL", "Click Volume", linear (0.0f, 1.0f), 0.5f);
    addFloat (l, "SCRUB", "Tape Shuttle", linear (0.0f, 1.0f), 0.5f);

    return l;
}

//==============================================================================
namespace
{
// Property names of the state tree; stored in every reel's settings, never rename.
const juce::Identifier showMaskingTapeId ("ShowMaskingTape");
const juce::Identifier loopStartId ("LOOP_START");
const juce::Identifier loopEndId ("LOOP_END");
const juce::Identifier loopActiveId ("LOOP_ACTIVE");
const juce::Identifier projectBpmId ("PROJECT_BPM");
const juce::Identifier projectTsNumId ("PROJECT_TS_NUM");
const juce::Identifier projectTsDenomId ("PROJECT_TS_DENOM");
const juce::Identifier projectSubdivId ("PROJECT_SUBDIV");

// Takes a number from 1, unlike the helper of the same name beside swapTracks, which takes an
// index from 0 and adds 1. Both must yield TrackName_1 for the first track, or a swap would miss
// the names.
juce::Identifier trackNameId (int trackNumber)
{
    return "TrackName_" + juce::String (trackNumber);
}

} // namespace

// The fallback depends on whether the property is present, not on its text, so an empty stored
// name is returned as it is. The default, such as "Track 3", is made up on each call and not
// stored here.
juce::String BrevoxaAudioProcessor::getTrackName (int trackNumber) const
{
    const auto id = trackNameId (trackNumber);
    return parameters.state.hasProperty (id) ? parameters.state[id].toString()
                                             : "Track " + juce::String (trackNumber);
}

bool BrevoxaAudioProcessor::hasTrackName (int trackNumber) const
{
    return parameters.state.hasProperty (trackNameId (trackNumber));
}

void BrevoxaAudioProcessor::setTrackName (int trackNumber, const juce::String& name)
{
    // The nullptr stands for no undo manager, so the change is not recorded for undo. The same
    // holds for the setters below.
    parameters.state.setProperty (trackNameId (trackNumber), name, nullptr);
}

bool BrevoxaAudioProcessor::getShowMaskingTape() const
{
    return parameters.state.getProperty (showMaskingTapeId, false);
}

void BrevoxaAudioProcessor::setShowMaskingTape (bool show)
{
    parameters.state.setProperty (showMaskingTapeId, show, nullptr);
}

double BrevoxaAudioProcessor::getStoredLoopStart() const
{
    return parameters.state.getProperty (loopStartId, 0.0);
}

void BrevoxaAudioProcessor::setStoredLoopStart (double seconds)
{
    parameters.state.setProperty (loopStartId, seconds, nullptr);
}

// With no stored bounds the region runs from 0.0 to 5.0. Neither setter compares the two ends, so
// keeping them in order is up to the caller.
double BrevoxaAudioProcessor::getStoredLoopEnd() const
{
    return parameters.state.getProperty (loopEndId, 5.0);
}

void BrevoxaAudioProcessor::setStoredLoopEnd (double seconds)
{
    parameters.state.setProperty (loopEndId, seconds, nullptr);
}

bool BrevoxaAudioProcessor::getStoredLoopActive() const
{
    return parameters.state.getProperty (loopActiveId, false);
}

void BrevoxaAudioProcessor::setStoredLoopActive (bool active)
{
    parameters.state.setProperty (loopActiveId, active, nullptr);
}

// The 120 stands in only for a missing entry; a stored 0 comes back as 0, which is why
// toggleClickFromReel checks again.
double BrevoxaAudioProcessor::getStoredBpm() const
{
    return parameters.state.getProperty (projectBpmId, 120.0);
}

void BrevoxaAudioProcessor::setStoredBpm (double bpm)
{
    parameters.state.setProperty (projectBpmId, bpm, nullptr);
}

int BrevoxaAudioProcessor::getStoredBeatsPerBar() const
{
    return parameters.state.getProperty (projectTsNumId, 4);
}

// The two halves of the time signature are stored separately and unchecked: 6/8 takes a call here
// with 6 and one to setStoredBeatUnit with 8.
void BrevoxaAudioProcessor::setStoredBeatsPerBar (int numerator)
{
    parameters.state.setProperty (projectTsNumId, numerator, nullptr);
}

int BrevoxaAudioProcessor::getStoredBeatUnit() const
{
    return parameters.state.getProperty (projectTsDenomId, 4);
}

void BrevoxaAudioProcessor::setStoredBeatUnit (int denominator)
{
    parameters.state.setProperty (projectTsDenomId, denominator, nullptr);
}

// Gives 0 when nothing is stored. toggleClickFromReel passes the result on as it is, without the
// check it makes on tempo and meter.
int BrevoxaAudioProcessor::getStoredClickSubdivision() const
{
    return parameters.state.getProperty (projectSubdivId, 0);
}

void BrevoxaAudioProcessor::setStoredClickSubdivision (int subdivision)
{
    parameters.state.setProperty (projectSubdivId, subdivision, nullptr);
}
