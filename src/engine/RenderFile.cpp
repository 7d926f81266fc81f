#include "RenderFile.h"

#include "devices/NumericGuards.h"
#include "reels/SafeFileWrite.h"

#include <cerrno>
#include <cstring>
#include <limits>

#if JUCE_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
constexpr int bitsPerSample = 24;
constexpr int streamBufferBytes = 16384;
// How much written audio may wait in the system's cache before its write to
// the disk is started.
constexpr juce::int64 writebackBytes = (juce::int64) 4 << 20;

juce::AudioFormat* formatFor (juce::AudioFormatManager& formats, const juce::File& target)
{
    if (target.hasFileExtension ("wav") || ! target.getFileExtension().isNotEmpty())
        return formats.findFormatForFileExtension (".wav");

    if (auto* format = formats.findFormatForFileExtension (target.getFileExtension()))
        return format;

    return formats.findFormatForFileExtension (".wav");
}

/** A cleaned sample (finite, within -1..1) as an integer writer takes it:
    full scale on the 32-bit range, the framework's own float conversion, so
    that the file's bytes are those its float write gives. */
inline int toWriterInt (float cleanSample) noexcept
{
    constexpr auto highest = std::numeric_limits<int>::max();

    if (cleanSample <= -1.0f)
        return std::numeric_limits<int>::min();

    if (cleanSample >= 1.0f)
        return highest;

    return juce::roundToInt (highest * (double) cleanSample);
}

/** Starts the disk's write of what a file holds so far, in steps of
    writebackBytes, without waiting for it: the close's sync then waits for
    the last step only, not for a whole render's audio at once. */
class EarlyWriteback
{
public:
    explicit EarlyWriteback ([[maybe_unused]] const juce::File& file)
    {
#if JUCE_LINUX
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
#endif
    }

    ~EarlyWriteback()
    {
#if JUCE_LINUX
        if (fd >= 0)
            ::close (fd);
#endif
    }

    /** `written` bytes of the file have reached the system. */
    void wrote ([[maybe_unused]] juce::int64 written) noexcept
    {
#if JUCE_LINUX
        if (fd < 0 || written - started < writebackBytes)
            return;

        // A hint: the sync at the close still checks that everything arrived.
        ::sync_file_range (fd, started, written - started, SYNC_FILE_RANGE_WRITE);
        started = written;
#endif
    }

private:
    int fd = -1;
    juce::int64 started = 0;
};

/** The temporary files of the renders that write now. */
struct Unfinished
{
    juce::CriticalSection lock;
    juce::Array<juce::File> files;

    static Unfinished& all()
    {
        static Unfinished unfinished;
        return unfinished;
    }
};

/** The file's stream, noting how far the file must reach and whether any
    write was refused: the stream's own status misses a write that the disk
    took only in part. */
class CheckedFileStream final : public juce::FileOutputStream
{
public:
    CheckedFileStream (const juce::File& path, size_t bufferBytes)
        : juce::FileOutputStream (path, bufferBytes), writeback (path)
    {
    }

    bool write (const void* data, size_t bytes) override
    {
        const auto ok = juce::FileOutputStream::write (data, bytes);
        refused = refused || ! ok;
        furthest = juce::jmax (furthest, getPosition());
        // What the stream still buffers has not reached the system yet.
        writeback.wrote (furthest - streamBufferBytes);
        return ok;
    }

    juce::int64 furthest = 0;
    bool refused = false;

private:
    EarlyWriteback writeback;
};

/** The file's stream as a format writer sees it. A writer deletes its stream
    as it closes, and closing is where most formats write their last data and
    header: the file itself stays open past the writer, to be checked then. */
class LentStream final : public juce::OutputStream
{
public:
    explicit LentStream (juce::OutputStream& s) : stream (s) {}

    void flush() override { stream.flush(); }
    bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
    juce::int64 getPosition() override { return stream.getPosition(); }
    bool write (const void* data, size_t bytes) override { return stream.write (data, bytes); }

private:
    juce::OutputStream& stream;
};
} // namespace

RenderFile::RenderFile (juce::AudioFormatManager& formats, const juce::File& targetFile,
                        double rate, int maxBlockSamples)
    : RenderFile (formatFor (formats, targetFile), targetFile, rate, maxBlockSamples)
{
}

RenderFile::RenderFile (juce::AudioFormat& format, const juce::File& targetFile, double rate,
                        int maxBlockSamples)
    : RenderFile (&format, targetFile, rate, maxBlockSamples)
{
}

RenderFile::RenderFile (juce::AudioFormat* format, const juce::File& targetFile, double rate,
                        int maxBlockSamples)
    : target (targetFile), replacing (targetFile.existsAsFile()),
      temporary (targetFile, SafeFileWrite::uniqueHiddenTemporaryFor (targetFile))
{
    pieceSamples = juce::jmax (1, maxBlockSamples);

    if (target.isDirectory())
    {
        result =
            juce::Result::fail ("Cannot write " + target.getFullPathName() + ": it is a folder");
        return;
    }

    if (format == nullptr)
    {
        result = juce::Result::fail ("Cannot write " + target.getFullPathName()
                                     + ": no WAV writer is available");
        return;
    }

    // Held before the stream opens it, so that no sweep sees it unheld; the
    // sweep comes after, so that it can tell this file is held. A render whose
    // own file is not safe from sweeps sweeps no other's.
    temporaryHold = std::make_unique<TemporaryFileLock> (temporary.getFile());

    {
        auto& unfinished = Unfinished::all();
        const juce::ScopedLock sl (unfinished.lock);
        unfinished.files.add (temporary.getFile());
    }

    if (temporaryHold->holds())
        sweepLeftoversBeside (target);

    stream = std::make_unique<CheckedFileStream> (temporary.getFile(), streamBufferBytes);

    if (! stream->openedOk())
    {
        fail ("Cannot write", stream->getStatus());
        stream.reset();
        return;
    }

    auto lent = std::make_unique<LentStream> (*stream);
    writer.reset (format->createWriterFor (lent.get(), rate, 2, bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        stream.reset();
        temporary.getFile().deleteFile();
        result = juce::Result::fail ("Cannot write " + target.getFullPathName() + ": the "
                                     + format->getFormatName() + " writer refused 24-bit stereo at "
                                     + juce::String (rate) + " Hz");
        return;
    }

    lent.release(); // the writer owns it now

    // The framework's float write allocates and zeroes a scratch block on
    // every call and converts in a second pass; a render writes every block,
    // so the samples are cleaned straight into the writer's own form here.
    if (writer->isFloatingPoint())
        cleaned.setSize (2, pieceSamples);
    else
        cleanedInts.allocate ((size_t) (2 * pieceSamples), false);
}

RenderFile::~RenderFile()
{
    // An unfinished file is no result: close it, then the temporary goes.
    writer.reset();
    stream.reset();
    temporary.getFile().deleteFile();

    auto& unfinished = Unfinished::all();
    const juce::ScopedLock sl (unfinished.lock);
    unfinished.files.removeFirstMatchingValue (temporary.getFile());
}

int RenderFile::removeUnfinishedFiles()
{
    auto& unfinished = Unfinished::all();
    const juce::ScopedLock sl (unfinished.lock);
    int removed = 0;

    // Each is this process's own, named by its render: no sweep's proof needed.
    for (const auto& file : unfinished.files)
        if (file.existsAsFile() && file.deleteFile())
            ++removed;

    return removed;
}

int RenderFile::sweepLeftoversBeside (const juce::File& target)
{
    // The folder is the user's: only files of exactly our renders' form go,
    // never a name a user or another program may have chosen.
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false,
                                                            ".*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        if (SafeFileWrite::isUniqueHiddenTemporary (file.getFileName())
            && TemporaryFileLock::removeIfUnheld (file))
            ++removed;
    }

    return removed;
}

juce::String RenderFile::refusalReason (const juce::Result& status, juce::int64 bytesFree)
{
    // A disk that fills up mid-file takes the last write in part, which the
    // stream does not call an error; so the room left tells it too.
    // The system's own reason comes first: a disk that is nearly full may
    // still refuse a write for another one (a file too large, a lost device).
    const auto noSpace = juce::String (std::strerror (ENOSPC));

    if (status.failed() && status.getErrorMessage() != noSpace)
        return status.getErrorMessage();

    if (status.failed() || (bytesFree >= 0 && bytesFree < fullDiskBytes))
        return "the disk is full";

    return "the disk refused the data";
}

juce::Result RenderFile::fail (const juce::String& what, const juce::Result& reason)
{
    const auto folder = temporary.getFile().getParentDirectory();
    const auto bytesFree = folder.isDirectory() ? folder.getBytesFreeOnVolume() : (juce::int64) -1;
    result = juce::Result::fail (what + " " + target.getFullPathName() + ": "
                                 + refusalReason (reason, bytesFree));
    return result;
}

bool RenderFile::write (const juce::AudioBuffer<float>& block, int first, int count)
{
    const auto last = block.getNumChannels() - 1;
    const float* channels[] = { block.getReadPointer (0, first),
                                block.getReadPointer (juce::jmin (1, last), first) };
    return write (channels, count);
}

bool RenderFile::write (const float* const* channels, int count)
{
    if (result.failed() || writer == nullptr)
        return false;

    const auto floating = writer->isFloatingPoint();

    for (int done = 0; done < count;)
    {
        const auto n = juce::jmin (count - done, pieceSamples);
        const int* piece[] = { cleanedInts.get(), cleanedInts.get() + pieceSamples, nullptr };

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* in = channels[ch] + done;

            if (floating)
            {
                auto* out = cleaned.getWritePointer (ch);

                for (int i = 0; i < n; ++i)
                    out[i] = juce::jlimit (-1.0f, 1.0f, finiteOrZero (in[i]));
            }
            else
            {
                auto* out = cleanedInts.get() + ch * pieceSamples;

                for (int i = 0; i < n; ++i)
                    out[i] = toWriterInt (juce::jlimit (-1.0f, 1.0f, finiteOrZero (in[i])));
            }
        }

        // A floating-point writer takes its floats through the same pointers.
        const auto written =
            floating ? writer->writeFromFloatArrays (cleaned.getArrayOfReadPointers(), 2, n)
                     : writer->write (piece, n);

        if (! written || stream->getStatus().failed())
        {
            fail ("Cannot write", stream->getStatus());
            return false;
        }

        done += n;
    }

    return true;
}

juce::Result RenderFile::finish()
{
    if (result.failed() || writer == nullptr)
        return result;

    // Closing writes what the format still holds and its header; a full disk
    // shows only in the file's own state after that.
    writer.reset();
    stream->flush();
    const auto closed = stream->getStatus();
    const auto& checked = static_cast<const CheckedFileStream&> (*stream);
    const auto refused = checked.refused;
    const auto furthest = checked.furthest;
    stream.reset();

    if (closed.failed() || refused || temporary.getFile().getSize() < furthest)
        return fail ("Cannot write", closed);

    if (! temporary.overwriteTargetFileWithTemporary())
        return result = juce::Result::fail ("Cannot replace " + target.getFullPathName()
                                            + ": the file could not be renamed");

    return result;
}
