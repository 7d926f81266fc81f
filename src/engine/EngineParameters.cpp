/*
 * Resolves each parameter ID to a pointer to its live atomic value, once, at construction. The
 * constructor passes single IDs to find and numbered families to findPerTrack, which calls find
 * for each track. Later reads go straight through the stored pointers, so they follow the tree's
 * changes without another lookup. An ID that is not found still gives a usable pointer, so the
 * members filled here are never null.
 */
#include "EngineParameters.h"

namespace
{
using Value = EngineParameters::Value;

// A missing ID reads as 0 through the returned pointer. EngineValues::valueOr therefore sees a
// value there and does not use its fallback.
Value find (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* value = tree.getRawParameterValue (id))
        return value;

    // Every ID here is created by the layout; a miss means the two lists drifted
    // apart. Reading a constant 0 beats dereferencing null on the audio thread.
    jassertfalse;
    // Static, so the pointer stays valid after this call; every missing ID shares this one atomic.
    static std::atomic<float> missing{ 0.0f };
    return &missing;
}

// The prefix must carry its trailing underscore, because only the track number is appended.
EngineParameters::PerTrack findPerTrack (juce::AudioProcessorValueTreeState& tree,
                                         const juce::String& prefix)
{
    EngineParameters::PerTrack values{};
    // IDs count from 1 and slots from 0: with "VOL_", t = 0 stores VOL_1 in slot 0 and t = 23
    // stores VOL_24 in slot 23.
    for (int t = 0; t < EngineParameters::numTracks; ++t)
        values[(size_t) t] = find (tree, prefix + juce::String (t + 1));
    return values;
}

} // namespace

// A pointer member added to the class needs its own entry in this list: the members have no
// default initialiser, so one left out would hold an indeterminate address rather than null. The
// IDs are plain strings, so a misspelt one compiles and shows up only through the assertion in
// find. The entries depend on the tree alone, not on each other, and keep the order of
// declaration, which is the order C++ initialises them in.
EngineParameters::EngineParameters (juce::AudioProcessorValueTreeState& tree)
    : time (find (tree, "TIME")), disableElastic (find (tree, "DISABLE_ELASTIC")),
      format (find (tree, "FORMAT")), disableNoise (find (tree, "DISABLE_NOISE")),
      drive (find (tree, "DRIVE")), age (find (tree, "AGE")), noise (find (tree, "NOISE")),
      wow (find (tree, "WOW")), flutter (find (tree, "FLUTTER")),
      tapeLength (find (tree, "TAPE_LENGTH")), varispeed (find (tree, "VARISPEED")),
      reverse (find (tree, "REVERSE")), digitalFinger (find (tree, "DIGITAL_FINGER")),
      recOffset (find (tree, "REC_OFFSET")), directMon (find (tree, "DIRECT_MON")),
      syncLock (find (tree, "SYNC_LOCK")), lightGui (find (tree, "LIGHT_GUI")),
      showWave (find (tree, "SHOW_WAVE")), autoWave (find (tree, "AUTO_WAVE")),
      soundOnSound (find (tree, "SOUND_ON_SOUND")), punchIn (find (tree, "PUNCH_IN")),
      autoPunch (find (tree, "AUTO_PUNCH")), punchMuteMon (find (tree, "PUNCH_MUTE_MON")),
      punchMonVol (find (tree, "PUNCH_MON_VOL")), preRoll (find (tree, "PRE_ROLL")),
      postRoll (find (tree, "POST_ROLL")), rollTime (find (tree, "ROLL_TIME")),
      punchLoop (find (tree, "PUNCH_LOOP")), punchXfade (find (tree, "PUNCH_XFADE")),
      punchXfadeMs (find (tree, "PUNCH_XFADE_MS")), calibration (find (tree, "CALIBRATION")),
      disableAutoDisarm (find (tree, "DISABLE_AUTO_DISARM")),
      momentaryTransport (find (tree, "MOMENTARY_TRANSPORT")),
      midiClock (find (tree, "MIDI_CLOCK")), midiPpqn (find (tree, "MIDI_PPQN")),
      midiOffset (find (tree, "MIDI_OFFSET")), autoSaveInterval (find (tree, "AUTO_SAVE_INTERVAL")),
      disableSfx (find (tree, "DISABLE_SFX")), masterVol (find (tree, "MASTER_VOL")),
      aux1Return (find (tree, "AUX1_RETURN")), aux2Return (find (tree, "AUX2_RETURN")),
      aux1Pan (find (tree, "AUX1_PAN")), aux2Pan (find (tree, "AUX2_PAN")),
      aux1Mute (find (tree, "AUX1_MUTE")), aux2Mute (find (tree, "AUX2_MUTE")),
      intRevType (find (tree, "INT_REV_TYPE")), intRevDecay (find (tree, "INT_REV_DECAY")),
      intRevDamp (find (tree, "INT_REV_DAMP")), intRevMix (find (tree, "INT_REV_MIX")),
      intRevPan (find (tree, "INT_REV_PAN")), intEchoTime (find (tree, "INT_ECHO_TIME")),
      intEchoFb (find (tree, "INT_ECHO_FB")), intEchoAge (find (tree, "INT_ECHO_AGE")),
      intEchoMix (find (tree, "INT_ECHO_MIX")), intEchoPan (find (tree, "INT_ECHO_PAN")),
      intEchoSync (find (tree, "INT_ECHO_SYNC")), intEchoDrive (find (tree, "INT_ECHO_DRIVE")),
      intMfxType (find (tree, "INT_MFX_TYPE")), intMfxP1 (find (tree, "INT_MFX_P1")),
      intMfxP2 (find (tree, "INT_MFX_P2")), intMfxSync (find (tree, "INT_MFX_SYNC")),
      armGrab (find (tree, "ARM_GRAB")), armAngle (find (tree, "ARM_ANGLE")),
      degradeOn (find (tree, "DEGRADE_ON")), degradeRate (find (tree, "DEGRADE_RATE")),
      trim (findPerTrack (tree, "TRIM_")), eqPre (findPerTrack (tree, "EQ_PRE_")),
      eqHigh (findPerTrack (tree, "EQ_HIGH_")), eqMidFreq (findPerTrack (tree, "EQ_MID_FREQ_")),
      eqMidGain (findPerTrack (tree, "EQ_MID_GAIN_")), eqLow (findPerTrack (tree, "EQ_LOW_")),
      aux1 (findPerTrack (tree, "AUX1_")), aux2 (findPerTrack (tree, "AUX2_")),
      vol (findPerTrack (tree, "VOL_")), mute (findPerTrack (tree, "MUTE_")),
      solo (findPerTrack (tree, "SOLO_")), pan (findPerTrack (tree, "PAN_")),
      phase (findPerTrack (tree, "PHASE_")), mon (findPerTrack (tree, "MON_")),
      showTips (find (tree, "SHOW_TIPS")), clickVol (find (tree, "CLICK_VOL")),
      scrub (find (tree, "SCRUB"))
{
}
