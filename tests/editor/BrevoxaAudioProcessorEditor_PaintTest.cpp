#include "EditorFixture.h"

#include "editor/MachineGeometry.h"
#include "support/Screenshots.h"

namespace
{
namespace G = MachineGeometry;

/** The editor's pixel of a deck position (the editor at its design size). */
juce::Point<int> pixelOf (juce::Point<float> deck)
{
    return (deck + juce::Point<float> (G::deckShiftX, G::deckShiftY)).toInt();
}
} // namespace

class EditorPaintTest : public EditorTest
{
protected:
    /** Plays the single track from the middle of its reel for a moment, so
        that the reels turn and the arms swing. */
    void playMidReel (bool reverse)
    {
        auto* track = engine->getTapeTrack (0);
        track->setPositionSeconds (0.5 * track->getTapeBuffer().getNumSamples()
                                   / track->getSampleRate());
        setParameter (*engine, "REVERSE", reverse ? 1.0f : 0.0f);
        engine->setTransportState (BrevoxaAudioProcessor::playing);
        run (24000);
    }
};

TEST_F (EditorPaintTest, DrawsTheTapeMovingMidReel)
{
    auto& e = makeEditor (1, true);
    playMidReel (false);
    e.runStatusTick();

    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    const auto v = G::centreLine (false);

    // Half the tape on each side: through the flange's cut-outs the dark tape
    // shows inside a radius of 50 units and not beyond it.
    const auto darkAround = [&image] (juce::Point<float> centre, float radius)
    {
        auto dark = 0;

        for (int degrees = 0; degrees < 360; degrees += 3)
        {
            const auto p = pixelOf (
                centre.getPointOnCircumference (radius, juce::degreesToRadians ((float) degrees)));
            dark += image.getPixelAt (p.x, p.y).getBrightness() < 0.3f ? 1 : 0;
        }

        return dark;
    };

    for (const auto& centre : { G::leftReelCentre (v), G::rightReelCentre (v) })
        EXPECT_GT (darkAround (centre, 45.0f), darkAround (centre, 62.0f) + 5)
            << "tape pack at " << centre.toString();

    EXPECT_TRUE (Screenshots::save (image, "machine-vintage-playing"));
}

TEST_F (EditorPaintTest, ShowsReverseOnTheLightFlatMachine)
{
    writeTheme (folders.appData, true);
    auto& e = makeEditor (1, true);
    setParameter (*engine, "LIGHT_GUI", 1.0f);
    playMidReel (true);
    e.runStatusTick();

    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    const auto v = G::centreLine (true);

    // "REVERSE" in red above the heads.
    auto redPixels = 0;
    const auto word = pixelOf ({ v - 50.0f, 136.0f });

    for (int y = word.y; y < word.y + 20; ++y)
        for (int x = word.x; x < word.x + 100; ++x)
            if (image.getPixelAt (x, y).getRed() > 180 && image.getPixelAt (x, y).getGreen() < 110)
                ++redPixels;

    EXPECT_GT (redPixels, 50);
    EXPECT_TRUE (Screenshots::save (image, "machine-reverse-lowcpu"));
}
