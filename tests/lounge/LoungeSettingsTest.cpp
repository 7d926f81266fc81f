/*
 * Checks that LoungeSettings keeps the user name and the install identifier in one XML file, and
 * what it answers when that file is damaged or cannot be written. Where saving should work, the
 * values are read through a new object, so that they have to come from the file and not from
 * memory.
 */
#include "lounge/LoungeSettings.h"

#include "support/CutShortXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

TEST (LoungeSettings, AFileCutShortHoldsNoSettings)
{
    TempFolder root;
    const auto file = root / "KVL_Lounge.settings";
    ASSERT_TRUE (LoungeSettings (file).setUserName ("Bo").wasOk());
    const auto whole = file.loadFileAsString();
    ASSERT_EQ (LoungeSettings (file).getUserName(), "Bo");

    // Every value whole, only the root's closing tag cut.
    std::vector<CutShortXml::Form> cases = { { "inside the closing tag",
                                               whole.trimEnd().dropLastCharacters (1) } };
    for (const auto& form : CutShortXml::formsOf (whole))
        cases.push_back (form);

    // Each damaged text replaces the file before a new object reads it; an empty name shows that
    // no value is taken from a file that is not whole.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (LoungeSettings (file).getUserName(), "");
    }
}

TEST (LoungeSettings, KeepsTheNameAndTheIdentifierInItsFile)
{
    TempFolder root;
    const auto file = (root / "Lounge").getChildFile ("KVL_Lounge.settings");
    // Declared outside the block, since the identifier must outlive the settings object that made
    // it.
    juce::String id;
    {
        LoungeSettings settings (file);
        id = settings.getInstallId();
        EXPECT_TRUE (settings.setUserName ("Ann").wasOk());
    }

    LoungeSettings again (file);
    EXPECT_EQ (again.getUserName(), "Ann");
    EXPECT_EQ (again.getInstallId(), id);

    // The framework's own reader reads the file as it always did.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile plain (file, options);
    EXPECT_EQ (plain.getValue ("lounge_username"), "Ann");
    EXPECT_EQ (plain.getValue ("lounge_install_id"), id);

    // Written whole through a temporary file, which is gone.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST (LoungeSettings, AnUnwritableFileKeepsOneIdentifierForTheRunAndSaysTheNameIsNotSaved)
{
    TempFolder root;
    const auto file = root / "KVL_Lounge.settings";
    // A folder in the way of the file, not empty, so that nothing replaces it.
    ASSERT_TRUE (file.getChildFile ("keep").create());

    LoungeSettings settings (file);
    const auto id = settings.getInstallId();
    EXPECT_FALSE (id.isEmpty());
    EXPECT_EQ (settings.getInstallId(), id);
    // A second object agrees although nothing could be stored, so the identifier is shared within
    // the process and not held by one object.
    EXPECT_EQ (LoungeSettings (file).getInstallId(), id);

    const auto saved = settings.setUserName ("Ann");
    EXPECT_TRUE (saved.failed());
    EXPECT_TRUE (saved.getErrorMessage().contains (file.getFullPathName()))
        << saved.getErrorMessage();
    // The failed save still leaves the new name in force in this object.
    EXPECT_EQ (settings.getUserName(), "Ann");
}
