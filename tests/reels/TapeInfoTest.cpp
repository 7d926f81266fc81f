/*
 * Checks the texts shown for tapes on disk and for a tape about to be made. makeReel builds small
 * reel folders; TapeInfo reads one folder into its length, track, rate, RAM and size texts, and
 * TapeListing reads a whole library, then sorts and searches the rows it holds until read is
 * called again. NewTapeEstimate needs no file: it works out memory and disk use from the dialog's
 * ids and the sample rate.
 */
#include "reels/TapeInfo.h"
#include "reels/NewTapeEstimate.h"
#include "reels/TapeListing.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

// A scope of the file's own: its short helper names meet other test files'
// in a unity build.
namespace TapeInfoTests
{

namespace
{
// Noon on 1 January 2024, as juce::Time counts months from 0.
const juce::int64 baseTimeMs = juce::Time (2024, 0, 1, 12, 0).toMilliseconds();
constexpr juce::int64 hourMs = 3600 * 1000;

/** A reel folder whose settings file holds `settings` (none when empty),
    last modified `hours` after the base time. */
juce::File makeReel (const juce::File& library, const juce::String& name, int hours,
                     const juce::String& settings = "<REEL/>")
{
    const auto folder = library.getChildFile (name);
    folder.createDirectory();
    folder.getChildFile (name + ".reel").replaceWithText ("KVL Tamberlo Session Pointer\r\n");

    if (settings.isNotEmpty())
        folder.getChildFile ("settings.xml").replaceWithText (settings);

    // The time is set last, since each file made in the folder would move it to the present again,
    // and the listing test sorts by it.
    folder.setLastModificationTime (juce::Time (baseTimeMs + hours * hourMs));
    return folder;
}

juce::StringArray namesOf (const juce::Array<TapeInfo>& tapes)
{
    juce::StringArray names;
    for (const auto& t : tapes)
        names.add (t.name);
    return names;
}
} // namespace

TEST (TapeInfo, ListsEachReelWithItsDetailTexts)
{
    struct Case
    {
        const char* name;
        juce::String settings; // empty: no settings file
        juce::String length, tracks, rate, ram;
    };

    // Missing attributes fall back to 600 s, 8 tracks and 44100 Hz. RAM comes to 4 bytes a sample:
    // 600 x 44100 x 8 x 4 = 846720000 bytes, divided by 1048576, is 807.5 MB. Minutes drop the
    // remainder, so 90 s is 1 Min and 59 s is 0 Min. Without a settings file the defaults still
    // show but the RAM is unknown; a file that does not parse leaves all four texts empty.
    const Case cases[] = {
        { "no settings file", {}, "10 Min", "8 Tracks", "44.1 kHz", "Unknown RAM" },
        { "defaults", "<REEL/>", "10 Min", "8 Tracks", "44.1 kHz", "807.5 MB" },
        { "rate only", "<REEL sampleRate=\"48000\"/>", "10 Min", "8 Tracks", "48.0 kHz",
          "878.9 MB" },
        { "long reel", "<REEL numTracks=\"16\" sampleRate=\"48000\" reelLength=\"1800\"/>",
          "30 Min", "16 Tracks", "48.0 kHz", "5273.4 MB" },
        { "90 s", "<REEL reelLength=\"90\"/>", "1 Min", "8 Tracks", "44.1 kHz", "121.1 MB" },
        { "59 s", "<REEL reelLength=\"59\"><PARAM/></REEL>", "0 Min", "8 Tracks", "44.1 kHz",
          "79.4 MB" },
        { "not xml", "this is not xml", "", "", "", "" },
        // A damaged file is no reel that loads: its first tag alone makes no details.
        { "cut short after its first tag",
          "<?xml version=\"1.0\"?>\n<REEL numTracks=\"16\" sampleRate=\"48000\">\n<PARAM id=\"A\"",
          "", "", "", "" },
        { "cut short inside an attribute value", "<REEL numTracks=\"16\" sampleRate=\"480", "", "",
          "", "" },
        { "cut short inside its first tag", "<PARAMETERS numTracks=\"16\"", "", "", "", "" },
        { "cut short after its root opens", "<PARAMETERS numTracks=\"16\">\r\n", "", "", "", "" },
        // Refused as the reader refuses it: its entities are never expanded into the texts.
        { "document type", "<!DOCTYPE REEL [<!ENTITY a \"&a;\">]><REEL numTracks=\"&a;\"/>", "", "",
          "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder library;
        const auto folder = makeReel (library.get(), "Reel", 0, c.settings);
        const auto info = TapeInfo::read ({ "Reel", folder, baseTimeMs, 0 });

        EXPECT_EQ (info.name, "Reel");
        EXPECT_EQ (info.folder, folder);
        EXPECT_EQ (info.modificationTime, baseTimeMs);
        EXPECT_EQ (info.lengthText, c.length);
        EXPECT_EQ (info.tracksText, c.tracks);
        EXPECT_EQ (info.rateText, c.rate);
        EXPECT_EQ (info.ramText, c.ram);
        // The few bytes in the folder are less than one mebibyte; the size is given even where the
        // settings yield no details.
        EXPECT_EQ (info.sizeText, "0 MB");
    }
}

TEST (TapeInfo, ALargeSettingsFileIsReadFromItsHeadWhenItsRootIsClosed)
{
    // Past the head that is read, the root element's end decides.
    const juce::String rack =
        "<RACK_STATE data=\"" + juce::String::repeatedString ("A", (5 << 20) + 1000) + "\"/>";
    // Both files open with this same tag, so the 12 tracks stand in the head either way; only the
    // missing end of the root marks the second one as damaged.
    const juce::String open = "<PARAMETERS numTracks=\"12\" sampleRate=\"96000\">\r\n";

    struct Case
    {
        const char* name;
        juce::String text;
        const char* tracks;
    };

    const Case cases[] = {
        { "whole", open + rack + "\r\n</PARAMETERS>\r\n", "12 Tracks" },
        { "cut short in its rack", open + rack.substring (0, rack.length() - 100), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder library;
        const auto folder = makeReel (library.get(), "Big", 0, c.text);
        const auto info = TapeInfo::read ({ "Big", folder, 0, 0 });
        EXPECT_EQ (info.tracksText, c.tracks);
        // 5 x 1048576 + 1000 letters, even with 100 characters cut off, is still over 5 MiB and
        // far below 6.
        EXPECT_EQ (info.sizeText, "5 MB");
    }
}

TEST (TapeInfo, SizeCountsEveryFileUnderTheFolderInWholeMebibytes)
{
    TempFolder library;
    const auto folder = makeReel (library.get(), "Big", 0);
    // Two files of 1048576 bytes and one of 600000 make about 2.57 MiB, so rounding would give 3
    // MB where dropping the fraction gives 2.
    juce::MemoryBlock block (1048576, true);
    folder.getChildFile ("track_1.wav").replaceWithData (block.getData(), block.getSize());
    folder.getChildFile ("Recovery").createDirectory();
    folder.getChildFile ("Recovery/track_1.wav").replaceWithData (block.getData(), block.getSize());
    folder.getChildFile ("State_2/.hidden").create();
    folder.getChildFile ("State_2/.hidden").replaceWithData (block.getData(), 600000);

    // 2 MiB and a bit: the fraction is dropped.
    EXPECT_EQ (TapeInfo::read ({ "Big", folder, 0, 0 }).sizeText, "2 MB");
    EXPECT_EQ (TapeInfo::sizeTextOf (3 * 1048576 - 1), "2 MB");
}

TEST (TapeInfo, DateIsLocalTimeInTheListFormat)
{
    // Month 2 is March and month 11 December. Both the time and its text are local, so the result
    // does not depend on the machine's time zone; hour 0 is written as 12 AM.
    const auto afternoon = juce::Time (2025, 2, 7, 15, 4).toMilliseconds();
    const auto morning = juce::Time (2024, 11, 25, 0, 30).toMilliseconds();
    EXPECT_EQ (TapeInfo::dateTextOf (afternoon), "Mar 07, 2025  -  03:04 PM");
    EXPECT_EQ (TapeInfo::dateTextOf (morning), "Dec 25, 2024  -  12:30 AM");
}

TEST (TapeListing, SearchFiltersTheRowsLastReadAndBothOrdersSort)
{
    TempFolder library;
    makeReel (library.get(), "My Tape", 2);
    makeReel (library.get(), "Demo", 3);
    makeReel (library.get(), "TAPE 2", 1);
    makeReel (library.get(), "alpha", 0);

    TapeListing listing;
    listing.read (library.get());
    ASSERT_EQ (listing.all().size(), 4);

    using Order = TapeListing::Order;
    // Newest first, by the hours given to makeReel: 3, 2, 1, 0.
    EXPECT_EQ (namesOf (listing.rows ({}, Order::recent)),
               juce::StringArray ({ "Demo", "My Tape", "TAPE 2", "alpha" }));
    // Sorting by name ignores letter case; by character codes "alpha" would come last.
    EXPECT_EQ (namesOf (listing.rows ({}, Order::name)),
               juce::StringArray ({ "alpha", "Demo", "My Tape", "TAPE 2" }));
    // The search text is trimmed and matched without regard to case, at the start of a name or
    // further in.
    EXPECT_EQ (namesOf (listing.rows (" tape ", Order::name)),
               juce::StringArray ({ "My Tape", "TAPE 2" }));
    EXPECT_EQ (namesOf (listing.rows (" tape ", Order::recent)),
               juce::StringArray ({ "My Tape", "TAPE 2" }));
    EXPECT_EQ (namesOf (listing.rows ("zzz", Order::recent)), juce::StringArray());

    // A search does not read the disk again: a reel made since is not found
    // until the next read.
    makeReel (library.get(), "Tape 3", 4);
    EXPECT_EQ (listing.rows ("tape", Order::recent).size(), 2);
    listing.read (library.get());
    EXPECT_EQ (namesOf (listing.rows ("tape", Order::recent)),
               juce::StringArray ({ "Tape 3", "My Tape", "TAPE 2" }));
}

TEST (NewTapeEstimate, TextsAndWarningFollowTheDialogChoices)
{
    struct Case
    {
        const char* name;
        int lengthId, tracksId;
        double rate;
        const char* text;
        bool warns;
    };

    // The estimate counts 4 bytes a sample in RAM and half of that on disk: 1800 s x 48000 x 24 x
    // 4 = 8294400000 bytes is 7.72 GB and 3.86 GB, and the RAM is above the 2^32 bytes where the
    // warning starts. The unknown ids 0 and 9 fall back to 5 minutes and 8 tracks.
    const Case cases[] = {
        { "10 min, 8 tracks, 44.1 kHz", 2, 1, 44100.0, "EST. RAM: 807.5 MB   |   DISK: 403.7 MB",
          false },
        { "20 min, 16 tracks, 44.1 kHz", 3, 2, 44100.0, "EST. RAM: 3.15 GB   |   DISK: 1.58 GB",
          false },
        { "30 min, 24 tracks, 48 kHz", 4, 3, 48000.0, "EST. RAM: 7.72 GB   |   DISK: 3.86 GB",
          true },
        { "unknown ids: 5 min, 8 tracks", 0, 9, 44100.0, "EST. RAM: 403.7 MB   |   DISK: 201.9 MB",
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto estimate =
            NewTapeEstimate::of (NewTapeEstimate::secondsForLengthId (c.lengthId), c.rate,
                                 NewTapeEstimate::tracksForId (c.tracksId));
        EXPECT_EQ (estimate.text(), c.text);
        EXPECT_EQ (estimate.warns(), c.warns);
    }

    // Red only strictly above 2^32 bytes.
    EXPECT_FALSE ((NewTapeEstimate{ 4294967296.0, 0.0 }.warns()));
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
    EXPECT_TRUE ((NewTapeEstimate{ 4294967297.0, 0.0 }.warns()));
    // The unit is chosen before rounding: one byte under 2^30 still counts as MB and rounds up to
    // 1024.0.
    EXPECT_EQ (NewTapeEstimate::formatByteSize (1073741823.0), "1024.0 MB");
    EXPECT_EQ (NewTapeEstimate::formatByteSize (1073741824.0), "1.00 GB");
    EXPECT_EQ (NewTapeEstimate::secondsForLengthId (1), 300);
    EXPECT_EQ (NewTapeEstimate::secondsForLengthId (6), 3600);
    EXPECT_EQ (NewTapeEstimate::deviceText ("Default Device", 44100.0),
               "Default Device  (44.1 kHz)");
    EXPECT_EQ (NewTapeEstimate::deviceText ("Card", 48000.0), "Card  (48.0 kHz)");
}
} // namespace TapeInfoTests
