/*
 * Fits the fixed-size effect face into the editor's window and picks the look it wears. A resize
 * changes the content's transform and leaves its bounds alone; painting derives the chassis area
 * from the same transform, so picture and controls line up. The type of the application's default
 * look decides between flat and hardware, and a change of look or parent runs that choice again.
 */
#include "BuiltInEffectEditor.h"

#include "look/ModernLookAndFeel.h"

namespace
{
ModernLookAndFeel* defaultFlatLook()
{
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}
} // namespace

BuiltInEffectEditor::BuiltInEffectEditor (BrevoxaAudioProcessor& engine, int type,
                                          std::shared_ptr<SlotRack::InsertPlugin> slot)
    : content (engine, type, std::move (slot))
{
    using namespace EffectPanelGeometry;
    content.setBounds (0, 0, layerWidth, layerHeight);
    addAndMakeVisible (content);
    setSize (layerWidth, layerHeight);
    chooseLook();
}

BuiltInEffectEditor::~BuiltInEffectEditor()
{
    // Clearing the look calls lookAndFeelChanged(), which would put ownLook back on a component
    // being destroyed, so the flag must be set first.
    beingDestroyed = true;
    setLookAndFeel (nullptr);
}

juce::AffineTransform BuiltInEffectEditor::faceTransform (int width, int height) noexcept
{
    using namespace EffectPanelGeometry;
    // For 1400 x 800 the ratios are 2 and about 2.26, so the scale is 2 and the 92 spare pixels of
    // height become 46 above and 46 below.
    const auto s =
        juce::jmin ((float) width / (float) layerWidth, (float) height / (float) layerHeight);
    return juce::AffineTransform::scale (s).translated (((float) width - layerWidth * s) / 2.0f,
                                                        ((float) height - layerHeight * s) / 2.0f);
}

juce::Rectangle<int> BuiltInEffectEditor::faceArea (juce::Rectangle<int> bounds) noexcept
{
    using namespace EffectPanelGeometry;
    // The position of `bounds` is dropped: the result is relative to the editor's own origin.
    return juce::Rectangle<float> (0.0f, 0.0f, (float) layerWidth, (float) layerHeight)
        .transformedBy (faceTransform (bounds.getWidth(), bounds.getHeight()))
        .toNearestInt();
}

juce::Colour BuiltInEffectEditor::barColour()
{
    if (auto* flat = defaultFlatLook())
        return ModernLookAndFeel::isDark (flat->cBg) ? juce::Colours::black : flat->cBg;

    return juce::Colour (0xffa0a0a0);
}

void BuiltInEffectEditor::chooseLook()
{
    if (beingDestroyed)
        return;

    juce::LookAndFeel* wanted = defaultFlatLook();

    if (wanted == nullptr)
        wanted = &ownLook;

    // setLookAndFeel() leads back here through lookAndFeelChanged(); this comparison ends the
    // recursion.
    if (&getLookAndFeel() != wanted)
        setLookAndFeel (wanted);
}

void BuiltInEffectEditor::lookAndFeelChanged()
{
    chooseLook();
}

void BuiltInEffectEditor::parentHierarchyChanged()
{
    chooseLook();
}

void BuiltInEffectEditor::resized()
{
    content.setTransform (faceTransform (getWidth(), getHeight()));
}

void BuiltInEffectEditor::paint (juce::Graphics& g)
{
    g.fillAll (barColour());

    // The chassis is drawn here, outside the face's scaling, from a copy at
    // the size shown: pixel for pixel, which costs a fraction of a stretch.
    if (defaultFlatLook() == nullptr)
        chassis.draw (g, faceArea (getLocalBounds()));
}
