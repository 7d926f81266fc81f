#include "plugins/PluginCatalogue.h"
#include "plugins/UnscannedPluginFiles.h"
#include "pluginscreens/PluginLibraryMenu.h"
#include "pluginscreens/PluginManagerWindow.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{
juce::PluginDescription describe (int i, int makers)
{
    juce::PluginDescription d;
    d.name = "Plug-in " + juce::String (i);
    d.manufacturerName = "Maker " + juce::String (i % makers);
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = "/usr/lib/vst3/Plug-in " + juce::String (i) + ".vst3";
    d.uniqueId = i + 1;
    return d;
}

/** A catalogue in a scratch folder whose list knows `count` plug-ins. */
struct ManagerRig
{
    explicit ManagerRig (int count)
    {
        for (int i = 0; i < count; ++i)
            catalogue.knownPluginList.addType (describe (i, 200));
    }

    ~ManagerRig() { root.deleteRecursively(); }

    juce::File root = benchFolder ("tamberlo-bench-manager");
    PluginCatalogue catalogue{ root.getChildFile ("appdata") };
};

void paintInto (juce::Image& image, juce::Component& content)
{
    juce::Graphics g (image);
    content.paintEntireComponent (g, true);
}

// Goal: one typed character (filter, rows, the window painted) within 8 ms,
// half a 60 Hz frame, and /2000 at most 3x /20 in the same run.
void BM_ManagerKeystroke (benchmark::State& state)
{
    ManagerRig rig ((int) state.range (0));
    auto* window = new PluginManagerWindow (rig.catalogue, {});
    auto& content = *window->getContentComponent();
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
    paintInto (image, content);

    int typed = 0;
    for (auto _ : state)
    {
        // Typing and taking back one character, in turn; the field's own change
        // message would come later from the loop, so the filter runs here.
        window->getSearchField().setText (++typed % 2 == 1 ? "1" : "", false);
        window->refreshFilter();
        paintInto (image, content);
        benchmark::DoNotOptimize (image.getPixelAt (10, 60));
    }

    delete window;
}
BENCHMARK (BM_ManagerKeystroke)->Arg (20)->Arg (2000)->Unit (benchmark::kMillisecond);

// Goal: the manager built on 2,000 known plug-ins and first painted within 50 ms.
void BM_ManagerOpen (benchmark::State& state)
{
    ManagerRig rig ((int) state.range (0));

    for (auto _ : state)
    {
        auto* window = new PluginManagerWindow (rig.catalogue, {});
        auto& content = *window->getContentComponent();
        juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
        paintInto (image, content);
        benchmark::DoNotOptimize (image.getPixelAt (10, 60));

        state.PauseTiming();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ManagerOpen)->Arg (2000)->Unit (benchmark::kMillisecond);

/** 2,000 folders of ten entries each: one plug-in bundle and nine other files. */
struct DiskTree
{
    DiskTree()
    {
        if (root.isDirectory())
            return;

        for (int f = 0; f < 2000; ++f)
        {
            const auto folder = root.getChildFile ("folder " + juce::String (f));
            folder.getChildFile ("Plug-in " + juce::String (f) + ".vst3/Contents/x86_64-linux/p.so")
                .create();
            for (int i = 0; i < 9; ++i)
                folder.getChildFile ("readme " + juce::String (i) + ".txt").create();
        }
    }

    /** Half the bundles known, and as many ids known from elsewhere. */
    UnscannedPluginFiles::Snapshot snapshot() const
    {
        UnscannedPluginFiles::Snapshot s;
        s.customFolders.add (root.getFullPathName());
        s.customFoldersOnly = true;
        for (int f = 0; f < 2000; f += 2)
            s.knownIds.add (root.getChildFile ("folder " + juce::String (f))
                                .getChildFile ("Plug-in " + juce::String (f) + ".vst3")
                                .getFullPathName());
        for (int i = 0; i < 1000; ++i)
            s.knownIds.add ("/elsewhere/Known " + juce::String (i) + ".vst3");
        return s;
    }

    juce::File root = benchFolder ("tamberlo-bench-disk-search");
};

// Goal: at most 2x BM_DiskWalk, a plain recursive walk of the same tree.
void BM_DiskSearch (benchmark::State& state)
{
    const DiskTree tree;
    const auto snapshot = tree.snapshot();

    for (auto _ : state)
    {
        const auto found = UnscannedPluginFiles::findUnscannedPluginFiles (snapshot);
        if (found.size() != 1000)
            state.SkipWithError ("the search found the wrong number of new plug-ins");
        benchmark::DoNotOptimize (found.data());
    }
}
BENCHMARK (BM_DiskSearch)->Unit (benchmark::kMillisecond);

void BM_DiskWalk (benchmark::State& state)
{
    const DiskTree tree;
    const std::filesystem::path root (tree.root.getFullPathName().toStdString());

    for (auto _ : state)
    {
        size_t entries = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator (root))
            entries += entry.is_directory() ? 1u : 2u;
        benchmark::DoNotOptimize (entries);
    }
}
BENCHMARK (BM_DiskWalk)->Unit (benchmark::kMillisecond);

// Goal: the rack's effect menu over 2,000 plug-ins of 200 makers within 10 ms.
void BM_LibraryMenu (benchmark::State& state)
{
    juce::Array<juce::PluginDescription> list;
    for (int i = 0; i < (int) state.range (0); ++i)
        list.add (describe (i, 200));

    for (auto _ : state)
    {
        const PluginLibraryMenu menu (list, PluginLibraryMenu::Variant::rack, 1);
        auto built = menu.build();
        benchmark::DoNotOptimize (built.getNumItems());
    }
}
BENCHMARK (BM_LibraryMenu)->Arg (2000)->Unit (benchmark::kMillisecond);
} // namespace
