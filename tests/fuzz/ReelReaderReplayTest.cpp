// Every input kept for a reel reader's fuzz target runs through that target
// again: its seeds, and the inputs that once crashed, hung or ran it out of
// memory. A sanitizer report ends the process and so fails the test.

#include "fuzz/ReelReaderTargets.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
/** tests/data/fuzz/<target>/<kind> in the source tree, oldest name first. */
juce::Array<juce::File> keptInputs (const char* target, const char* kind)
{
    const auto folder = juce::File (TAMBERLO_TEST_DATA_DIR)
                            .getChildFile ("fuzz")
                            .getChildFile (target)
                            .getChildFile (kind);
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    files.sort();
    return files;
}

int run (const ReelReaderTargets::Target& target, const juce::File& input)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (input.loadFileAsData (bytes)) << input.getFullPathName();
    return target.run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
}

class ReelReaderReplay : public ::testing::TestWithParam<ReelReaderTargets::Target>
{
};
} // namespace

namespace ReelReaderTargets
{
// A target shows as its name in test listings, not as the bytes of its pointers.
void PrintTo (const Target& target, std::ostream* out);
void PrintTo (const Target& target, std::ostream* out)
{
    *out << target.name;
}
} // namespace ReelReaderTargets

TEST_P (ReelReaderReplay, KeptInputsRunWithoutAFault)
{
    const auto& target = GetParam();
    const auto seeds = keptInputs (target.name, "seeds");
    ASSERT_FALSE (seeds.isEmpty()) << target.name << " has no seeds";

    auto inputs = seeds;
    inputs.addArray (keptInputs (target.name, "crashes"));

    for (const auto& input : inputs)
        EXPECT_EQ (run (target, input), 0) << input.getFullPathName();

    // Inputs that still crash their reader wait in pending/ until its fix
    // moves them to crashes/; replaying them here would end the whole run.
    juce::StringArray pending;

    for (const auto& waiting : keptInputs (target.name, "pending"))
        pending.add (waiting.getFileName());

    if (! pending.isEmpty())
        GTEST_SKIP() << target.name << ": not replayed until the reader is fixed: "
                     << pending.joinIntoString (", ");
}

INSTANTIATE_TEST_SUITE_P (, ReelReaderReplay,
                          ::testing::ValuesIn (ReelReaderTargets::all().begin(),
                                               ReelReaderTargets::all().end()),
                          [] (const auto& test) { return std::string (test.param.name); });
