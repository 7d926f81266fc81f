/*
 * Checks which reel names may become a folder in the library. One table of names drives two tests:
 * the first holds it against check and the stricter checkNew, the second against the folder built
 * from the name. The last test looks at the reserved names on their own, where letter case counts.
 */
#include "reels/ReelName.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
struct NameCase
{
    const char* name;
    juce::String reelName;
    bool acceptedByCheck;
    bool acceptedByCheckNew;
};

// A row with true and then false is a name that check lets through and checkNew refuses:
// "Untitled" alone, or a name that ends in the recovered mark. The accented name goes through
// CharPointer_UTF8 because a juce::String made from a plain literal expects ASCII.
const NameCase nameCases[] = {
    { "plain", "Song for Ada", true, true },
    { "inner dots and unicode", juce::String (juce::CharPointer_UTF8 ("v1.2 \xc3\xa9t\xc3\xa9")),
      true, true },
    { "empty", "", false, false },
    { "slash", "a/b", false, false },
    { "backslash", "a\\b", false, false },
    { "drive colon", "C:evil", false, false },
    { "parent", "..", false, false },
    { "self", ".", false, false },
    { "parent path", "../outside", false, false },
    { "leading dot", ".hidden", false, false },
    { "trailing dot", "take.", false, false },
    { "leading space", " take", false, false },
    { "trailing space", "take ", false, false },
    { "newline", "a\nb", false, false },
    { "tab", "a\tb", false, false },
    { "delete character", juce::String ("a") + juce::String::charToString (0x7f), false, false },
    { "device", "CON", false, false },
    { "device lower case", "nul", false, false },
    { "device with extension", "aux.reel", false, false },
    { "device space before dot", "PRN .txt", false, false },
    { "com port", "COM1", false, false },
    { "lpt port", "lpt9", false, false },
    { "com0 is no device", "COM0", true, true },
    { "device as prefix", "CONCERT", true, true },
    { "device after dot", "x.CON", true, true },
    { "untitled", "Untitled", true, false },
    { "untitled other case", "untitled", true, false },
    { "untitled with more", "Untitled 2", true, true },
    { "recovered", "Song (Recovered)", true, false },
    { "recovered without space", "Song(recovered)", true, false },
    { "recovered in the middle", "Song (Recovered) 2", true, true },
};
} // namespace

TEST (ReelName, RefusesEverythingButOnePlainFolderName)
{
    for (const auto& c : nameCases)
    {
        SCOPED_TRACE (c.name);
        const auto checked = ReelName::check (c.reelName);
        const auto checkedNew = ReelName::checkNew (c.reelName);
        EXPECT_EQ (checked.wasOk(), c.acceptedByCheck);
        EXPECT_EQ (checkedNew.wasOk(), c.acceptedByCheckNew);
        // A refusal must carry a text, and an accepted name must carry none.
        EXPECT_EQ (checkedNew.getErrorMessage().isNotEmpty(), checkedNew.failed());
    }
}

TEST (ReelName, FolderInStaysInsideTheLibrary)
{
    TempFolder root;
    const auto library = root / "library";

    for (const auto& c : nameCases)
    {
        SCOPED_TRACE (c.name);
        juce::File folder;
        const auto result = ReelName::folderIn (library, c.reelName, folder);
        EXPECT_EQ (result.wasOk(), c.acceptedByCheck);
        // folderIn follows check and not checkNew, so "Untitled" still gives a folder. After a
        // refusal the File passed in must be empty, so "../outside" gives the caller no path at
        // all.
        const auto expected = result.wasOk() ? library.getChildFile (c.reelName) : juce::File();
        EXPECT_EQ (folder, expected);
    }
}

TEST (ReelName, ReservedNamesFollowTheListingRule)
{
    EXPECT_TRUE (ReelName::isReserved ("Untitled"));
    // Unlike checkNew, which refuses "untitled" too, isReserved goes by the exact letter case.
    EXPECT_FALSE (ReelName::isReserved ("untitled"));
    EXPECT_TRUE (ReelName::isReserved ("Song (Recovered)"));
    EXPECT_FALSE (ReelName::isReserved ("Song (recovered)"));

    EXPECT_EQ (ReelName::folderNameOf ("Song (Recovered)"), "Song");
    EXPECT_EQ (ReelName::folderNameOf ("Song"), "Song");
}
