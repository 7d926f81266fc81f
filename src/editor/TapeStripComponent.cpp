/*
 * Draws a window onto one repeating stretch of tape, with its defects, waveform, loop flags and
 * heads, and turns the mouse into flag moves, defect strokes, scrubbing and zoom. `viewStart` and
 * `viewSpan`, in seconds within the cycle, tie time to pixels for drawing and mouse alike. On each
 * active tick runTimerTick() may move that window, then compares a fresh frame, head places and
 * column keys with the last ones to find what needs a repaint. Painting and key building share
 * visitDefects() and visitWaveform(), so both see the same cells and columns.
 */
#include "TapeStripComponent.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/ModernLookAndFeel.h"

#include <cstring>

namespace
{
constexpr int numBands = 8;

// fmod keeps the sign of its input, so a time before zero is lifted by one cycle: -1 s becomes
// cycleSeconds - 1.
double cyclePlace (double seconds) noexcept
{
    auto place = std::fmod (seconds, TapeStripComponent::cycleSeconds);
    return place < 0.0 ? place + TapeStripComponent::cycleSeconds : place;
}

/** The flat theme counts as dark when its background's HSL lightness is below
    one half. */
bool isDarkBackground (const ModernLookAndFeel& look) noexcept
{
    const auto bg = look.getThemeColour (ModernLookAndFeel::bg);
    const auto most = juce::jmax (bg.getRed(), bg.getGreen(), bg.getBlue());
    const auto least = juce::jmin (bg.getRed(), bg.getGreen(), bg.getBlue());
    // Lightness is the mean of the largest and smallest channel: 200, 100, 40 gives 120 / 255,
    // about 0.47, which counts as dark.
    return (most + least) / 2.0 / 255.0 < 0.5;
}

// Alpha is left as it is. The factor must lie between 0 and 1, because nothing limits a product
// above 255 before the cast to 8 bits.
juce::Colour scaledRgb (juce::Colour c, float factor) noexcept
{
    return juce::Colour ((juce::uint8) juce::roundToInt (c.getRed() * factor),
                         (juce::uint8) juce::roundToInt (c.getGreen() * factor),
                         (juce::uint8) juce::roundToInt (c.getBlue() * factor), c.getAlpha());
}
} // namespace

TapeStripComponent::TapeStripComponent (BrevoxaAudioProcessor& e) : engine (e)
{
    setComponentID ("SCRUB");
    // Brush strokes reach the engine through this function object, so paintAt() itself does not
    // call the engine's paint method.
    paintDefect = [this] (float position, int band, int kind, float size, float strength)
    { engine.paintTapeDefect (position, band, kind, size, strength); };
}

TapeStripComponent::~TapeStripComponent() = default;

void TapeStripComponent::setViewRange (double spanSeconds, double focusSeconds)
{
    const auto newSpan = juce::jlimit (minSpanSeconds, cycleSeconds, spanSeconds);
    // The focus keeps its share of the window: start 10, span 20 and focus 15 give 0.25, so a new
    // span of 8 starts at 15 - 2 = 13 if the limits allow it. A focus outside the old window is
    // centred instead.
    auto r = (focusSeconds - viewStart) / viewSpan;

    if (r < 0.0 || r > 1.0)
        r = 0.5;

    // The new span is limited first, so the upper bound here cannot fall below zero. The old
    // `viewSpan` had to stay until its share was taken above.
    viewStart = juce::jlimit (0.0, cycleSeconds - newSpan, focusSeconds - newSpan * r);
    viewSpan = newSpan;
    repaint();
}

int TapeStripComponent::bandAt (float y, float height) noexcept
{
    if (height <= 0.0f)
        return 0;

    // y grows downwards but bands count upwards: height 80 and y 25 give 0.6875 * 8 = 5.5, so band
    // 5. The top edge gives 8, one past the last band, which callers must cut to numBands - 1.
    return (int) (juce::jlimit (0.0f, 1.0f, 1.0f - y / height) * (float) numBands);
}

double TapeStripComponent::cycleBase (double tapeSeconds) noexcept
{
    // floor, not a cast, puts times before zero into the cycle below, so that this base plus
    // cyclePlace() gives the tape time again.
    return std::floor (tapeSeconds / cycleSeconds) * cycleSeconds;
}

double TapeStripComponent::tapeSeconds() const noexcept
{
    // The first track speaks for the whole tape. Without it, or without a valid rate to divide by,
    // the tape counts as standing at 0.
    if (auto* track = engine.getTape().getTrack (0);
        track != nullptr && track->getSampleRate() > 0.0)
        return track->getPublishedPositionSamples() / track->getSampleRate();

    return 0.0;
}

double TapeStripComponent::cycleTimeAt (float x) const noexcept
{
    // An x beyond the strip gives a time beyond the window, and callers limit or wrap it
    // themselves. A strip without width gives `viewStart`.
    return viewStart + (getWidth() > 0 ? x / (float) getWidth() : 0.0f) * viewSpan;
}

bool TapeStripComponent::switchOn (const char* id) const noexcept
{
    // An id without a parameter counts as switched off.
    if (auto* raw = engine.parameters.getRawParameterValue (id))
        return raw->load() > 0.5f;

    return false;
}

bool TapeStripComponent::flagsInUse() const noexcept
{
    // Loop points within a millisecond of each other count as no loop, but either switch still
    // lets the flags be grabbed.
    return std::abs (engine.getLoopStart() - engine.getLoopEnd()) > 0.001 || switchOn ("AUTO_PUNCH")
           || engine.isLoopActive();
}

float TapeStripComponent::flagX (double loopPoint, double base) const noexcept
{
    // -1 marks a point outside the window; a visible one is never negative, so callers test the
    // sign. With base 0, start 5, span 20 and width 400, a point at 10 s lands on x 100.
    if (loopPoint < base + viewStart || loopPoint > base + viewStart + viewSpan)
        return -1.0f;

    return (float) ((loopPoint - base - viewStart) / viewSpan * getWidth());
}

juce::Point<float> TapeStripComponent::headPlaces (double t) const noexcept
{
    const auto place = cyclePlace (t);
    const auto xOf = [this] (double cycleTime)
    { return (float) ((cycleTime - viewStart) / viewSpan * getWidth()); };

    // The record head leads the play head by the head gap, except when the
    // punch modes close the gap.
    auto gapSeconds = 0.0;
    if (! switchOn ("PUNCH_IN") && ! switchOn ("AUTO_PUNCH"))
        if (auto* gap = engine.parameters.getRawParameterValue ("TIME"))
            gapSeconds = gap->load() / 1000.0;

    auto recordPlace = place - gapSeconds;
    // Just after a cycle begins, the record head is still shown near its end: place 0.1 with a gap
    // of 250 ms gives cycleSeconds - 0.15. One addition is enough while the gap is shorter than a
    // cycle.
    if (recordPlace < 0.0)
        recordPlace += cycleSeconds;

    // Both values are horizontal: x holds the play head and y the record head. Outside the window
    // they lie beyond the strip's edges; there is no marker value as in flagX().
    return { xOf (place), xOf (recordPlace) };
}

//==============================================================================
void TapeStripComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto h = bounds.getHeight();

    // Returns before the tape or the defects are read; runTimerTick() stops on the same switch.
    if (switchOn ("LIGHT_GUI"))
    {
        g.fillAll (juce::Colours::black.withAlpha (0.2f));
        g.setColour (juce::Colour (0xff808080));
        g.drawText ("VISUALIZER DISABLED", getLocalBounds(), juce::Justification::centred);
        return;
    }

    // Read once, so that the waveform, the flags' cycle and the heads of one paint belong to the
    // same moment.
    const auto t = tapeSeconds();

    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel()))
    {
        if (isDarkBackground (*flat))
        {
            g.setColour (flat->getThemeColour (ModernLookAndFeel::chassis1));
            g.fillRoundedRectangle (bounds, 4.0f);
        }
        else
        {
            g.setColour (
                scaledRgb (flat->getThemeColour (ModernLookAndFeel::chassis2), 20.0f / 21.0f));
            g.fillRoundedRectangle (bounds, 4.0f);
            g.setColour (juce::Colours::black.withAlpha (0.1f));
            g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
        }
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
    }

    // The order makes the layers: waveform over defects, flags over both, then the heads, and the
    // brush's box on top.
    paintDefects (g);
    paintWaveform (g, t);
    paintFlags (g, cycleBase (t));

    const auto heads = headPlaces (t);
    g.setColour (juce::Colours::red.withAlpha (0.8f));
    g.fillRect (juce::Rectangle<float> (heads.x - 1.0f, 0.0f, 2.0f, h));
    g.setColour (juce::Colour (0xff00ffff).withAlpha (0.8f));
    g.fillRect (juce::Rectangle<float> (heads.y - 1.0f, 0.0f, 2.0f, h));

    if (const auto box = brushBox(); ! box.isEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.fillRect (box);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawRect (box, 1.0f);
    }
}

// Calls `band` once before a row's cells, so that paintDefects() can draw the row's line beneath
// them, then `cell` for each sampled value that is not close to zero. Without a first track, a
// sample rate or cells, it calls neither.
template <typename Band, typename Cell>
void TapeStripComponent::visitDefects (Band&& band, Cell&& cell) const
{
    auto* track = engine.getTape().getTrack (0);

    if (track == nullptr || track->getChannel().getSampleRate() <= 0.0)
        return;

    const auto& channel = track->getChannel();
    const auto cellCount = channel.getCellCount();

    if (cellCount <= 0)
        return;

    const auto w = (float) getWidth();
    const auto firstCell = (int) (viewStart * cellsPerSecond);
    const auto cellsInView = juce::jmax (1, (int) (viewSpan * cellsPerSecond));
    // A wide window reads only every step-th cell and widens the columns to close the gaps. The
    // division rounds down, so the limit is approximate: with a limit of 400, 1000 cells would
    // give step 2 and 500 columns.
    const auto step = juce::jmax (1, cellsInView / maxDefectColumns);
    const auto pixelsPerCell = w / (float) cellsInView;
    // At least one pixel, so that cells narrower than that still show.
    const auto columnWidth = juce::jmax ((float) step * pixelsPerCell, 1.0f);

    for (int b = 0; b < numBands; ++b)
    {
        band (b);

        for (int i = 0; i < cellsInView; i += step)
        {
            // Cells past the channel's end continue at its start; the modulo relies on the check
            // for a positive count above.
            const auto v = channel.getDefectCell ((firstCell + i) % cellCount).get (b);

            // Compared by size, because negative values are marks of their own in paintDefects().
            if (std::abs (v) >= 0.001f)
                cell (b, (float) i * pixelsPerCell, columnWidth, v);
        }
    }
}

void TapeStripComponent::paintDefects (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto rowHeight = h / (float) numBands;
    // Band 0 is the lowest row, as in bandAt(), so a stroke appears under the mouse.
    const auto rowBottomOf = [h, rowHeight] (int band) { return h - (float) band * rowHeight; };

    visitDefects (
        [&g, w, rowBottomOf] (int band)
        {
            if (band > 0)
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 13));
                g.fillRect (juce::Rectangle<float> (0.0f, rowBottomOf (band) - 1.0f, w, 1.0f));
            }
        },
        [&g, rowBottomOf, rowHeight] (int band, float x, float columnWidth, float v)
        {
            const auto rowTop = rowBottomOf (band) - rowHeight;
            const juce::Rectangle<float> inset (x, rowTop + 1.0f, columnWidth, rowHeight - 2.0f);

            // The tens of the value choose the colour and the rest sets the opacity: 20.5 is red
            // at 0.7 * 0.5 = 0.35. From 30 up the rest counts twentyfold, so 30.02 already gives
            // 0.4, with a cap at 0.9. Testing from the highest range down lets each branch check
            // only its lower bound.
            if (v >= 30.0f)
                g.setColour (
                    juce::Colour (0xff9b59b6)
                        .withAlpha (juce::jmin (20.0f * juce::jmin (v - 30.0f, 1.0f), 0.9f)));
            else if (v >= 20.0f)
                g.setColour (
                    juce::Colour (0xffff0000).withAlpha (0.7f * juce::jmin (v - 20.0f, 1.0f)));
            else if (v >= 10.0f)
                g.setColour (
                    juce::Colour (0xff00ffff).withAlpha (0.4f * juce::jmin (v - 10.0f, 1.0f)));
            else if (v > 0.0f)
                g.setColour (juce::Colour (0xffd2b48c).withAlpha (0.8f * juce::jmin (v, 1.0f)));

            if (v >= 10.0f)
            {
                g.fillRect (inset);
            }
            else if (v > 0.0f)
            {
                g.fillRect (juce::Rectangle<float> (x, rowTop, columnWidth, rowHeight));
            }
            else if (v < -0.5f)
            {
                // This mark has a fixed width, whatever the column's: a dark 1 px line, then a
                // pale 3 px band over it that starts 1 px further left. Values from -0.5 up to 0
                // draw nothing.
                g.setColour (juce::Colours::black.withAlpha (0.8f));
                g.fillRect (juce::Rectangle<float> (x, rowTop, 1.0f, rowHeight));
                g.setColour (juce::Colour (0x60ffffee));
                g.fillRect (juce::Rectangle<float> (x - 1.0f, rowTop, 3.0f, rowHeight));
            }
        });
}

void TapeStripComponent::updateWaveform (double t)
{
    const auto rate = engine.getSampleRate();
    // Cleared before the early returns, so that visitWaveform() cannot show columns of an earlier
    // track or window.
    waveformShown = false;

    if (! switchOn ("SHOW_WAVE") || rate <= 0.0)
        return;

    // A smaller reel may have come after the choice: a track that is not
    // there has no waveform.
    auto* track = engine.getTape().getTrack (engine.getWaveformTrack());

    if (track == nullptr || track->getPeaks().getNumSamples() <= 0)
        return;

    WaveformPeakCache::View view;
    view.peaks = &track->getPeaks();
    view.width = getWidth();
    // A span of 20 s at 48000 Hz across 400 columns gives 2400 samples each. The lower limit of 1
    // avoids dividing by zero before the strip has a size.
    view.samplesPerColumn = viewSpan * rate / juce::jmax (1, view.width);
    // The window's start within the cycle plus the whole cycles already passed. Times before zero
    // use the first cycle.
    view.firstSample =
        (juce::int64) (viewStart * rate)
        + (juce::int64) (juce::jmax (std::floor (t / cycleSeconds), 0.0) * cycleSeconds * rate);
    waveform.update (view);
    waveformShown = true;
}

template <typename Column>
bool TapeStripComponent::visitWaveform (Column&& column) const
{
    if (! waveformShown)
        return false;

    const auto& peaks = waveform.getColumns();

    // Columns at or below 0.01 are left out, so silence draws no line and leaves the column keys
    // unchanged.
    for (int p = 0; p < (int) peaks.size(); ++p)
        if (peaks[(size_t) p] > 0.01f)
            column (p, peaks[(size_t) p]);

    return true;
}

void TapeStripComponent::paintWaveform (juce::Graphics& g, double t)
{
    auto colour = juce::Colour (0xff00ffff).withAlpha (0.5f);

    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel()))
    {
        const auto accent = flat->getThemeColour (ModernLookAndFeel::accent);
        colour = isDarkBackground (*flat) ? accent.withAlpha (0.6f)
                                          : scaledRgb (accent, 5.0f / 6.0f).withAlpha (0.75f);
    }

    g.setColour (colour);
    const auto h = (float) getHeight();
    // Must come before visitWaveform(), which reads the columns and the flag this call sets.
    updateWaveform (t);
    visitWaveform (
        [&g, h] (int p, float peak) {
            // The bar is centred on the middle: height 80 and peak 0.5 give a top of 20 and a
            // length of 40.
            g.fillRect (
                juce::Rectangle<float> ((float) p, h / 2.0f - peak * h / 2.0f, 1.0f, peak * h));
        });
}

void TapeStripComponent::paintFlags (juce::Graphics& g, double base)
{
    const auto loopStart = engine.getLoopStart(), loopEnd = engine.getLoopEnd();

    if (std::abs (loopStart - loopEnd) <= 0.001)
        return;

    juce::Colour plain (0xffd0c0b0);

    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel()))
        plain = isDarkBackground (*flat) ? juce::Colours::white
                                         : flat->getThemeColour (ModernLookAndFeel::dark);

    const auto punch = switchOn ("AUTO_PUNCH");
    const auto h = (float) getHeight();
    g.setFont (juce::Font ("sans-serif", 10.0f, juce::Font::bold));

    struct Flag
    {
        double point;
        const char* label;
        juce::Colour colour;
        bool isIn;
    };

    for (const auto& flag : { Flag{ loopStart, punch ? "P-IN" : "IN",
                                    punch ? juce::Colour (0xffa8b5a1) : plain, true },
                              Flag{ loopEnd, punch ? "P-OUT" : "OUT",
                                    punch ? juce::Colour (0xffd0a3a3) : plain, false } })
    {
        const auto x = flagX (flag.point, base);

        if (x < 0.0f)
            continue;

        g.setColour (flag.colour.withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (x - 1.0f, 0.0f, 2.0f, h));

        // IN hangs at the top to the right of its line and OUT at the bottom to the left, so the
        // labels use opposite edges when the points are close.
        const auto box = flag.isIn ? juce::Rectangle<float> (x, 0.0f, 42.0f, 16.0f)
                                   : juce::Rectangle<float> (x - 42.0f, h - 16.0f, 42.0f, 16.0f);
        g.setColour (flag.colour);
        g.fillRect (box);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawRect (box, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawText (flag.label, box, juce::Justification::centred, false);
    }
}

//==============================================================================
juce::PopupMenu TapeStripComponent::buildWaveformMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Waveform Display");

    const auto shown = engine.getWaveformTrack();

    for (int n = 1; n <= engine.getNumTapeTracks(); ++n)
    {
        auto text = "Track " + juce::String (n);

        if (engine.hasTrackName (n))
            if (const auto name = engine.getTrackName (n); name.isNotEmpty())
                text << " (" << name << ")";

        // Items count from 1 because JUCE reports 0 for a dismissed menu, while the engine's
        // waveform track counts from 0.
        menu.addItem (n, text, true, n == shown + 1);
    }

    return menu;
}

void TapeStripComponent::waveformMenuChosen (int result)
{
    // Zero means the menu was dismissed. The upper bound is checked again, as the number of tracks
    // may have changed while the menu was open.
    if (result <= 0 || result > engine.getNumTapeTracks())
        return;

    engine.setWaveformTrack (result - 1);
    repaint();
}

void TapeStripComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto now = clock();

    // Tried in order: the menu, a flag, the brush, then scrubbing. Resetting the time makes a
    // third quick click count as a first one. The first click of a pair has already done its
    // normal work.
    if (now - lastClickTime < doubleClickMs || event.mods.isRightButtonDown())
    {
        lastClickTime = 0;
        // The menu answers later, when this component may be gone; the safe pointer is null then.
        juce::Component::SafePointer<TapeStripComponent> self (this);
        buildWaveformMenu().showMenuAsync (juce::PopupMenu::Options(),
                                           [self] (int result)
                                           {
                                               if (self != nullptr)
                                                   self->waveformMenuChosen (result);
                                           });
        return;
    }

    lastClickTime = now;

    if (flagsInUse())
    {
        const auto base = cycleBase (tapeSeconds());
        const auto inX = flagX (engine.getLoopStart(), base);
        const auto outX = flagX (engine.getLoopEnd(), base);
        // A hidden flag gets a distance too large to be grabbed.
        const auto dIn = inX >= 0.0f ? std::abs (event.position.x - inX) : 9999.0f;
        const auto dOut = outX >= 0.0f ? std::abs (event.position.x - outX) : 9999.0f;

        // The nearer flag wins when both are in reach; at equal distances it is OUT, so flags
        // lying on one another come apart from that side.
        if (dIn <= flagGrabPixels && (dIn < dOut || dOut > flagGrabPixels))
        {
            draggingIn = true;
            return;
        }

        if (dOut <= flagGrabPixels)
        {
            draggingOut = true;
            return;
        }
    }

    // Relies on the cursor tool having a lower value than the painting brushes. With the cursor,
    // the press falls through to scrubbing.
    if (brush > cursor)
    {
        paintAt (event.position);
        return;
    }

    auto& transport = engine.getTransport();
    scrubbing = true;
    transport.handOnReel.store (true);
    // Both places start equal, so the first timer tick sees no jump.
    scrubX = lastScrubX = event.position.x;
    engine.setTransportState (BrevoxaAudioProcessor::hand);
    transport.shuttleSpeed.store (0.0f);
}

void TapeStripComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (draggingIn || draggingOut)
    {
        const auto base = cycleBase (tapeSeconds());
        // The limit is the cycle, not the window, so a flag may be dragged past the visible edge.
        // The base puts the point into the cycle the tape is in now.
        const auto point = juce::jmax (
            0.0, base + juce::jlimit (0.0, cycleSeconds, cycleTimeAt (event.position.x)));

        if (draggingIn)
            engine.setLoopPoints (point, engine.getLoopEnd(), engine.isLoopActive());
        else
            engine.setLoopPoints (engine.getLoopStart(), point, engine.isLoopActive());

        repaint();
        return;
    }

    if (scrubbing)
    {
        // Only the place is noted. runTimerTick() turns it into speed, which therefore does not
        // depend on how often mouse events arrive.
        scrubX = event.position.x;
        return;
    }

    if (brush > cursor)
        paintAt (event.position);
}

void TapeStripComponent::paintAt (juce::Point<float> position)
{
    auto p = (float) (cycleTimeAt (position.x) / cycleSeconds);

    // The place is a share of the cycle, and a stroke dragged beyond the cycle's ends comes in
    // again at the other end. Exactly 1 is left as it is.
    while (p < 0.0f)
        p += 1.0f;
    while (p > 1.0f)
        p -= 1.0f;

    // The very top edge counts as the top band.
    const auto band = juce::jmin (bandAt (position.y, (float) getHeight()), numBands - 1);
    // The brush covers the same share of the window at every zoom.
    const auto s = (float) (viewSpan / cycleSeconds);

    switch (brush)
    {
    // A splice is written into every band; the other brushes touch only the band under the mouse.
    case splice:
        for (int b = 0; b < numBands; ++b)
            paintDefect (p, b, splice, 0.04f * s, 1.0f);
        break;
    case crinkle:
        paintDefect (p, band, crinkle, 0.025f * s, 1.0f);
        break;
    case drag:
        paintDefect (p, band, drag, 0.2f * s, 0.015f);
        break;
    case dropout:
    case flutter:
        paintDefect (p, band, brush, 0.12f * s, 0.08f);
        break;
    default:
        return;
    }

    repaint();
}

void TapeStripComponent::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the return below, so that ending a flag drag or a brush stroke leaves the
    // transport alone.
    draggingIn = draggingOut = false;

    if (! scrubbing)
        return;

    auto& transport = engine.getTransport();
    scrubbing = false;
    transport.handOnReel.store (false);
    transport.shuttleSpeed.store (0.0f);
    // The state before the scrub is not kept: a tape that was playing stands still after the
    // release.
    engine.setTransportState (BrevoxaAudioProcessor::stopped);
}

juce::Rectangle<float> TapeStripComponent::brushBox() const noexcept
{
    if (hoverBand < 0 || brush <= cursor)
        return {};

    const auto h = (float) getHeight();
    const auto rowHeight = h / (float) numBands;
    // A splice shows a line over the full height, since its stroke fills all bands. The other box
    // is 20 px wide at any zoom and covers one row.
    return brush == splice
               ? juce::Rectangle<float> (hoverX - 1.0f, 0.0f, 2.0f, h)
               : juce::Rectangle<float> (hoverX - 10.0f, h - (float) (hoverBand + 1) * rowHeight,
                                         20.0f, rowHeight);
}

juce::Rectangle<int> TapeStripComponent::cursorArea() const noexcept
{
    const auto box = brushBox();
    // An empty box must stay empty, since expanding it would give a small area to repaint. The 2
    // px cover the smoothed edges.
    return box.isEmpty() ? juce::Rectangle<int>() : box.getSmallestIntegerContainer().expanded (2);
}

void TapeStripComponent::mouseMove (const juce::MouseEvent& event)
{
    // The brush's box follows the mouse; the cursor tool shows none.
    const auto was = cursorArea();
    hoverBand = juce::jmin (bandAt (event.position.y, (float) getHeight()), numBands - 1);
    hoverX = event.position.x;
    repaint (was);
    repaint (cursorArea());
}

void TapeStripComponent::mouseExit (const juce::MouseEvent&)
{
    // Comes before the reset, because brushBox() is empty once `hoverBand` is -1.
    repaint (cursorArea());
    hoverBand = -1;
}

void TapeStripComponent::mouseWheelMove (const juce::MouseEvent& event,
                                         const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY != 0.0f)
    {
        const auto oldSpan = viewSpan;
        // Scrolling up zooms in: a delta of 0.2 turns 20 s into 0.7 * 20 = 14 s. A large delta can
        // make the product negative, which the limit catches.
        viewSpan =
            juce::jlimit (minSpanSeconds, cycleSeconds, (1.0 - 1.5 * wheel.deltaY) * oldSpan);
        const auto fraction = getWidth() > 0 ? event.position.x / (float) getWidth() : 0.0f;
        // Keeps the time under the mouse in place: from start 10, with the mouse in the middle, 20
        // s becoming 14 s moves the start to 13, and the middle stays at 20 s.
        viewStart = juce::jlimit (0.0, cycleSeconds - viewSpan,
                                  viewStart + fraction * (oldSpan - viewSpan));
        repaint();
    }

    if (wheel.deltaX != 0.0f)
    {
        // A delta of 0.1 moves the window by a twentieth of its span, towards earlier tape when
        // positive.
        viewStart =
            juce::jlimit (0.0, cycleSeconds - viewSpan, viewStart - wheel.deltaX * viewSpan * 0.5);
        repaint();
    }
}

void TapeStripComponent::runTimerTick()
{
    if (engine.isSuspended() || switchOn ("LIGHT_GUI"))
        return;

    if (scrubbing)
    {
        // A tick takes a tenth of the pixels moved plus 0.6 of the old speed: 10 px from rest give
        // 1.0, and a still mouse then gives 0.6, 0.36 and so on, so a held reel slows down
        // smoothly.
        scrubSpeed = 0.4f * (scrubX - lastScrubX) * 0.25f + 0.6f * scrubSpeed;
        engine.getTransport().shuttleSpeed.store (scrubSpeed);
        lastScrubX = scrubX;
    }
    else
    {
        scrubSpeed = 0.0f;
    }

    // A running tape carries the window with it; a held one leaves it be.
    const auto state = engine.getTransportState();

    // The window is centred on the play head, except near the cycle's ends, where the limits hold
    // it and the head travels to the edge. It stays put during a flag drag, so that the mouse
    // keeps pointing at the same time.
    if (state != BrevoxaAudioProcessor::stopped && state != BrevoxaAudioProcessor::hand
        && ! draggingIn && ! draggingOut)
        viewStart = juce::jlimit (0.0, cycleSeconds - viewSpan,
                                  cyclePlace (tapeSeconds()) - viewSpan / 2.0);

    repaintChanges (tapeSeconds());
}

//==============================================================================
bool TapeStripComponent::Frame::operator== (const Frame& o) const noexcept
{
    // Exact comparison is wanted, since the smallest move shifts the whole picture. A new field
    // must be added both here and in readFrame(), or its change would not cause a full repaint.
    return viewStart == o.viewStart && viewSpan == o.viewSpan && base == o.base
           && loopStart == o.loopStart && loopEnd == o.loopEnd && waveformTrack == o.waveformTrack
           && width == o.width && height == o.height && showWave == o.showWave
           && autoPunch == o.autoPunch;
}

TapeStripComponent::Frame TapeStripComponent::readFrame (double t) const noexcept
{
    Frame frame;
    frame.viewStart = viewStart;
    frame.viewSpan = viewSpan;
    frame.base = cycleBase (t);
    frame.loopStart = engine.getLoopStart();
    frame.loopEnd = engine.getLoopEnd();
    frame.waveformTrack = engine.getWaveformTrack();
    frame.width = getWidth();
    frame.height = getHeight();
    frame.showWave = switchOn ("SHOW_WAVE");
    frame.autoPunch = switchOn ("AUTO_PUNCH");
    return frame;
}

void TapeStripComponent::readColumnKeys (std::vector<juce::uint32>& keys) const
{
    const auto width = getWidth();
    keys.assign ((size_t) juce::jmax (0, width), 0u);

    const auto mix = [&keys, width] (int from, int to, juce::uint32 value)
    {
        // Multiplying before adding makes the key depend on the values and their order, so
        // overlapping cells all count. Unsigned overflow simply wraps. The limits cut spans that
        // reach past the strip.
        for (auto p = juce::jmax (0, from); p < juce::jmin (width, to); ++p)
            keys[(size_t) p] = keys[(size_t) p] * 0x9e3779b1u + value;
    };
    const auto bitsOf = [] (float v)
    {
        juce::uint32 bits;
        // Copies the float's bits without breaking the aliasing rules, so even a tiny change of
        // value gives other bits.
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    };

    // A cell's fill, a splice's band reaching 1 px to the left, smoothed edges.
    visitDefects ([] (int) {},
                  [&mix, &bitsOf] (int band, float x, float columnWidth, float v)
                  {
                      // With x 10.4 and a width of 1, the columns 8 to 14 take part. The band is
                      // added so that the same value in another row gives a different key.
                      mix ((int) std::floor (x) - 2,
                           (int) std::ceil (x + juce::jmax (columnWidth, 2.0f)) + 2,
                           bitsOf (v) + (juce::uint32) band);
                  });
    visitWaveform ([&mix, &bitsOf] (int p, float peak) { mix (p, p + 1, bitsOf (peak)); });
}

void TapeStripComponent::repaintChanges (double t)
{
    // Only what looks different from the last repaint is drawn again: the
    // heads' way while the tape runs, the columns whose defects or waveform
    // changed, the whole strip when the window or the flags moved, nothing
    // while all stands still.
    const auto frame = readFrame (t);
    const auto heads = headPlaces (t);
    // Must precede readColumnKeys(), which reads the refreshed waveform columns.
    updateWaveform (t);
    readColumnKeys (newKeys);

    // The size test also guards the loop below, which reads both key lists with one index.
    if (! frameShown || ! (frame == shownFrame) || newKeys.size() != shownKeys.size())
    {
        timerRepaints.request (*this, getLocalBounds());
    }
    else
    {
        juce::RectangleList<int> area;
        const auto h = getHeight();

        // From where a head was to where it is, with its 2 px and smoothed
        // edges: a paint that comes a little later still lands inside.
        for (const auto& [was, is] :
             { std::pair (shownHeads.x, heads.x), std::pair (shownHeads.y, heads.y) })
            if (was != is)
                area.add (juce::Rectangle<int>::leftTopRightBottom (
                    (int) std::floor (juce::jmin (was, is)) - 3, 0,
                    (int) std::ceil (juce::jmax (was, is)) + 3, h));

        // Neighbouring changed columns are joined into one rectangle: changes in 4, 5, 6 and 9
        // give the ranges 4 to 7 and 9 to 10, ends excluded.
        for (size_t p = 0; p < newKeys.size();)
        {
            if (newKeys[p] == shownKeys[p])
            {
                ++p;
                continue;
            }

            const auto from = p;

            while (p < newKeys.size() && newKeys[p] != shownKeys[p])
                ++p;

            area.add (juce::Rectangle<int>::leftTopRightBottom ((int) from, 0, (int) p, h));
        }

        // The margins around a head can reach past the strip, and a head outside the window lies
        // there altogether.
        area.clipTo (getLocalBounds());
        timerRepaints.request (*this, area);
    }

    // Records what was requested, not what has been painted, so the next tick asks only for newer
    // changes.
    shownFrame = frame;
    frameShown = true;
    shownHeads = heads;
    // Swapping keeps both buffers' memory for reuse. The old keys left in `newKeys` do no harm, as
    // readColumnKeys() overwrites them all.
    std::swap (shownKeys, newKeys);
}
