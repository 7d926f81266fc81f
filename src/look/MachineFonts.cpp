#include "MachineFonts.h"

#include "TamberloPictures.h"
#include "TextSizes.h"

#include <array>

namespace MachineFonts
{
namespace
{
constexpr std::array<const char*, 6> fileOfRole{
    "LiberationSans-Regular.ttf",
    "LiberationSans-Bold.ttf",
    "LiberationMono-Regular.ttf",
    "LiberationMono-Bold.ttf",
    "Kristi.ttf",
    "BebasNeue-Regular.otf",
};

// Loaded once; the typefaces live as long as the program.
const std::array<juce::Typeface::Ptr, 6>& embedded()
{
    static const auto faces = []
    {
        std::array<juce::Typeface::Ptr, 6> loaded;

        for (size_t i = 0; i < loaded.size(); ++i)
        {
            int size = 0;
            if (const auto* data = TamberloPictures::getFont (fileOfRole[i], size))
                loaded[i] = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        }

        return loaded;
    }();
    return faces;
}
} // namespace

juce::Typeface::Ptr typeface (Role role)
{
    if (auto face = embedded()[(size_t) role])
        return face;

    return juce::Font::getDefaultTypefaceForFont (juce::Font (
        juce::Font::getDefaultSansSerifFontName(), 12.0f,
        role == Role::uiBold || role == Role::monoBold ? juce::Font::bold : juce::Font::plain));
}

juce::Font font (Role role, float height)
{
    // Kristi keeps room for tall swashes in its line height, so its letters
    // come out small: scaled up, they match a handwriting face of that height.
    const auto scale = role == Role::handwriting ? 1.6f : 1.0f;
    return juce::Font (typeface (role)).withHeight (height * scale);
}

float capHeight (const juce::Font& font)
{
    // An H stands on the baseline and reaches the capitals' height, without
    // the overshoot of a round letter.
    juce::GlyphArrangement letter;
    letter.addLineOfText (font.withHorizontalScale (1.0f), "H", 0.0f, 0.0f);
    juce::Path outline;
    letter.createPath (outline);
    return outline.getBounds().getHeight();
}

float leastScale()
{
    static const auto scale = []
    {
        auto lowest = TextSizes::leastHeight;

        for (const auto role : { Role::ui, Role::uiBold, Role::mono, Role::monoBold })
            lowest = juce::jmin (lowest, capHeight (font (role, TextSizes::leastHeight)));

        return TextSizes::leastCapHeight / lowest;
    }();
    return scale;
}

juce::Typeface::Ptr standInFor (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    const auto bold = font.isBold();

    auto matches = [&name] (std::initializer_list<juce::String> names)
    {
        for (const auto& n : names)
            if (name.equalsIgnoreCase (n))
                return true;
        return false;
    };

    // Our faces by their own names come first: a copy of a role's font that
    // was made bold looks its face up again by name.
    if (matches ({ "Liberation Sans", juce::Font::getDefaultSansSerifFontName(),
                   juce::Font::getDefaultSerifFontName(), "sans-serif" }))
        return typeface (bold ? Role::uiBold : Role::ui);

    if (matches ({ "Liberation Mono", juce::Font::getDefaultMonospacedFontName(), "monospace" }))
        return typeface (bold ? Role::monoBold : Role::mono);

    if (matches ({ "Kristi" }))
        return typeface (Role::handwriting);

    if (matches ({ "Bebas Neue" }))
        return typeface (Role::knobLabel);

    return nullptr;
}
} // namespace MachineFonts
