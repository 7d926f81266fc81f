#include "reels/SafeFileWrite.h"

#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

// A disk that fills up part-way through a file takes a part and says nothing
// of it to the framework's stream: the write must still fail, say why, and
// leave the old file whole.
TEST (SafeFileWrite, AFileTheDiskCutsShortKeepsTheOldOneAndSaysWhy)
{
    TempFolder root;
    const auto target = root / "settings.xml";
    ASSERT_TRUE (target.replaceWithText ("old"));

    struct Case
    {
        const char* name;
        size_t bytes;
    };

    // Within the stream's buffer (one write at the flush), and past it.
    for (const auto& c : { Case{ "buffered", 6000 }, Case{ "streamed", 100000 } })
    {
        SCOPED_TRACE (c.name);
        juce::Result r = juce::Result::ok();
        {
            const FileSizeLimit full (4096);
            r = SafeFileWrite::write (target,
                                      [&c] (juce::OutputStream& out)
                                      {
                                          const std::vector<char> text (c.bytes, 'x');
                                          out.write (text.data(), text.size());
                                      });
        }

        ASSERT_TRUE (r.failed());
        EXPECT_TRUE (r.getErrorMessage().contains (target.getFullPathName()))
            << r.getErrorMessage();
        EXPECT_TRUE (r.getErrorMessage().contains ("File too large")) << r.getErrorMessage();
        EXPECT_EQ (target.loadFileAsString(), "old");
        EXPECT_FALSE (SafeFileWrite::temporaryFor (target).exists());
    }
}
