#pragma once

#include "engine/tape/WaveformPeakCache.h"
#include "look/TimerRepaints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class BrevoxaAudioProcessor;

/** The strip under the deck: a window onto the tape's 30-second defect cycle
    with eight band rows (band 0 at the bottom), the painted defects of track
    1, the waveform of the engine's waveform track, the loop or punch flags and
    the play and record heads. The cursor tool scrubs the tape and drags the
    flags; a brush paints defects into every track's map. The wheel zooms and
    scrolls; a double or right click chooses the waveform's track.

    Message thread throughout; the hand and waveform values it writes are the
    engine's atomics, and what it reads of the tape is what the engine
    publishes for the screens: the heads' place and the tracks' peaks. */
class TapeStripComponent : public juce::Component
{
public:
    static constexpr double cycleSeconds = 30.0;
    static constexpr double minSpanSeconds = 2.0;
    static constexpr int cellsPerSecond = 400;
    /** At most this many defect columns are drawn, whatever the zoom. */
    static constexpr int maxDefectColumns = 1200;
    /** A press this near a flag's line grabs the flag. */
    static constexpr float flagGrabPixels = 35.0f;
    /** Two presses closer than this open the waveform menu. */
    static constexpr juce::uint32 doubleClickMs = 400;

    /** The brushes; the same numbers are the engine's defect kinds. */
    enum Brush
    {
        cursor = 0,
        dropout = 1,
        splice = 2,
        flutter = 3,
        crinkle = 4,
        drag = 5
    };

    explicit TapeStripComponent (BrevoxaAudioProcessor& engine);
    ~TapeStripComponent() override;

    void setBrush (int newBrush) noexcept { brush = newBrush; }
    int getBrush() const noexcept { return brush; }

    /** Shows `spanSeconds` (2..30) of the cycle, keeping `focusSeconds` at the
        same fraction of the width where it was (the middle when it was not
        shown). */
    void setViewRange (double spanSeconds, double focusSeconds);
    double getViewStartSeconds() const noexcept { return viewStart; }
    double getViewSpanSeconds() const noexcept { return viewSpan; }

    /** The band row at a height (0 bottom .. 7 top; the top edge is 7). */
    static int bandAt (float y, float height) noexcept;
    /** The start of the 30-second cycle the tape time lies in. */
    static double cycleBase (double tapeSeconds) noexcept;

    /** The waveform menu's items for a reel of `numTracks` (item n = track n). */
    juce::PopupMenu buildWaveformMenu() const;
    /** A chosen item n shows track n; 0 (dismissed) changes nothing. */
    void waveformMenuChosen (int result);

    /** Where brush strokes go: the engine's paintTapeDefect (position 0..1 of
        the cycle, band, kind, radius in seconds, strength); tests listen here. */
    std::function<void (float, int, int, float, float)> paintDefect;

    /** The millisecond clock the double click is timed with (tests set their own). */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };

    bool isScrubbing() const noexcept { return scrubbing; }
    bool isDraggingIn() const noexcept { return draggingIn; }
    bool isDraggingOut() const noexcept { return draggingOut; }
    int getHoverBand() const noexcept { return hoverBand; }
    float getScrubSpeed() const noexcept { return scrubSpeed; }

    /** One tick of the editor's 41 ms status timer (the strip has none of its
        own, so that the machine's moving parts are painted together): the
        scrub's speed, the window carried along by a running tape, a repaint of
        what changed. Message thread. */
    void runTimerTick();

    /** How often the timer asked for a repaint, and of what: tests check that
        a still tape asks for none and a running one for its heads. */
    int getTimerRepaintCount() const noexcept { return timerRepaints.getCount(); }
    const juce::RectangleList<int>& getLastTimerRepaint() const noexcept
    {
        return timerRepaints.getLast();
    }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event,
                         const juce::MouseWheelDetails& wheel) override;

private:
    double tapeSeconds() const noexcept;
    double cycleTimeAt (float x) const noexcept;
    bool switchOn (const char* id) const noexcept;
    bool flagsInUse() const noexcept;
    float flagX (double loopPoint, double base) const noexcept; // -1 when not shown
    void paintAt (juce::Point<float> position);
    void paintDefects (juce::Graphics& g);
    void paintWaveform (juce::Graphics& g, double t);

    /** Walks what the defects draw: `band` (int) before each band row's
        cells, then `cell` (band, x, column width, value) for each cell that
        shows. Drawing and the timer's change keys share it. */
    template <typename Band, typename Cell>
    void visitDefects (Band&& band, Cell&& cell) const;

    /** Brings the waveform's columns up to date for the tape at `t` seconds
        from the track's peaks (the strip never reads a tape: the callback may
        be writing it). */
    void updateWaveform (double t);
    /** Walks the waveform's pixel columns as of the last update, `column`
        (x, peak), when it is shown; false when it is not. */
    template <typename Column>
    bool visitWaveform (Column&& column) const;
    /** The brush's box under the mouse, empty while no brush hovers a band. */
    juce::Rectangle<float> brushBox() const noexcept;
    juce::Rectangle<int> cursorArea() const noexcept;
    void paintFlags (juce::Graphics& g, double base);

    /** The play and record heads' x for the tape at `t` seconds. */
    juce::Point<float> headPlaces (double t) const noexcept;

    /** Everything but the heads, the defects and the waveform that the
        picture depends on: when it changes the whole strip is drawn again. */
    struct Frame
    {
        double viewStart = 0.0, viewSpan = 0.0, base = 0.0, loopStart = 0.0, loopEnd = 0.0;
        int waveformTrack = 0, width = 0, height = 0;
        bool showWave = false, autoPunch = false;

        bool operator== (const Frame& o) const noexcept;
    };
    Frame readFrame (double t) const noexcept;

    /** One key per pixel column of what the defects and the waveform (as of
        its last update) draw there; a column whose key changed is drawn again. */
    void readColumnKeys (std::vector<juce::uint32>& keys) const;
    void repaintChanges (double t);

    BrevoxaAudioProcessor& engine;
    double viewStart = 0.0;
    double viewSpan = cycleSeconds;
    int brush = cursor;
    int hoverBand = -1;
    float hoverX = -1.0f;
    bool scrubbing = false;
    bool draggingIn = false;
    bool draggingOut = false;
    float scrubX = 0.0f;
    float lastScrubX = 0.0f;
    float scrubSpeed = 0.0f;
    juce::uint32 lastClickTime = 0;

    // What the screen shows, as of the timer's last repaint.
    Frame shownFrame;
    bool frameShown = false;
    juce::Point<float> shownHeads;
    std::vector<juce::uint32> shownKeys, newKeys;
    TimerRepaints timerRepaints;

    WaveformPeakCache waveform;
    bool waveformShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeStripComponent)
};
