// Writes every fuzz target's seeds with the project's own writers, into
// <folder>/<target>/seeds (emptied first). scripts/fuzz runs it into the build
// folder on each run; run into tests/data/fuzz, it renews the kept seeds.

#include "ReelReaderTargets.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    for (const auto& target : ReelReaderTargets::all())
    {
        const auto seeds = out.getChildFile (target.name).getChildFile ("seeds");

        if (! seeds.deleteRecursively() || seeds.createDirectory().failed())
        {
            std::fprintf (stderr, "cannot make %s\n", seeds.getFullPathName().toRawUTF8());
            return 1;
        }

        target.writeSeeds (seeds);
        std::printf ("%s: %d seeds\n", target.name,
                     seeds.getNumberOfChildFiles (juce::File::findFiles));
    }

    return 0;
}
