/*
 * Runs the engine's preset installation into a temporary folder and inspects the XML files it
 * leaves there. The table in categories gives, for each preset folder, the number of files and the
 * attributes with their order and ranges; presetFile finds a single preset by category and name.
 * The last two tests put the folder into a state a user could have made, before or between
 * installations, and check what is left alone. Each test has its own TempFolder, so none sees
 * another's files.
 */
#include "devices/FactoryPresets.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// Both bounds are allowed values. The integer flag adds a check on the text itself: digits and a
// minus sign only, so 2.0 would fail although its value is whole.
struct Range
{
    double low, high;
    bool integer;
};

using Attributes = std::vector<std::pair<const char*, Range>>;

/** Every attribute of a category in file order, with its parameter's range. */
struct Category
{
    const char* name;
    const char* folder;
    // The number of files expected in the folder. Adding or removing a preset means changing this
    // as well as the total of 72 in the first test.
    int presets;
    Attributes attributes;
};

// Ranges that several attributes share. The two attack ranges differ only at the bottom: 1 for the
// envelopes that use envAttack, 2 for those that use ampAttack.
const Range level{ 0, 1, false }, envAttack{ 1, 5000, false }, ampAttack{ 2, 5000, false },
    envTime{ 10, 5000, false }, cutoff{ 20, 20000, false }, res{ 0, 0.95, false },
    envMod{ 0, 10000, false }, cents{ -100, 100, false };

// The table is built on the first call and then kept. The order of its attribute rows counts,
// since the first test compares them with the file by position.
const std::vector<Category>& categories()
{
    // One name can have different ranges in different categories: fEnvA goes to 5000 for the
    // synthesizers but to 2000 for the slide instrument. Where both bounds are equal, as for
    // osc2LfoMode and osc2KeyTrack, a single value is allowed.
    static const std::vector<Category> all{
        { "mono synthesizer",
          FactoryPresets::monoSynthCategory,
          21,
          { { "globalOctave", { -3, 3, true } },
            { "globalTune", cents },
            { "osc1Wave", { 0, 2, true } },
            { "osc2Wave", { 0, 2, true } },
            { "osc2Tune", { -24, 24, false } },
            { "osc1Mix", level },
            { "osc2Mix", level },
            { "noiseMix", level },
            { "synthGlide", { 0, 1000, false } },
            { "synthCutoff", cutoff },
            { "synthRes", res },
            { "synthEnvMod", envMod },
            { "fEnvA", envAttack },
            { "fEnvD", envTime },
            { "fEnvS", level },
            { "fEnvR", envTime },
            { "aEnvA", ampAttack },
            { "aEnvD", envTime },
            { "aEnvS", level },
            { "aEnvR", envTime },
            { "lfoRate", { 0.1, 50, false } },
            { "lfoAmt", level },
            { "lfoTarget", { 0, 1, true } } } },
        { "poly synthesizer",
          FactoryPresets::polySynthCategory,
          21,
          { { "masterVol", { 0, 2, false } },
            { "globalTune", cents },
            { "glide", { 0, 1000, false } },
            { "velSens", level },
            { "polyModFEnvFreqA", { 0, 24, false } },
            { "polyModOscBFreqA", { 0, 24, false } },
            { "polyModOscBFilter", level },
            { "polyModOscBPW", level },
            { "osc1Octave", { -2, 2, true } },
            { "osc1Wave", { 0, 3, true } },
            { "osc1PW", { 0.05, 0.95, false } },
            { "osc1Mix", level },
            { "syncMode", { 0, 1, true } },
            { "osc2LfoMode", { 0, 0, true } },
            { "osc2KeyTrack", { 1, 1, true } },
            { "osc2Octave", { -2, 2, true } },
            { "osc2Wave", { 0, 3, true } },
            { "osc2Fine", cents },
            { "osc2PW", { 0.05, 0.95, false } },
            { "osc2Mix", level },
            { "noiseMix", level },
            { "synthCutoff", cutoff },
            { "synthRes", res },
            { "synthEnvMod", envMod },
            { "filterKeyTrack", level },
            { "fEnvA", envAttack },
            { "fEnvD", envTime },
            { "fEnvS", level },
            { "fEnvR", envTime },
            { "aEnvA", ampAttack },
            { "aEnvD", envTime },
            { "aEnvS", level },
            { "aEnvR", envTime },
            { "lfoWave", { 0, 3, true } },
            { "lfoRate", { 0.01, 50, false } },
            { "lfoAmt", level },
            { "lfoTarget", { 0, 2, true } } } },
        { "slide instrument",
          FactoryPresets::slideCategory,
          20,
          { { "masterVol", level },
            { "slidePitch", { 36, 84, false } },
            { "globalOctave", { -3, 3, true } },
            { "waveShape", { 0, 2, true } },
            { "osc2Wave", { 0, 2, true } },
            { "osc1Mix", level },
            { "osc2Mix", level },
            { "osc2Tune", { -24, 24, false } },
            { "osc2Fine", cents },
            { "gateLatch", { 0, 1, true } },
            { "filterType", { 0, 2, true } },
            { "synthCutoff", cutoff },
            { "synthRes", res },
            { "synthEnvMod", envMod },
            { "fEnvA", { 1, 2000, false } },
            { "fEnvD", { 10, 2000, false } },
            { "fEnvS", level },
            { "fEnvR", { 10, 2000, false } },
            { "aEnvA", { 2, 2000, false } },
            { "aEnvD", { 10, 2000, false } },
            { "aEnvS", level },
            { "aEnvR", { 10, 2000, false } },
            { "lfoRate", { 1, 20, false } },
            { "lfoAmt", { 0, 2, false } },
            { "lfoDelay", { 0, 2000, false } },
            { "lfoAttack", { 0, 2000, false } } } },
        { "stage keyboard",
          FactoryPresets::stageKeyboardCategory,
          10,
          { { "masterVol", { 0, 2, false } },
            { "model", { 0, 5, true } },
            { "drive", level },
            { "bass", { -1, 1, false } },
            { "treble", { -1, 1, false } },
            { "tremRate", { 0.1, 15, false } },
            { "tremDepth", level } } },
    };
    return all;
}

/** The first-run job's presets, written as the engine writes them. */
void installAll (const juce::File& appData)
{
    // A failure is recorded with the engine's message but does not stop the test, so the checks
    // that follow still show which files are wrong. Some tests call this on a folder that already
    // holds files; success is expected there too.
    const auto result = BrevoxaAudioProcessor::installFactoryPresets (appData);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
}

juce::File presetFile (const juce::File& appData, const char* category, const char* name)
{
    // The file name is the preset's name, spaces included, with the extension added.
    return FactoryPresets::categoryFolder (appData, category)
        .getChildFile (juce::String (name) + ".xml");
}
} // namespace

TEST (FactoryPresets, FirstStartWritesEveryPresetWithItsAttributesInOrderAndInRange)
{
    TempFolder appData;
    installAll (appData.get());

    int total = 0;

    for (const auto& c : categories())
    {
        SCOPED_TRACE (c.name);
        const auto files = FactoryPresets::categoryFolder (appData.get(), c.folder)
                               .findChildFiles (juce::File::findFiles, false, "*.xml");
        // Stops the test if a folder has too few or too many files. The check on each file follows
        // only when the count is right.
        ASSERT_EQ (files.size(), c.presets);
        total += files.size();

        for (const auto& file : files)
        {
            SCOPED_TRACE (file.getFileName().toStdString());
            const auto text = file.loadFileAsString();
            // The raw text is checked because parsing drops the declaration and the line ending.
            // The first line has to end with a carriage return and a line feed.
            EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

            const auto xml = juce::parseXML (text);
            // Has to stop the test: malformed text gives a null pointer, which the next lines
            // would dereference.
            ASSERT_NE (xml, nullptr);
            EXPECT_TRUE (xml->hasTagName (FactoryPresets::presetTag));
            EXPECT_EQ (xml->getNumChildElements(), 0);
            // Must come before the loop, and must stop the test when it fails, because the loop
            // uses the file's attribute index to read the table. One attribute too many would read
            // past the table's end.
            ASSERT_EQ (xml->getNumAttributes(), (int) c.attributes.size());

            for (int i = 0; i < xml->getNumAttributes(); ++i)
            {
                const auto& [name, range] = c.attributes[(size_t) i];
                SCOPED_TRACE (name);
                // Comparing by position fails when two attributes have changed places, even if
                // both are present and in range.
                EXPECT_EQ (xml->getAttributeName (i), name);

                const auto value = xml->getAttributeValue (i);
                if (range.integer)
                {
                    EXPECT_TRUE (value.containsOnly ("-0123456789")) << value;
                }
                EXPECT_GE (value.getDoubleValue(), range.low);
                EXPECT_LE (value.getDoubleValue(), range.high);
                // Numbers are the framework's plain text of the value: no
                // trailing zeros, no exponent.
                EXPECT_EQ (value, juce::String (value.getDoubleValue()));
            }
        }
    }

    // 21 mono, 21 poly, 20 slide and 10 stage keyboard presets.
    EXPECT_EQ (total, 72);
}

TEST (FactoryPresets, TabledValuesAreWrittenAsTheirNumberTexts)
{
    TempFolder appData;
    installAll (appData.get());

    // Holds only the attributes picked for the check; others in the file are not looked at. A map
    // sorts its names, so order plays no part here and is left to the test above.
    struct Case
    {
        const char* category;
        const char* preset;
        std::map<juce::String, juce::String> values;
    };

    // The values are texts, not numbers, so a file with 0.880 or 6000.0 would fail although the
    // number is the same. The picks include negative, whole and fractional values.
    const std::vector<Case> cases{
        { FactoryPresets::monoSynthCategory,
          "Acid Squelch",
          { { "globalOctave", "-1" },
            { "synthRes", "0.88" },
            { "synthEnvMod", "6000" },
            { "osc1Mix", "1" },
            { "synthCutoff", "80" } } },
        { FactoryPresets::monoSynthCategory,
          "Dubstep Wobble",
          { { "osc2Tune", "-12" }, { "lfoRate", "6.5" }, { "lfoTarget", "1" } } },
        { FactoryPresets::polySynthCategory,
          "Lush PWM Pad",
          { { "osc1PW", "0.2" },
            { "osc2Fine", "-12" },
            { "noiseMix", "0.05" },
            { "lfoRate", "0.4" },
            { "lfoTarget", "2" } } },
        { FactoryPresets::slideCategory,
          "Fretless Bass",
          { { "slidePitch", "36" }, { "globalOctave", "-1" }, { "synthCutoff", "150" } } },
        { FactoryPresets::stageKeyboardCategory,
          "Sixties Transistor",
          { { "masterVol", "0.9" }, { "model", "5" }, { "treble", "0.5" }, { "tremRate", "8" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        // Parsed from the file on disk. A wrong category or preset name leads to a file that is
        // not there, and the null check then ends the test.
        const auto xml = juce::parseXML (presetFile (appData.get(), c.category, c.preset));
        ASSERT_NE (xml, nullptr);

        for (const auto& [name, text] : c.values)
            EXPECT_EQ (xml->getStringAttribute (name), text) << name;
    }
}

TEST (FactoryPresets, ADeletedPresetReturnsAndAUsersFileStays)
{
    TempFolder appData;
    installAll (appData.get());

    const auto deleted =
        presetFile (appData.get(), FactoryPresets::stageKeyboardCategory, "Saloon Tack");
    // Read before the file is deleted, since it is what the restored file has to match character
    // for character.
    const auto factoryText = deleted.loadFileAsString();
    // If the file could not be deleted, the comparison at the end would pass without showing
    // anything, so the test stops here.
    ASSERT_TRUE (deleted.deleteFile());

    const auto edited =
        presetFile (appData.get(), FactoryPresets::monoSynthCategory, "Acid Squelch");
    // A valid preset with one of the 23 attributes of its category. An installer that completed or
    // replaced short presets would change this text.
    const juce::String usersText = "<PRESET globalOctave=\"2\"/>";
    ASSERT_TRUE (edited.replaceWithText (usersText));

    // Any file of a preset's name counts as present; its content is never read.
    const auto odd = presetFile (appData.get(), FactoryPresets::monoSynthCategory, "Sub Rumble");
    ASSERT_TRUE (odd.replaceWithText ("not a preset"));

    // The second run meets one missing file and two changed ones. It must report success and write
    // only the missing one.
    installAll (appData.get());

    EXPECT_EQ (deleted.loadFileAsString(), factoryText);
    EXPECT_EQ (edited.loadFileAsString(), usersText);
    EXPECT_EQ (odd.loadFileAsString(), "not a preset");
}

TEST (FactoryPresets, AFolderUnderAPresetsNameIsLeftAndTheRestWritten)
{
    TempFolder appData;
    // The path ends in .xml like a preset's, but a folder is created there, so the preset cannot
    // be written under its name.
    const auto blocker =
        presetFile (appData.get(), FactoryPresets::polySynthCategory, "Starlit Shimmer");
    ASSERT_TRUE (blocker.createDirectory());

    // The helper expects success, so a blocked name must not count as an error, and it must not
    // end the run before the other presets are written.
    installAll (appData.get());

    EXPECT_TRUE (blocker.isDirectory()); // the user's, not replaced
    // Only files are counted, so the folder does not add to the number although its name matches
    // the pattern: 21 presets less the blocked one is 20.
    EXPECT_EQ (FactoryPresets::categoryFolder (appData.get(), FactoryPresets::polySynthCategory)
                   .getNumberOfChildFiles (juce::File::findFiles, "*.xml"),
               20);
}
