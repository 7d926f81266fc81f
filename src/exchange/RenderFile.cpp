/*
 * Renders stereo audio into a hidden temporary file and renames it over the target only at the
 * end. The constructor picks a format, opens the stream and hands it to a writer; write() then
 * sends blocks through a scratch buffer, and finish() flushes, checks, closes and renames. The
 * first failure is kept in `result`, and after it write() and finish() do nothing more. `stream`
 * points into the writer, so the two are dropped together.
 */
#include "RenderFile.h"

#include <cmath>

namespace
{
constexpr int bitsPerSample = 24;
constexpr int streamBufferBytes = 16384;

juce::AudioFormat* formatFor (juce::AudioFormatManager& formats, const juce::File& target)
{
    if (target.hasFileExtension ("wav") || ! target.getFileExtension().isNotEmpty())
        return formats.findFormatForFileExtension (".wav");

    // An extension no registered format claims gives null here and falls through to WAV, so only a
    // manager without WAV makes this function return null.
    if (auto* format = formats.findFormatForFileExtension (target.getFileExtension()))
        return format;

    return formats.findFormatForFileExtension (".wav");
}
} // namespace

RenderFile::RenderFile (juce::AudioFormatManager& formats, const juce::File& targetFile,
                        double rate, int maxBlockSamples)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
    cleaned.setSize (2, juce::jmax (1, maxBlockSamples));

    if (target.isDirectory())
    {
        // Refused before the stream is opened, so no temporary file is made for it.
        result =
            juce::Result::fail ("Cannot write " + target.getFullPathName() + ": it is a folder");
        return;
    }

    auto* format = formatFor (formats, target);

    if (format == nullptr)
    {
        result = juce::Result::fail ("Cannot write " + target.getFullPathName()
                                     + ": no WAV writer is available");
        return;
    }

    auto fileStream =
        std::make_unique<juce::FileOutputStream> (temporary.getFile(), streamBufferBytes);

    if (! fileStream->openedOk())
    {
        fail ("Cannot write", fileStream->getStatus());
        return;
    }

    // Kept as a bare pointer because the stream's status is needed after the writer has taken
    // ownership.
    stream = fileStream.get();
    wav = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;
    writer.reset (format->createWriterFor (fileStream.get(), rate, 2, bitsPerSample, {}, 0));

    if (writer == nullptr)
    {
        // createWriterFor takes the stream only on success, so here it is still ours. It is closed
        // before the delete, as some platforms refuse to delete an open file.
        stream = nullptr;
        fileStream.reset();
        temporary.getFile().deleteFile();
        result = juce::Result::fail ("Cannot write " + target.getFullPathName() + ": the "
                                     + format->getFormatName() + " writer refused 24-bit stereo at "
                                     + juce::String (rate) + " Hz");
        return;
    }

    fileStream.release(); // the writer owns it now
}

RenderFile::~RenderFile()
{
    // An unfinished file is no result: close it, then the temporary goes.
    writer.reset();
    temporary.getFile().deleteFile();
}

juce::Result RenderFile::fail (const juce::String& what, const juce::Result& reason)
{
    // A writer can report failure while the stream holds no error of its own; the general wording
    // covers that case.
    result = juce::Result::fail (what + " " + target.getFullPathName() + ": "
                                 + (reason.failed() ? reason.getErrorMessage()
                                                    : juce::String ("the disk refused the data")));
    return result;
}

bool RenderFile::write (const juce::AudioBuffer<float>& block, int first, int count)
{
    if (result.failed() || writer == nullptr)
        return false;

    // Samples past the size given to the constructor are cut, so callers must split longer runs.
    count = juce::jmin (count, cleaned.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
    {
        // A mono block feeds both sides: with one channel, index 1 becomes 0. The block needs at
        // least one channel.
        const auto* in = block.getReadPointer (juce::jmin (ch, block.getNumChannels() - 1), first);
        auto* out = cleaned.getWritePointer (ch);

        // The finite test comes first because jlimit lets NaN through: 1.7 becomes 1.0, but
        // infinity and NaN become 0.
        for (int i = 0; i < count; ++i)
            out[i] = std::isfinite (in[i]) ? juce::jlimit (-1.0f, 1.0f, in[i]) : 0.0f;
    }

    if (! writer->writeFromFloatArrays (cleaned.getArrayOfReadPointers(), 2, count)
        || stream->getStatus().failed())
    {
        fail ("Cannot write", stream->getStatus());
        return false;
    }

    return true;
}

juce::Result RenderFile::finish()
{
    // A second call after success finds no writer and returns the same ok result.
    if (result.failed() || writer == nullptr)
        return result;

    // Only the WAV writer can rewrite its header mid-file; the others finish
    // theirs when they close, over data already on disk.
    const auto headerWritten = writer->flush() || ! wav;
    stream->flush();

    if (! headerWritten || stream->getStatus().failed())
        return fail ("Cannot write", stream->getStatus());

    // Closed before the rename, which an open file can block.
    writer.reset();
    stream = nullptr;

    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("Cannot replace", juce::Result::fail ("the file could not be renamed"));

    return result;
}
