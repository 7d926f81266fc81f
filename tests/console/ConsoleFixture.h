#pragma once

#include "console/StudioConsoleComponent.h"
#include "look/TestScreenContext.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

/** A console on an engine, built without a window or an editor (a test
    context stands in) at the vintage design size. */
class ConsoleFixture : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Short tapes: these tests look at the console, not at the tape's length.
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        console.reset();
        context.reset();
        EngineFixture::TearDown();
    }

    StudioConsoleComponent& makeConsole (int tracks, bool prepared = false)
    {
        engine->createTapeTracks (tracks);

        if (prepared)
            prepare (shape);

        console.reset(); // before the context it holds
        context = std::make_unique<TestScreenContext> (*engine);
        console = std::make_unique<StudioConsoleComponent> (*context);
        console->setSize (760, 1020);
        return *console;
    }

    ChannelStripComponent& strip (int index) { return *console->getStrip (index); }

    float value (const juce::String& id) const
    {
        return engine->parameters.getParameter (id)->getValue();
    }

    /** A click as the user makes it: the framework delivers it as a message. */
    static void click (juce::Button& button, juce::ModifierKeys mods = {})
    {
        juce::ModifierKeys::currentModifiers = mods;
        button.triggerClick();
        runMessageLoop (20);
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Runs blocks whose input channel c carries the constant level[c]. */
    void runLevels (const std::vector<float>& levels, int numSamples)
    {
        run (numSamples,
             [&] (int channel, int)
             {
                 return juce::isPositiveAndBelow (channel, (int) levels.size())
                            ? levels[(size_t) channel]
                            : 0.0f;
             });
    }

    std::unique_ptr<TestScreenContext> context;
    std::unique_ptr<StudioConsoleComponent> console;
};
