#include "ContrastSweep.h"

#include "TextRuns.h"

#include "editor/BrevoxaAudioProcessorEditor.h"
#include "look/TextSizes.h"

#include <gtest/gtest.h>

namespace ContrastSweep
{
namespace
{
bool isActive (const juce::Component& c, const juce::Component& root)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        // The framework disables a menu bar while another window has the
        // focus: its menus still open and its names are still read.
        const auto disabled =
            ! p->isEnabled() && dynamic_cast<const juce::MenuBarComponent*> (p) == nullptr;

        // The root is read as painted, shown on the desktop or not.
        if ((! p->isVisible() && p != &root) || disabled || p->getAlpha() < 0.5f)
            return false;

        if (p == &root)
            return true;
    }

    return false;
}

/** A component and the text it shows, for a failure's message. */
juce::String describe (const juce::Component* c)
{
    juce::String text;

    if (auto* label = dynamic_cast<const juce::Label*> (c))
        text = label->getText();
    else if (auto* button = dynamic_cast<const juce::Button*> (c))
        text = button->getButtonText();

    juce::String id;

    for (auto* p = c; p != nullptr && id.isEmpty(); p = p->getParentComponent())
        id = p->getComponentID().isNotEmpty() ? p->getComponentID() : p->getName();

    return (c != nullptr ? juce::String (typeid (*c).name()) : juce::String ("?")) + " \"" + text
           + "\" in \"" + id + "\"";
}

/** The deepest active component of `root` that holds `area`'s centre. */
const juce::Component* holderOf (juce::Component& root, juce::Rectangle<int> area)
{
    const juce::Component* holder = &root;
    auto centre = area.getCentre();

    for (auto found = true; found;)
    {
        found = false;

        for (auto* child : holder->getChildren())
        {
            const auto local = child->getLocalPoint (&root, centre);
            bool interceptsSelf = false, interceptsChildren = false;
            child->getInterceptsMouseClicks (interceptsSelf, interceptsChildren);

            // Skipping overlays that take no clicks, such as the tab bar's strip.
            if (child->isVisible() && child->getLocalBounds().contains (local)
                && (interceptsSelf || interceptsChildren))
            {
                holder = child;
                found = true;
            }
        }
    }

    return holder;
}

/** An area of a picture painted at `scale`, in the painted component's own units. */
juce::Rectangle<int> inRoot (juce::Rectangle<int> area, float scale)
{
    return (area.toFloat() / scale).getSmallestIntegerContainer();
}

float readingOf (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour text)
{
    // Light text: lighter than the middle of what lies around it.
    std::vector<float> levels;
    const auto clipped = area.getIntersection (picture.getBounds());

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            levels.push_back (ColourContrast::luminance (picture.getPixelAt (x, y)));

    if (levels.empty())
        return 21.0f;

    std::nth_element (levels.begin(), levels.begin() + (long) levels.size() / 2, levels.end());
    const auto ground = levels[levels.size() / 2];
    return textContrastBehindLetters (picture, area, ColourContrast::luminance (text) > ground);
}

void readOnce (juce::Component& root, float scale, const juce::String& state,
               std::vector<Unreadable>& found)
{
    // A text that reads no better in the other state is told once.
    const auto told = found;
    const auto add = [&found, &told, &state] (const juce::String& what, float ratio)
    {
        for (const auto& t : told)
            if (t.what == what && std::abs (t.ratio - ratio) < 0.01f)
                return;

        found.push_back ({ what + state, ratio });
    };

    const TextRuns runs (root, scale);
    const auto& picture = runs.getPicture();
    const auto inPicture = [scale] (juce::Rectangle<int> area)
    { return (area.toFloat() * scale).getSmallestIntegerContainer(); };

    const auto note = [&] (juce::Rectangle<int> area, juce::Colour text, const juce::Component* c)
    {
        const auto ratio = readingOf (picture, area, text);

        if (ratio < ColourContrast::readableText)
            add (describe (c) + " at " + area.toString(), ratio);
    };

    for (const auto& run : runs.readableRuns (0.0f))
    {
        const auto* holder = holderOf (root, inRoot (run.area, scale));
        // A faded text is an inactive control's, except on a menu bar, whose
        // names the framework fades while another window has the focus.
        const auto faded = run.colour.getFloatAlpha() < 0.5f
                           && dynamic_cast<const juce::MenuBarComponent*> (holder) == nullptr;

        if (! faded && isActive (*holder, root))
            note (run.area.expanded (2), run.colour, holder);
    }

    // Captions a look may draw as a path, read where they sit: the middle of the key.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
            walk (*child);

        auto* button = dynamic_cast<juce::Button*> (&c);

        if (button == nullptr || button->getButtonText().isEmpty() || ! isActive (c, root))
            return;

        const auto area = inPicture (root.getLocalArea (&c, c.getLocalBounds()));
        const auto caption = area.reduced (area.getWidth() / 8, area.getHeight() / 4)
                                 .getIntersection (picture.getBounds());

        if (caption.getWidth() < 4 || caption.getHeight() < 4)
            return;

        // Judged on the key's face too: a halo round the letters is not their ground.
        const auto face =
            area.reduced (juce::roundToInt (3.0f * scale)).getIntersection (picture.getBounds());
        const auto ratio = textContrastEitherWay (picture, caption, face);

        if (ratio < ColourContrast::readableText)
            add (describe (&c) + " at " + caption.toString(), ratio);
    };
    walk (root);
}
} // namespace

std::vector<Unreadable> unreadableTexts (juce::Component& component, float screenScale)
{
    std::vector<Unreadable> found;
    readOnce (component, screenScale, {}, found);

    // Every button the other way round, then back as it was.
    std::vector<std::pair<juce::Component::SafePointer<juce::Button>, bool>> buttons;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            buttons.emplace_back (button, button->getToggleState());

        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (component);

    for (auto& [button, on] : buttons)
        if (button != nullptr)
            button->setToggleState (! on, juce::dontSendNotification);

    readOnce (component, screenScale, " (toggled)", found);

    for (auto& [button, on] : buttons)
        if (button != nullptr)
            button->setToggleState (on, juce::dontSendNotification);

    return found;
}

std::vector<TooSmall> tooSmallTexts (juce::Component& component, float screenScale)
{
    std::vector<TooSmall> found;
    const TextRuns runs (component, screenScale);

    for (const auto& run : runs.readableRuns (0.0f))
    {
        const auto* holder = holderOf (component, inRoot (run.area, screenScale));
        const auto faded = run.colour.getFloatAlpha() < 0.5f
                           && dynamic_cast<const juce::MenuBarComponent*> (holder) == nullptr;

        // A hair under the least height is rounding, not a smaller text.
        if (! faded && isActive (*holder, component)
            && run.capHeight < TextSizes::leastCapHeight - 0.01f)
            found.push_back (
                { describe (holder) + " at " + inRoot (run.area, screenScale).toString(),
                  run.capHeight });
    }

    return found;
}

float screenScaleOf (const juce::Component& component)
{
    return juce::Component::getApproximateScaleFactorForComponent (&component);
}

void writeTheme (const juce::File& appData, const ContrastLook& look)
{
    appData.createDirectory();
    juce::XmlElement theme ("THEME");
    theme.setAttribute ("useModernUI", look.flat);
    theme.setAttribute ("isDark", look.dark);
    theme.setAttribute ("showDustCover", false);
    ASSERT_TRUE (theme.writeTo (appData.getChildFile ("modern_theme.xml")));
}

void inEveryContrastLook (
    BrevoxaAudioProcessor& engine, const juce::File& appData,
    const std::function<void (const ContrastLook&, BrevoxaAudioProcessorEditor&)>& check)
{
    for (const auto& c : contrastLooks)
    {
        SCOPED_TRACE (c.name);
        writeTheme (appData, c);

        BrevoxaAudioProcessorEditor editor (engine);
        editor.setSize (EditorLayout::designWidth, EditorLayout::designHeight);
        editor.showMachine();
        ASSERT_EQ (editor.isModernUI(), c.flat);
        check (c, editor);
    }
}
} // namespace ContrastSweep
