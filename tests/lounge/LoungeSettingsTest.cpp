#include "lounge/LoungeSettings.h"

#include "support/CutShortXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

TEST (LoungeSettings, AFileCutShortHoldsNoSettings)
{
    TempFolder root;
    const auto file = root / "KVL_Lounge.settings";
    ASSERT_TRUE (LoungeSettings (file).setUserName ("Bo"));
    const auto whole = file.loadFileAsString();
    ASSERT_EQ (LoungeSettings (file).getUserName(), "Bo");

    // Every value whole, only the root's closing tag cut.
    std::vector<CutShortXml::Form> cases = { { "inside the closing tag",
                                               whole.trimEnd().dropLastCharacters (1) } };
    for (const auto& form : CutShortXml::formsOf (whole))
        cases.push_back (form);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (LoungeSettings (file).getUserName(), "");
    }
}
