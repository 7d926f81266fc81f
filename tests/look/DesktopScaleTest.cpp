/*
 * Checks how desktop scale factors are read from dconf and compared with the displays JUCE
 * reports. The reading tests compile a small database and point the DCONF_PROFILE variable at it,
 * so the settings of the machine running them play no part. The comparison needs no database,
 * since it takes its scales from a function passed in.
 */
#include "look/DesktopScale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** A dconf database of the test's own, compiled by the dconf program from
    `keys` (a key file), that dconf's library reads while this lives. */
class DconfDatabase
{
public:
    explicit DconfDatabase (const juce::String& keys)
    {
        // The order matters: the key file must exist before dconf compiles its folder, and the
        // profile, which names the compiled database, must be in place before the variable points
        // to it.
        folder.getChildFile ("keys").createDirectory();
        folder.getChildFile ("keys").getChildFile ("scale").replaceWithText (keys);
        juce::ChildProcess compile;
        const auto db = folder.getChildFile ("db").getFullPathName();
        // Stays false when the program cannot be started, runs longer than 30 seconds or reports
        // an error; the tests check it before they read anything.
        compiled = compile.start (juce::StringArray{
                       "dconf", "compile", db, folder.getChildFile ("keys").getFullPathName() })
                   && compile.waitForProcessToFinish (30000) && compile.getExitCode() == 0;
        folder.getChildFile ("profile").replaceWithText ("file-db:" + db + "\n");
        setenv ("DCONF_PROFILE", folder.getChildFile ("profile").getFullPathName().toRawUTF8(), 1);
    }

    // The variable belongs to the whole process, so two of these must not live at once: the first
    // to go would take the other's profile away.
    ~DconfDatabase() { unsetenv ("DCONF_PROFILE"); }

    bool compiled = false;

private:
    juce::TemporaryFile temporary;
    // Initialised from `temporary`, so it must stay declared after it.
    juce::File folder{ temporary.getFile() };
};
} // namespace

TEST (DesktopScale, ReadsUbuntusFactorForEachOutputByName)
{
    DconfDatabase db ("[com/ubuntu/user-interface]\nscale-factor={'screen': 12, 'HDMI-1': 16}\n");
    ASSERT_TRUE (db.compiled);

    // The stored number counts eighths: 12 / 8 = 1.5 and 16 / 8 = 2.0. An output that is not
    // listed gives no value, which is different from a scale of 1.
    EXPECT_EQ (DesktopScale::ubuntuDisplayScale ("screen"), 1.5);
    EXPECT_EQ (DesktopScale::ubuntuDisplayScale ("HDMI-1"), 2.0);
    EXPECT_EQ (DesktopScale::ubuntuDisplayScale ("DP-2"), std::nullopt);
}

TEST (DesktopScale, ADesktopThatSetsNoFactorGivesNone)
{
    // Three ways to have no factor: a zero, a value of the wrong type, and a number under another
    // key that must not be taken in its place.
    const char* const keyFiles[] = {
        "[com/ubuntu/user-interface]\nscale-factor={'screen': 0}\n",
        "[com/ubuntu/user-interface]\nscale-factor='screen'\n",
        "[org/gnome/desktop/interface]\nscaling-factor=uint32 2\n",
    };

    for (const auto* keys : keyFiles)
    {
        SCOPED_TRACE (keys);
        DconfDatabase db (keys);
        // Without this check a database that failed to compile would also give no factor, and the
        // test would pass for the wrong reason.
        ASSERT_TRUE (db.compiled);
        EXPECT_EQ (DesktopScale::ubuntuDisplayScale ("screen"), std::nullopt);
    }
}

TEST (DesktopScale, AgreesWhenEachNamedScreenHasItsScale)
{
    const auto display = [] (juce::Point<int> topLeft, double scale)
    {
        juce::Displays::Display d;
        d.topLeftPhysical = topLeft;
        d.scale = scale;
        return d;
    };

    // The displays built above carry no name, so the physical top left corner is what links each
    // of them to an output here.
    const std::vector<DesktopScale::Output> outputs{ { "eDP-1", { 0, 0 } },
                                                     { "HDMI-1", { 2880, 0 } } };
    const auto laptopAt15 = [] (const juce::String& name) -> std::optional<double>
    {
        if (name == "eDP-1")
            return 1.5;

        return std::nullopt;
    };

    struct Case
    {
        const char* name;
        juce::Array<juce::Displays::Display> displays;
        bool agrees;
    };

    // With 1.5 asked for on eDP-1, a display at 1.0 there disagrees. HDMI-1 has no factor, so both
    // 1.0 and 2.0 are accepted for it.
    const Case cases[] = {
        { "read whole", { display ({ 0, 0 }, 1.5), display ({ 2880, 0 }, 1.0) }, true },
        { "the read ran out", { display ({ 0, 0 }, 1.0), display ({ 2880, 0 }, 1.0) }, false },
        { "a screen with no factor keeps its own",
          { display ({ 0, 0 }, 1.5), display ({ 2880, 0 }, 2.0) },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (DesktopScale::agrees (c.displays, outputs, laptopAt15), c.agrees);
    }
}
