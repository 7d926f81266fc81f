#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The texts a component draws and how they came out: it is painted, with its
    children, through a graphics context that draws as the framework's would
    and marks every glyph it draws in a second picture, a colour per run of
    text (glyphs drawn one after the other in one font and fill). Text drawn
    as a path (a halo's letters) or taken from a picture is not seen. Message
    thread. */
class TextRuns
{
public:
    struct Run
    {
        juce::Rectangle<int> area;    // the letters' bounds in the picture
        juce::Colour colour;          // the fill they were drawn in, opacity applied
        juce::Array<int> glyphs;      // which glyphs, to tell a shadow or glow from its text
        float fontHeight = 0.0f;      // the font's height in the picture's pixels, scale applied
        float capHeight = 0.0f;       // its capital letters' height there
        float horizontalScale = 1.0f; // below 1 where the letters were squeezed to fit
        juce::Font font;              // the font the glyphs were drawn in
        bool shown = true;            // not painted over by what came after
    };

    /** Paints `component` at its own size times `scale` (the scale it is
        drawn at on the screen, so that its letters are smoothed as there),
        with components that keep a picture of themselves painted afresh so
        that their texts are seen. */
    explicit TextRuns (juce::Component& component, float scale = 1.0f);

    /** The scale the picture was painted at. */
    float getScale() const noexcept { return scale; }

    const juce::Image& getPicture() const noexcept { return picture; }
    const std::vector<Run>& getRuns() const noexcept { return runs; }

    /** The runs that are text a user reads: shown, drawn at least
        `leastOpacity` opaque (a faded, inactive control is exempt), and not
        the shadow or glow drawn before the same glyphs a few pixels away. */
    std::vector<Run> readableRuns (float leastOpacity = 0.5f) const;

    /** Whether the readable runs spell `text`: the glyphs of consecutive runs
        in one font read on as one passage (the lines of a paragraph), and
        white space, which a renderer draws as nothing or as blank glyphs,
        counts on neither side. */
    bool spells (const juce::String& text, float leastOpacity = 0.5f) const;

private:
    float scale;
    juce::Image picture, mask;
    std::vector<Run> runs;
};
