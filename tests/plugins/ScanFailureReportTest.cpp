/*
 * Checks where the report of a failed plug-in scan goes and what its file holds, with a temporary
 * folder standing in for the user's home.
 */
#include "plugins/ScanFailureReport.h"
#include "support/ScopedHome.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
TEST (ScanFailureReport, GoesToTheDesktopWhenThereIsOneElseToTheHomeFolder)
{
    TempFolder temp;
    ScopedHome home (temp.get());

    EXPECT_EQ (ScanFailureReport::folder(), temp.get());
    EXPECT_FALSE ((temp / "Desktop").exists()); // never made

    (temp / "Desktop").createDirectory();
    EXPECT_EQ (ScanFailureReport::folder(), temp / "Desktop");
}

TEST (ScanFailureReport, ReplacesAnEarlierReport)
{
    TempFolder temp;
    ASSERT_TRUE (ScanFailureReport::write (temp.get(), { "Old.vst3" }, { "old" }).wasOk());
    ASSERT_TRUE (ScanFailureReport::write (temp.get(), { "A.vst3" }, { "why" }).wasOk());

    // Comparing the whole text, CRLF line ends included, shows that the second write left nothing
    // of Old.vst3 behind.
    EXPECT_EQ ((temp / ScanFailureReport::fileName).loadFileAsString(),
               "Tamberlo Plugin Scan Failure Report\r\n\r\n- A.vst3\r\n  Reason: why\r\n\r\n");
    // A count of one means that no temporary or backup file stays visible beside the report.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                 | juce::File::ignoreHiddenFiles),
               1);
}
} // namespace
