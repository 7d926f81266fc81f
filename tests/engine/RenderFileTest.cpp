/*
 * Renders audio through RenderFile into temporary folders and checks what is on disk during and
 * after each render. The sound goes to a hidden temporary file beside the target, and finish()
 * puts it in the target's place, so a render that is dropped or fails must leave the earlier file
 * as it was. Opening a render also clears leftovers of killed ones from the folder. The remaining
 * tests fix the wording of disk errors and compare the stored bytes with those of JUCE's own
 * writers.
 */
#include "engine/RenderFile.h"
#include "reels/SafeFileWrite.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Gives an empty buffer when no format can open the file, so a broken file shows up in the
// callers' checks of channel or sample counts.
juce::AudioBuffer<float> readBack (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> audio;

    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    return audio;
}

// Counts all entries and subtracts those that are not hidden. While a render into mix.wav is open
// beside the earlier mix, that is 2 - 1 = 1; after finish() it is 1 - 1 = 0.
int hiddenFiles (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories)
           - folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                           | juce::File::ignoreHiddenFiles);
}
} // namespace

TEST (RenderFile, WritesCleanSamplesAndReplacesTheTargetOnlyWhenWhole)
{
    TempFolder root;
    const auto target = root / "mix.wav";
    ASSERT_TRUE (target.replaceWithText ("an earlier mix"));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> block (2, 4);
    const float left[] = { 0.5f, std::numeric_limits<float>::quiet_NaN(), 2.0f, -3.0f };
    const float right[] = { -0.25f, std::numeric_limits<float>::infinity(), 0.0f, 1.0f };
    block.copyFrom (0, 0, left, 4);
    block.copyFrom (1, 0, right, 4);

    {
        // The constructor cannot return an error, so getResult() has to be asked whether the file
        // opened before anything is written.
        RenderFile file (formats, target, 44100.0, 512);
        ASSERT_TRUE (file.getResult().wasOk()) << file.getResult().getErrorMessage();
        ASSERT_TRUE (file.write (block, 0, 4));
        EXPECT_EQ (target.loadFileAsString(), "an earlier mix") << "not replaced while writing";
        EXPECT_EQ (hiddenFiles (root.get()), 1) << "the temporary file sits beside the target";
        ASSERT_TRUE (file.finish().wasOk());
    }

    const auto audio = readBack (target);
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), 4);
    // NaN and infinity become silence, not full scale, while finite values beyond the range are
    // limited: 2 to 1 and -3 to -1.
    const float expectedLeft[] = { 0.5f, 0.0f, 1.0f, -1.0f };
    const float expectedRight[] = { -0.25f, 0.0f, 0.0f, 1.0f };

    for (int i = 0; i < 4; ++i)
    {
        // One step of 24-bit audio is about 1.2e-7, so the tolerance covers a full-scale 1.0 that
        // is stored as the highest step below it.
        EXPECT_NEAR (audio.getSample (0, i), expectedLeft[i], 1.0e-6f) << i;
        EXPECT_NEAR (audio.getSample (1, i), expectedRight[i], 1.0e-6f) << i;
    }

    EXPECT_EQ (hiddenFiles (root.get()), 0);
}

TEST (RenderFile, AnUnfinishedOrUnwritableFileLeavesTheOldOneAndNoTemporaryFile)
{
    TempFolder root;
    const auto old = root / "old.wav";
    ASSERT_TRUE (old.replaceWithText ("an earlier mix"));
    const auto blocker = root / "blocker";
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case
    {
        const char* name;
        juce::File target;
        // Whether the constructor is expected to succeed. Where it is not, the error must name the
        // full path of the target.
        bool opens;
    };

    const Case cases[] = {
        { "dropped unfinished", old, true },
        { "a missing folder", root / "missing/mix.wav", false },
        { "a path through a file", blocker.getChildFile ("mix.wav"), false },
        { "a folder", root.get(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        {
            // No case calls finish(). The inner block ends the object's life, so its destructor
            // has removed the temporary file by the time the folder is checked.
            RenderFile file (formats, c.target, 48000.0, 64);
            EXPECT_EQ (file.getResult().wasOk(), c.opens);

            if (! c.opens)
            {
                EXPECT_TRUE (
                    file.getResult().getErrorMessage().contains (c.target.getFullPathName()))
                    << file.getResult().getErrorMessage();
            }
        }

        EXPECT_EQ (old.loadFileAsString(), "an earlier mix");
        EXPECT_EQ (hiddenFiles (root.get()), 0);
        // The parent here is an ordinary file, which must not be replaced by a folder to make the
        // path work.
        EXPECT_FALSE (blocker.getChildFile ("mix.wav").exists());
    }
}

// A render killed with the process leaves its mix-sized temporary file beside
// the user's file; the next render into that folder removes it, whatever the
// target was, but never the file of a render still being written there, nor
// any file of the user's, however it is named.
TEST (RenderFile, ANewRenderSweepsWhatKilledRendersLeftInItsFolder)
{
    TempFolder root;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::MemoryBlock mixSized (1 << 20);

    struct Leftover
    {
        const char* name;
        juce::File file;
        // True when opening a new render has to delete the file, false when the file has to
        // survive.
        bool goes;
    };

    // The last hand-written name that goes shows the form: the prefix with its leading dot, 16
    // lowercase hex digits, a dot and a name. The near misses break it in one place, such as 8
    // digits, 17 digits, capitals, no name, no leading dot or "._" in front. The last entry has a
    // generated temporary name like the first two, and stays because another writer holds it.
    const Leftover files[] = {
        { "a killed render of another file",
          SafeFileWrite::uniqueHiddenTemporaryFor (root / "song-v1.wav"), true },
        { "a killed render of the same file",
          SafeFileWrite::uniqueHiddenTemporaryFor (root / "mix.wav"), true },
        { "a hidden file of the user's", root / ".mix.wav", false },
        { "another program's temporary", root / ".song_temp1a2b3c.wav", false },
        { "a hidden file named like the mix's temporary", root / ".mix_temp1a2b3c.wav", false },
        { "a take named like the mix's temporary", root / "mix_temp1.wav", false },
        { "another take named so", root / "mix_temp2.wav", false },
        { "a file named like a save's temporary", root / "_saving.notes.txt", false },
        { "a hidden one named so", root / "._saving.notes.txt", false },
        { "a hidden one with no name after its number", root / "._saving.cafe", false },
        { "another system's companion of a user's file named so", root / "._saving.deadbeef.wav",
          false },
        { "a companion with a full 16-digit word", root / "._saving.0123456789abcdef.mix.wav",
          false },
        { "a render's form with a short tag", root / ".tamberlo-render-deadbeef.mix.wav", false },
        { "a render's form with a capital tag", root / ".tamberlo-render-0123456789ABCDEF.mix.wav",
          false },
        { "a render's form with a long tag", root / ".tamberlo-render-0123456789abcdef0.mix.wav",
          false },
        { "a render's form with no name", root / ".tamberlo-render-0123456789abcdef.", false },
        { "a render's form, not hidden", root / "tamberlo-render-0123456789abcdef.mix.wav", false },
        { "a render's form with a companion's mark",
          root / "._tamberlo-render-0123456789abcdef.mix.wav", false },
        { "a killed render with a tag of leading zeros",
          root / ".tamberlo-render-000000000000beef.take.wav", true },
        { "a file of the user's", root / "notes.txt", false },
        { "a render's temporary another writer holds",
          SafeFileWrite::uniqueHiddenTemporaryFor (root / "bounce.wav"), false },
    };

    for (const auto& f : files)
        ASSERT_TRUE (f.file.replaceWithData (mixSized.getData(), mixSized.getSize())) << f.name;

    // Picks the file by position, so the held entry has to remain the last of the table. The lock
    // lasts to the end of the test, past both renders.
    const TemporaryFileLock otherWriter (files[std::size (files) - 1].file);
    ASSERT_TRUE (otherWriter.holds());

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    // Opened before mix and finished after it, so its temporary file lies in the folder while mix
    // opens and has to be spared.
    RenderFile stem (formats, root / "stem-1.wav", 48000.0, 64);
    ASSERT_TRUE (stem.write (block, 0, 64));

    {
        RenderFile mix (formats, root / "mix.wav", 48000.0, 64);
        ASSERT_TRUE (mix.getResult().wasOk()) << mix.getResult().getErrorMessage();

        // Looked at before mix is written or finished, so the leftovers must be gone once the
        // constructors have run.
        for (const auto& f : files)
            EXPECT_EQ (f.file.exists(), ! f.goes) << f.name;

        ASSERT_TRUE (mix.write (block, 0, 64));
        EXPECT_TRUE (mix.finish().wasOk());
    }

    // finish() needs the temporary file to be there still, so success here and the 64 samples read
    // back show that opening and finishing mix left it alone.
    EXPECT_TRUE (stem.finish().wasOk()) << "a render still being written keeps its file";
    EXPECT_EQ (readBack (root / "stem-1.wav").getNumSamples(), 64);
    EXPECT_EQ (readBack (root / "mix.wav").getNumSamples(), 64);
}

// A disk that fills up takes the last write in part, without an error from
// the stream: the room left on it tells the user the disk is full. A reason
// the system gives is said as it is, whatever room is left.
TEST (RenderFile, SaysTheDiskIsFullWhenItIs)
{
    struct Case
    {
        const char* name;
        juce::Result status;
        // -1 stands for an unknown amount, which must not be taken for a full disk.
        juce::int64 bytesFree;
        const char* said;
    };

    // Asks the system for its text instead of spelling it out, as the wording can differ between
    // platforms.
    const auto noSpace = juce::Result::fail (std::strerror (ENOSPC));
    // The status counts before the room. A failure for lack of space means a full disk even with 1
    // GiB free, and any other failure keeps its own text even with 0 bytes free. With an ok status
    // the room decides: 0 or 4096 bytes mean full, 1 GiB does not.
    const Case cases[] = {
        { "a write taken in part, no room left", juce::Result::ok(), 0, "the disk is full" },
        { "a write refused for no room", noSpace, 1 << 30, "the disk is full" },
        { "little room left", juce::Result::ok(), 4096, "the disk is full" },
        { "room, and no reason given", juce::Result::ok(), (juce::int64) 1 << 30,
          "the disk refused the data" },
        { "room unknown", juce::Result::ok(), -1, "the disk refused the data" },
        { "room, and the system's reason", juce::Result::fail ("File too large"),
          (juce::int64) 1 << 30, "File too large" },
        { "little room, and the system's own other reason",
          juce::Result::fail ("Input/output error"), 4096, "Input/output error" },
        { "no room, and the system's own other reason", juce::Result::fail ("File too large"), 0,
          "File too large" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RenderFile::refusalReason (c.status, c.bytesFree), c.said) << c.name;
}

// A disk that fills up as the file closes (where FLAC writes its audio and
// header, AIFF and WAV their header) is a failure in every format, and the
// old file stays.
TEST (RenderFile, AFullDiskAtTheCloseFailsInEveryFormat)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Noise hardly compresses, so FLAC too ends up far above the limit of 1000 bytes; silence
    // could fit under it. At 24 bits the plain formats need 2 * 2000 * 3 = 12000 bytes.
    juce::AudioBuffer<float> noise (2, 2000);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random random (47);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    for (const auto* extension : { "wav", "aiff", "flac" })
    {
        SCOPED_TRACE (extension);
        TempFolder root;
        const auto target = root / (juce::String ("mix.") + extension);
        ASSERT_TRUE (target.replaceWithText ("an earlier mix"));
        // Declared outside the block so that it is judged after the render and the size limit are
        // both gone. They end in reverse order, so the render is still under the limit while it
        // cleans up.
        auto finished = juce::Result::ok();

        {
            // Each write fits the stream's buffer; only the close reaches the disk.
            const FileSizeLimit fullDisk (1000);
            RenderFile file (formats, target, 48000.0, 512);
            ASSERT_TRUE (file.getResult().wasOk()) << file.getResult().getErrorMessage();
            ASSERT_TRUE (file.write (noise, 0, noise.getNumSamples()));
            finished = file.finish();
        }

        EXPECT_TRUE (finished.failed());
        EXPECT_TRUE (finished.getErrorMessage().contains (target.getFullPathName()))
            << finished.getErrorMessage();
        EXPECT_EQ (target.loadFileAsString(), "an earlier mix");
        EXPECT_EQ (hiddenFiles (root.get()), 0);
    }
}

// Every sample, cleaned by the rule (non-finite to 0, limited to -1..1), is
// stored exactly as the framework's own writer stores that float: the files
// of a render are byte for byte those of the framework's float write, in
// pieces longer than the cleaning buffer too.
TEST (RenderFile, StoresEachCleanSampleAsTheFrameworkWriterDoes)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    constexpr int length = 3000;
    juce::AudioBuffer<float> raw (2, length);
    juce::Random random (53);
    // Values where rounding or limiting could differ. 1/8388608 is one 24-bit step, 1.5 and 2.5
    // steps fall halfway between two, and 0.99999994 is the largest float below 1.
    const float edges[] = { 0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.5f,
                            -0.5f,
                            1.0e-10f,
                            -1.0e-10f,
                            0.99999994f,
                            -0.99999994f,
                            1.0f / 8388608.0f,
                            1.5f / 8388608.0f,
                            -2.5f / 8388608.0f,
                            2.0f,
                            -3.0f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };

    // The second channel gets the edge values with the sign turned, so both signs are tried. The
    // rest is noise from -1.2 to 1.2, about a sixth of it outside the range: a draw of 0.95 gives
    // 1.08, which is limited to 1.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            raw.setSample (ch, i,
                           i < (int) std::size (edges)
                               ? edges[(size_t) i] * (ch == 0 ? 1.0f : -1.0f)
                               : random.nextFloat() * 2.4f - 1.2f);

    juce::AudioBuffer<float> clean (raw);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            // The finite test has to come first: jlimit alone would turn infinity into 1 and let
            // NaN through, where the rule asks for 0.
            const auto x = clean.getSample (ch, i);
            clean.setSample (ch, i, std::isfinite (x) ? juce::jlimit (-1.0f, 1.0f, x) : 0.0f);
        }

    for (const auto* extension : { "wav", "aiff", "flac" })
    {
        SCOPED_TRACE (extension);
        TempFolder root;
        const auto target = root / (juce::String ("mix.") + extension);
        const auto reference = root / (juce::String ("reference.") + extension);

        {
            RenderFile file (formats, target, 44100.0, 512);
            ASSERT_TRUE (file.getResult().wasOk()) << file.getResult().getErrorMessage();
            // Two pieces of 700 and 2300 samples, both longer than the 512 given to the
            // constructor, so a sample lost or repeated at a seam shows as a differing byte.
            ASSERT_TRUE (file.write (raw, 0, 700));
            ASSERT_TRUE (file.write (raw, 700, length - 700));
            ASSERT_TRUE (file.finish().wasOk());
        }

        {
            auto* format = formats.findFormatForFileExtension (extension);
            ASSERT_NE (format, nullptr);
            auto stream = std::make_unique<juce::FileOutputStream> (reference);
            // On success the writer takes over the stream, on failure it does not. The unique_ptr
            // therefore lets go only after the null check; letting go earlier would leak the
            // stream, not at all would delete it twice.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format->createWriterFor (stream.get(), 44100.0, 2, 24, {}, 0));
            ASSERT_NE (writer, nullptr);
            stream.release();
            // The writer completes its file when it is destroyed at the end of this block, so the
            // reference is read only after that.
            ASSERT_TRUE (writer->writeFromFloatArrays (clean.getArrayOfReadPointers(), 2, length));
        }

        juce::MemoryBlock written, expected;
        ASSERT_TRUE (target.loadFileAsData (written));
        ASSERT_TRUE (reference.loadFileAsData (expected));
        // Equal sizes are required first, since the loop below indexes both blocks by the size of
        // one.
        ASSERT_EQ (written.getSize(), expected.getSize());

        for (size_t b = 0; b < written.getSize(); ++b)
            if (written[b] != expected[b])
                FAIL() << "first differing byte " << b << " of " << written.getSize();
    }
}
