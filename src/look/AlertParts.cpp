#include "AlertParts.h"

#include "ColourContrast.h"
#include "MachineFonts.h"

namespace AlertParts
{
juce::String bodyText (const juce::AlertWindow& alert)
{
    const auto body = alert.getProperties()["bodyText"].toString();
    return body.trim().isEmpty() ? juce::String() : body;
}

void drawFrameworkMessage (juce::Graphics& g, const juce::AlertWindow& alert,
                           juce::Rectangle<int> textArea, const juce::TextLayout& layout)
{
    const auto area = textArea.toFloat()
                          .translated (0.0f, 10.0f)
                          .withHeight (juce::jmax (0.0f, (float) textArea.getHeight() - 10.0f));

    // The framework lays out the title, two line breaks and the message as
    // one text: everything above the message's first line is the title's,
    // the smoothed edges below its line bounds included.
    const auto messageStart = alert.getName().length() + 2;
    auto messageTop = -1.0f;

    for (int i = 0; i < layout.getNumLines() && messageTop < 0.0f; ++i)
    {
        const auto& line = layout.getLine (i);

        if (line.stringRange.getStart() >= messageStart)
            messageTop = line.getLineBoundsY().getStart();
    }

    if (messageTop < 0.0f)
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.excludeClipRegion ({ alert.getWidth(), (int) std::floor (area.getY() + messageTop) });
    layout.draw (g, area);
}

void drawBody (juce::Graphics& g, const juce::AlertWindow& alert, const juce::String& body,
               const juce::Font& font, juce::Colour colour)
{
    auto area = alert.getLocalBounds();
    area.removeFromBottom (60);
    area.removeFromTop (65);
    area.reduce (15, 0);

    // The framework's fitted text squeezes a line that holds a long path, or
    // shrinks the whole text to fit its lines: justified text keeps one type.
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, body, (float) area.getX(),
                             (float) area.getY() + font.getAscent(), (float) area.getWidth(),
                             juce::Justification::horizontallyCentred);
    g.setColour (colour);
    glyphs.draw (g);
}

void drawProgressBar (juce::LookAndFeel_V4& look, juce::Graphics& g, juce::ProgressBar& progressBar,
                      int width, int height, double progress, const juce::String& text,
                      const ProgressColours& colours)
{
    if (width == height)
    {
        look.LookAndFeel_V4::drawProgressBar (g, progressBar, width, height, progress, text);
        return;
    }

    const auto bar = juce::Rectangle<int> (width, height).toFloat();
    const auto corner = (float) height * 0.5f;
    juce::Path track;
    track.addRoundedRectangle (bar, corner);

    g.setColour (colours.track);
    g.fillPath (track);

    const auto known = progress >= 0.0 && progress <= 1.0;
    const auto done = bar.withWidth (known ? bar.getWidth() * (float) progress : 0.0f);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (track);
        g.setColour (colours.fill);

        if (known)
        {
            g.fillRect (done);
        }
        else
        {
            // Stripes that move with the clock, as the framework's endless bar.
            const auto stripe = juce::jmax (2, height * 2);
            const auto offset =
                (float) (juce::Time::getMillisecondCounter() / 15 % (juce::uint32) stripe);
            const auto w = (float) stripe;
            juce::Path stripes;

            for (auto x = -offset; x < (float) width + w; x += w)
                stripes.addQuadrilateral (x, 0.0f, x + w * 0.5f, 0.0f, x, (float) height,
                                          x - w * 0.5f, (float) height);

            g.fillPath (stripes);
        }
    }

    if (text.isEmpty())
        return;

    const auto font = MachineFonts::caption (juce::jlimit (9.0f, 16.0f, (float) height * 0.6f));
    const auto onTrack = ColourContrast::nearestReadable (colours.text, { colours.track },
                                                          ColourContrast::readableSmallText);
    g.setFont (font);

    if (! known)
    {
        // Over stripes of both colours: the track's colour right behind the letters.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), 0.0f, 0.0f, bar.getWidth(), bar.getHeight(),
                              juce::Justification::centred);
        juce::Path letters;
        glyphs.createPath (letters);
        g.setColour (colours.track);
        g.strokePath (letters, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        g.setColour (onTrack);
        g.fillPath (letters);
        return;
    }

    // The text in two parts, each in a shade that reads on the part of the bar behind it.
    const std::pair<juce::Rectangle<float>, juce::Colour> parts[] = {
        { bar.withLeft (done.getRight()), onTrack },
        { done, ColourContrast::nearestReadable (colours.text, { colours.fill },
                                                 ColourContrast::readableSmallText) }
    };

    for (const auto& [part, colour] : parts)
    {
        if (part.isEmpty())
            continue;

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (part.getSmallestIntegerContainer());
        g.setColour (colour);
        g.drawText (text, bar, juce::Justification::centred, false);
    }
}
} // namespace AlertParts
