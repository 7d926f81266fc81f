#include "reels/ReelFiles.h"
#include "reels/TapeListing.h"
#include "support/CaseRig.h"

#include <benchmark/benchmark.h>

namespace
{
/** A library of `count` small reels, each with its pointer and settings file,
    read once as the tape room's refresh reads it. */
struct ListingRig
{
    explicit ListingRig (int count)
    {
        library.deleteRecursively();
        library.createDirectory();

        for (int i = 0; i < count; ++i)
            ReelFiles::createReelFolder (
                library, (i % 3 == 0 ? "Tape " : "Song ") + juce::String (i), 600.0, 44100.0, 8);

        listing.read (library);
    }

    ~ListingRig() { library.deleteRecursively(); }

    const juce::File library = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("tamberlo-bench-listing");
    TapeListing listing;
};
} // namespace

// One keystroke in the tape room's search box: the rows last read from disk
// filtered by the text and sorted. Goal: within 50 ms for 300 reels.
void BM_SearchKeystroke (benchmark::State& state)
{
    auto& rig = caseRig<ListingRig> ((int) state.range (0));
    const juce::String texts[] = { "t", "ta", "tap", "tape", "tape 1", "" };
    size_t i = 0;

    for (auto _ : state)
    {
        auto rows = rig.listing.rows (texts[i++ % std::size (texts)], TapeListing::Order::name);
        benchmark::DoNotOptimize (rows.size());
    }
}
BENCHMARK (BM_SearchKeystroke)->Arg (300)->Unit (benchmark::kMillisecond)->UseRealTime();

// A refresh that reads the disk (after a create, rename, sort change, ...),
// for comparison with the keystroke.
void BM_ListingRead (benchmark::State& state)
{
    auto& rig = caseRig<ListingRig> ((int) state.range (0));

    for (auto _ : state)
    {
        rig.listing.read (rig.library);
        benchmark::DoNotOptimize (rig.listing.all().size());
    }
}
BENCHMARK (BM_ListingRead)->Arg (300)->Unit (benchmark::kMillisecond)->UseRealTime();
