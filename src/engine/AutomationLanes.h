#pragma once

#include "reels/AutomationFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** Fader groups and the automation lanes of the 24 track faders and the two
    aux returns: group flags and names, touch flags, modes, the curves and the
    callback's work on them (groups following a moved fader, lanes read or
    written by their mode).

    Thread contract: flags, modes and pending fader values are atomics any
    thread may use. The curves are guarded by the automation lock, which the
    message thread holds for every change and the callback only try-locks (a
    busy lock skips the block's automation). Lock order: the save lock, then
    the slot rack's lock, then this one. */
class AutomationLanes
{
public:
    static constexpr int numLanes = 26;
    static constexpr int numGroups = 12;                // numbered 1-12; 0 is "no group"
    static constexpr int automationLaneLength = 360000; // 100 points a second, one hour
    static constexpr int firstAuxLane = 24;             // lanes 24, 25: AUX1_RETURN, AUX2_RETURN

    /** Automation modes; stored in reels, never renumber. */
    enum AutomationMode
    {
        automationOff = 0,
        automationRead = 1,
        automationTouch = 2,
        automationLatch = 3,
        automationWrite = 4
    };

    /** Caches the lanes' fader parameters. Message thread. */
    explicit AutomationLanes (juce::AudioProcessorValueTreeState& parameters);

    //==============================================================================
    // Groups
    int createGroup (const juce::String& name);              // Message thread.
    void setGroupName (int group, const juce::String& name); // Message thread.
    juce::String getGroupName (int group) const;             // Any thread.
    bool isGroupEnabled (int group) const noexcept;          // Any thread.
    void resetGroups();                                      // Message thread.

    /** Group flags, index 0 unused: written by the group and strip menus, read by
        the next block. Any thread. */
    std::array<std::atomic<bool>, numGroups + 1> groupEnabled, groupLinkMuteSolo, groupLinkPan,
        groupLinkEqTrim;

    /** Fader touch flags and group numbers of the lanes, written by the
        console. Any thread. */
    std::array<std::atomic<bool>, numLanes> laneTouched;
    std::array<std::atomic<int>, numLanes> laneGroup;

    /** A value the editor's timer gives the lane's parameter; -1 none. Any thread. */
    std::array<std::atomic<float>, numLanes> pendingFaderValue;

    //==============================================================================
    // Lanes
    void setAutomationMode (int lane, int mode) noexcept; // Any thread.
    int getAutomationMode (int lane) const noexcept;      // Any thread.

    /** Message thread; take the automation lock. */
    void resetFaderAutomation (int lane);
    /** Every curve to 0, every mode off, every touch and latch cleared. */
    void resetAutomation();
    void resetAutomationToFaders (int trackCount);

    /** 0 until the first preparation, then automationLaneLength. Any thread. */
    int getAutomationLaneLength() const noexcept { return automationCurves.getNumSamples(); }
    /** The lane's points, nullptr outside 0-25 or before the first preparation.
        Under the automation lock (or with the slot lock held and processing suspended). */
    float* getAutomationCurve (int lane) noexcept;
    /** Set while latch or write mode writes. Audio thread; read by tests. */
    bool isLaneLatched (int lane) const noexcept;

    /** The "AUTOMATION" element of the reel. Any thread; takes no lock. */
    std::unique_ptr<juce::XmlElement> writeAutomation (int trackCount) const;
    /** The reel's automation.xml text, as writeAutomation's element gives it,
        streamed without building the element (for the reel writer). Any thread;
        takes no lock. */
    void writeAutomationText (juce::OutputStream& out, int trackCount) const;

    /** Lanes whose curve a read found damaged (AutomationFile::LaneFault). */
    using LaneFaults = std::vector<AutomationFile::LaneFault>;

    /** Clears every lane, then reads the element's modes and curves; a damaged
        curve leaves only its own lane at 0 and is returned. Message thread; takes
        the automation lock. */
    LaneFaults readAutomation (const juce::XmlElement& element);
    /** readAutomation from an automation.xml file, streamed when it is in the
        writer's layout. When the file cannot be read or parsed every lane is
        left cleared and the result says why. Message thread; takes the
        automation lock. */
    juce::Result readAutomationFile (const juce::File& file, LaneFaults& faults);

    /** Exchanges two lanes' modes, groups and curves. Message thread, with
        processing suspended. */
    void swapLanes (int a, int b) noexcept;

    /** Lanes writing automation switch to latch. Message or audio thread. */
    void latchWriteLanes (int trackCount) noexcept;

    /** The first preparation sizes the curves; every preparation retakes the
        fader snapshot at the next block. Message thread, while no block runs. */
    void prepare();

    /** Holds the automation lock. Message thread (tests hold it to see the
        callback skip). */
    [[nodiscard]] juce::ScopedLock holdLock() const noexcept
    {
        return juce::ScopedLock (automationLock);
    }

    //==============================================================================
    /** Where the tape is in this block, for the lanes. */
    struct BlockPosition
    {
        int trackCount = 0;
        bool rolling = false;
        double sampleRate = 0.0; // the engine's prepared rate
        double speed = 0.0;      // the reel mechanics' speed
        double counterSeconds = 0.0;
    };

    /** Makes the faders of an enabled group follow the one being moved and reads
        or writes every active lane by its mode; values for the faders are left in
        pendingFaderValue. Skipped for the block when the automation lock is busy.
        Audio thread, once per block with the slot lock held. */
    void runFaderGroupsAndAutomation (int numSamples, const BlockPosition& position) noexcept;

    /** A lane in read, touch or latch mode, played back without writing: the
        fader's plain value for `numSamples` samples from `startSeconds` on the
        counter, `secondsPerSample` apart, into `values`. Returns false (and
        writes nothing) for a lane in another mode or without its parameter.
        An offline render's thread, with processing suspended: the callback
        does not touch the curves meanwhile. */
    bool readLaneValues (int lane, double startSeconds, double secondsPerSample, int numSamples,
                         float* values) const noexcept;

    /** Writes `value` at the block's automation points of one lane: the current
        point and the next `numPoints` - 1 (the previous ones while the tape runs
        backwards). Audio thread, under the automation lock. */
    void writeAutomationPoints (int lane, float value, int point, int numPoints,
                                bool backwards) noexcept;

private:
    float laneParameterValue (int lane) const;
    void fillLaneFromFader (int lane) noexcept;
    void followFaderGroups (int trackCount) noexcept;
    bool isFollowingGroupTouched (int lane, bool activeLanesOnly, int trackCount) const noexcept;

    juce::AudioProcessorValueTreeState& parameters;

    juce::AudioBuffer<float> automationCurves; // one channel per lane
    std::array<std::atomic<int>, numLanes> automationModes{};
    std::array<bool, numLanes> laneLatched{}; // audio thread's
    std::array<juce::String, numGroups + 1> groupNames;
    juce::CriticalSection groupNameLock; // the rack writer copies names off the message thread
    juce::CriticalSection automationLock;

    // Looked up once: the callback reads the faders without searching by ID.
    std::array<juce::RangedAudioParameter*, numLanes> laneParameters{};
    std::array<float, numLanes> faderSnapshot{}; // audio thread's
    bool faderSnapshotTaken = false;             // cleared by every preparation

    JUCE_DECLARE_NON_COPYABLE (AutomationLanes)
};
