/*
 * Paints a component twice in one pass, once as it looks and once as a mask in which the glyphs of
 * each run carry a colour that encodes the run's number. The constructor clears cached pictures,
 * paints through MarkingContext, then scans the mask to learn where each run landed and compares
 * the picture there to judge whether it still shows. The index in the list of drawn runs ties
 * everything together: it is the number in the mark and the slot in the finished runs.
 * readableRuns filters that result, and spells joins the filtered runs into passages to search.
 */
#include "TextRuns.h"

#include "look/MachineFonts.h"

#include <cmath>
#include <optional>

namespace
{
// A run's mark in the mask picture: its number in steps of 8 per colour
// channel, which survive the rounding of a glyph's half-covered edges.
constexpr int step = 8, levels = 256 / step;

// Writes the index as three base-32 digits, red the lowest, each placed in the middle of its step
// of 8. Index 33 has the digits 1, 1, 0 and becomes (12, 12, 4). Three digits hold indices up to
// 32767.
juce::Colour markOf (int index)
{
    const auto channel = [] (int v) { return (juce::uint8) (v * step + step / 2); };
    return juce::Colour (channel (index % levels), channel ((index / levels) % levels),
                         channel (index / (levels * levels)));
}

/** The run a mask pixel marks, or -1 where two runs' edges blend. */
int indexOf (juce::Colour mark)
{
    // A channel must lie within 1 of the middle of its step, so remainders 3 to 5 pass. Marks 0
    // and 1 have red 4 and 12; an even blend gives 8, remainder 0, which is refused.
    const auto clean = [] (juce::uint8 c) { return std::abs ((int) c % step - step / 2) <= 1; };

    if (! (clean (mark.getRed()) && clean (mark.getGreen()) && clean (mark.getBlue())))
        return -1;

    // Undoes markOf by whole division: (12, 12, 4) gives the digits 1, 1, 0, so 1 + 1 * 32 = 33.
    const auto level = [] (juce::uint8 c) { return (int) c / step; };
    return level (mark.getRed()) + level (mark.getGreen()) * levels
           + level (mark.getBlue()) * levels * levels;
}

struct Drawn
{
    juce::Colour colour;
    juce::Font font;
    juce::Array<int> glyphs;
    float scale = 1.0f; // of the font, from the transforms it was drawn through
};

/** Draws into the picture as the framework's software renderer does and
    repeats every state change and glyph in a second renderer over the mask,
    where each run of glyphs is drawn in its own mark. */
class MarkingContext : public juce::LowLevelGraphicsContext
{
public:
    MarkingContext (const juce::Image& picture, const juce::Image& mask)
        : draw (picture), marks (mask)
    {
    }

    // In drawing order; a run's position here is the number its mark encodes, so entries must not
    // be reordered or dropped before the mask is read.
    std::vector<Drawn> drawn;

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> o) override
    {
        both ([o] (auto& c) { c.setOrigin (o); });
    }
    void addTransform (const juce::AffineTransform& t) override
    {
        both ([&t] (auto& c) { c.addTransform (t); });
    }
    float getPhysicalPixelScaleFactor() override { return draw.getPhysicalPixelScaleFactor(); }
    bool clipToRectangle (const juce::Rectangle<int>& r) override
    {
        // Both renderers must clip alike, or the mask would show glyphs where the picture has
        // none. The answer comes from the picture's renderer. An open run stays open here, unlike
        // in the calls that go through both().
        marks.clipToRectangle (r);
        return draw.clipToRectangle (r);
    }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override
    {
        marks.clipToRectangleList (r);
        return draw.clipToRectangleList (r);
    }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override
    {
        both ([&r] (auto& c) { c.excludeClipRectangle (r); });
    }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        both ([&] (auto& c) { c.clipToPath (p, t); });
    }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override
    {
        both ([&] (auto& c) { c.clipToImageAlpha (i, t); });
    }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override
    {
        return draw.clipRegionIntersects (r);
    }
    juce::Rectangle<int> getClipBounds() const override { return draw.getClipBounds(); }
    bool isClipEmpty() const override { return draw.isClipEmpty(); }

    void saveState() override
    {
        // Opacity is tracked here beside the renderers' own state, because drawGlyph needs it to
        // work out the run's colour.
        opacities.add (opacity);
        both ([] (auto& c) { c.saveState(); });
    }
    void restoreState() override
    {
        opacity = opacities.isEmpty() ? 1.0f : opacities.removeAndReturn (opacities.size() - 1);
        both ([] (auto& c) { c.restoreState(); });
    }
    void beginTransparencyLayer (float layerOpacity) override
    {
        // The marks stay whole, so that they can be read back.
        layers.add (layerOpacity);
        // The two renderers take different opacities here, so both() can't be used and the run is
        // ended by hand.
        endRun();
        draw.beginTransparencyLayer (layerOpacity);
        marks.beginTransparencyLayer (1.0f);
    }
    void endTransparencyLayer() override
    {
        layers.removeLast();
        both ([] (auto& c) { c.endTransparencyLayer(); });
    }

    void setFill (const juce::FillType& f) override
    {
        // Not passed to the mask, where drawGlyph sets a mark for each glyph. The run isn't ended
        // either: drawGlyph compares colours, so setting the same fill again doesn't split a run.
        fill = f;
        draw.setFill (f);
    }
    void setOpacity (float o) override
    {
        opacity = o;
        draw.setOpacity (o);
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        both ([q] (auto& c) { c.setInterpolationQuality (q); });
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        // Shapes and images go to the picture only. Text they cover keeps its marks in the mask,
        // and the constructor finds it hidden by comparing the picture's colours.
        endRun();
        draw.fillRect (r, replace);
    }
    void fillRect (const juce::Rectangle<float>& r) override
    {
        endRun();
        draw.fillRect (r);
    }
    void fillRectList (const juce::RectangleList<float>& r) override
    {
        endRun();
        draw.fillRectList (r);
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        endRun();
        draw.fillPath (p, t);
    }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override
    {
        endRun();
        draw.drawImage (i, t);
    }
    void drawLine (const juce::Line<float>& l) override
    {
        endRun();
        draw.drawLine (l);
    }

    void setFont (const juce::Font& f) override
    {
        both ([&f] (auto& c) { c.setFont (f); });
    }
    const juce::Font& getFont() override { return draw.getFont(); }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        draw.drawGlyph (glyph, t);

        // A gradient is represented by its first colour; a fill that is neither plain nor gradient
        // counts as fully transparent, so readableRuns drops it at its default opacity limit.
        auto colour = fill.isColour()     ? fill.colour
                      : fill.isGradient() ? fill.gradient->getColour (0)
                                          : juce::Colours::transparentBlack;
        colour = colour.withMultipliedAlpha (opacity * fill.getOpacity());

        for (auto layer : layers)
            colour = colour.withMultipliedAlpha (layer);

        // A glyph's own transform may stretch it upright too: the letters'
        // height is the font's through both.
        const auto scale = draw.getPhysicalPixelScaleFactor() * std::hypot (t.mat01, t.mat11);

        // inRun is tested first because drawn may still be empty, when back() would be invalid.
        // The scale stored is that of the run's first glyph.
        if (! inRun || colour != drawn.back().colour || draw.getFont() != drawn.back().font)
        {
            drawn.push_back ({ colour, draw.getFont(), {}, scale });
            inRun = true;
        }

        drawn.back().glyphs.add (glyph);
        // The current run is the last entry, so its number is the size less one.
        marks.setFill (markOf ((int) drawn.size() - 1));
        marks.drawGlyph (glyph, t);
    }

private:
    template <typename Call>
    void both (Call&& call)
    {
        // A change of state closes the run, so even setting the same font again makes the next
        // glyph start a new one.
        endRun();
        call (draw);
        call (marks);
    }

    void endRun() { inRun = false; }

    juce::LowLevelGraphicsSoftwareRenderer draw, marks;
    juce::FillType fill;
    float opacity = 1.0f;
    juce::Array<float> opacities, layers;
    bool inRun = false;
};
} // namespace

// The member scale is declared before the images and so is set when their sizes are computed. A
// component 100 wide at scale 1.5 gives 150 pixels; an empty one still gets a 1 by 1 picture.
TextRuns::TextRuns (juce::Component& component, float paintScale)
    : scale (paintScale),
      picture (juce::Image::ARGB,
               juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale)),
               juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale)), true),
      mask (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true)
{
    // A picture a component keeps of itself hides its texts from the marks.
    std::vector<juce::Component*> buffered;
    // A std::function, because the lambda has to call itself for the children.
    std::function<void (juce::Component&)> unbuffer = [&] (juce::Component& c)
    {
        if (c.getCachedComponentImage() != nullptr)
        {
            buffered.push_back (&c);
            c.setCachedComponentImage (nullptr);
        }

        for (auto* child : c.getChildren())
            unbuffer (*child);
    };
    unbuffer (component);

    std::vector<Drawn> drawn;
    {
        // The inner scope ends the drawing contexts before the mask is read; the list of runs is
        // moved out first, since it belongs to the context.
        MarkingContext context (picture, mask);
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
        drawn = std::move (context.drawn);
    }

    // Only the components that had a cached picture get one again, made anew, and only after
    // painting is done.
    for (auto* c : buffered)
        c->setBufferedToImage (true);

    runs.resize (drawn.size());
    std::vector<int> covered (drawn.size()), matching (drawn.size());
    const juce::Image::BitmapData marks (mask, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < mask.getHeight(); ++y)
        for (int x = 0; x < mask.getWidth(); ++x)
        {
            const auto mark = marks.getPixelColour (x, y);

            // Pixels less than about half covered are left out, so faint edges don't widen a run's
            // area.
            if (mark.getAlpha() < 0x80)
                continue;

            const auto found = indexOf (mark);

            if (found < 0 || found >= (int) runs.size())
                continue;

            const auto index = (size_t) found;

            // Later text replaces the marks beneath it, so a run wholly overdrawn by other text
            // keeps an empty area and is not shown.
            runs[index].area = runs[index].area.isEmpty()
                                   ? juce::Rectangle<int> (x, y, 1, 1)
                                   : runs[index].area.getUnion ({ x, y, 1, 1 });

            // Where a glyph covers a pixel whole, an opaque text leaves its own colour.
            if (mark.getAlpha() == 0xff && drawn[index].colour.isOpaque())
            {
                ++covered[index];
                matching[index] += picture.getPixelAt (x, y) == drawn[index].colour ? 1 : 0;
            }
        }

    for (size_t i = 0; i < runs.size(); ++i)
    {
        runs[i].colour = drawn[i].colour;
        runs[i].glyphs = drawn[i].glyphs;
        runs[i].fontHeight = drawn[i].font.getHeight() * drawn[i].scale;
        runs[i].capHeight = MachineFonts::capHeight (drawn[i].font) * drawn[i].scale;
        runs[i].horizontalScale = drawn[i].font.getHorizontalScale();
        runs[i].font = drawn[i].font;
        // At least half of the countable pixels must keep the text's colour: of 10, 5 matching is
        // enough and 4 is not. With none to count, as for translucent or very thin text, having an
        // area is enough.
        runs[i].shown =
            ! runs[i].area.isEmpty() && (covered[i] == 0 || matching[i] * 2 >= covered[i]);
    }
}

std::vector<TextRuns::Run> TextRuns::readableRuns (float leastOpacity) const
{
    std::vector<Run> readable;

    for (size_t i = 0; i < runs.size(); ++i)
    {
        const auto& run = runs[i];

        if (! run.shown || run.colour.getFloatAlpha() < leastOpacity)
            continue;

        // A shadow or a glow: the same glyphs drawn again just after, a few pixels away.
        auto underAnother = false;

        // Looks at no more than the next four runs, as a shadow comes before its text. If run 0
        // and run 1 have equal glyphs and centres 2 pixels apart, run 0 is dropped and run 1 kept.
        for (size_t j = i + 1; j < runs.size() && j <= i + 4 && ! underAnother; ++j)
            underAnother = runs[j].glyphs == run.glyphs
                           && runs[j].area.getCentre().getDistanceFrom (run.area.getCentre()) <= 3;

        if (! underAnother)
            readable.push_back (run);
    }

    return readable;
}

bool TextRuns::spells (const juce::String& text, float leastOpacity) const
{
    // Glyph numbers belong to a font, so the wanted text must be turned into glyphs with the same
    // font as the passage it is compared with.
    const auto glyphsOf = [] (const juce::Font& font, const juce::String& letters)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (letters, glyphs, offsets);
        return glyphs;
    };

    const auto letters = text.removeCharacters (" \t\r\n");
    juce::Array<int> passage;
    std::optional<juce::Font> passageFont;

    const auto found = [&]
    {
        // Nothing gathered yet, or a text of white space only, counts as not found.
        if (! passageFont.has_value() || letters.isEmpty())
            return false;

        const auto wanted = glyphsOf (*passageFont, letters);

        // Tries every starting place, so the text may begin inside one run and end in another:
        // runs "ab" and "cd" spell "bc". A text longer than the passage leaves the loop at once.
        for (int start = 0; start + wanted.size() <= passage.size(); ++start)
        {
            auto all = true;

            for (int k = 0; k < wanted.size() && all; ++k)
                all = passage[start + k] == wanted[k];

            if (all)
                return true;
        }

        return false;
    };

    for (const auto& run : readableRuns (leastOpacity))
    {
        if (! passageFont.has_value() || run.font != *passageFont)
        {
            // The passage gathered so far has to be searched before it is cleared for the new
            // font.
            if (found())
                return true;

            passage.clear();
            passageFont = run.font;
        }

        // White space was taken out of the wanted text, so the font's blank glyphs must be left
        // out of the passage too.
        const auto blank = glyphsOf (run.font, " ");

        for (auto glyph : run.glyphs)
            if (! blank.contains (glyph))
                passage.add (glyph);
    }

    // The last passage has no change of font after it to set off its search.
    return found();
}
