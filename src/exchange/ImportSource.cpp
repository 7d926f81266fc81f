/*
 * Opens an audio file, rejects headers with impossible claims and renders chosen signals of it at
 * the tape's rate. The constructor sets the reader last, so a source that failed a check stays
 * closed with a reason. A render then pulls blocks through readSignals, which mends and mixes
 * them, and either writes them straight into the destination or passes them through an
 * ImportResampler. Mended samples are counted across renders, so the repairs are complete only
 * after the last one.
 */
#include "ImportSource.h"

#include "ImportResampler.h"

#include <cmath>

namespace
{
/** Bytes of sample data that an uncompressed format's header promises. */
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    // JUCE's own names for the two formats; a reader under another name skips the length check in
    // the constructor.
    const auto& name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file";
}

/** The frames an uncompressed file holds from where its format's own reader
    finds the first sample to the file's end; -1 when the format cannot map it. */
juce::int64 framesHeld (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader,
                        const juce::File& file)
{
    for (auto* format : formats)
    {
        if (format->getFormatName() != reader.getFormatName())
            continue;

        // The mapped section ends where the file does: only addresses are
        // reserved, nothing is read.
        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (
            format->createMemoryMappedReader (file));

        if (mapped != nullptr && mapped->mapEntireFile())
            return mapped->getMappedSection().getEnd();
    }

    return -1;
}
} // namespace

ImportSource::ImportSource (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (file.isDirectory())
    {
        problem = "no reader accepts it: it is a folder";
        return;
    }

    if (! file.existsAsFile())
    {
        problem = "no reader accepts it: the file cannot be found";
        return;
    }

    if (file.getSize() == 0)
    {
        problem = "no reader accepts it: the file is empty";
        return;
    }

    std::unique_ptr<juce::AudioFormatReader> opened (formats.createReaderFor (file));

    if (opened == nullptr)
    {
        problem = "no reader accepts it";
        return;
    }

    const auto channels = (int) opened->numChannels;
    const auto rate = opened->sampleRate;

    if (channels < 1 || channels > maxChannels)
    {
        problem = "damaged: the header claims " + juce::String (channels) + " channels";
        return;
    }

    // The rate divides the frame counts below, and a NaN or zero fails here.
    if (! (std::isfinite (rate) && rate >= minimumRateHz && rate <= maximumRateHz))
    {
        problem = "damaged: the header claims a sample rate of " + juce::String (rate) + " Hz";
        return;
    }

    if (opened->lengthInSamples < 0)
    {
        problem = "damaged: the header claims a negative length";
        return;
    }

    length = opened->lengthInSamples;

    // A truncated WAV or AIFF file claims more frames than it holds; the
    // reader would read silence for the rest. Print what is there.
    if (isUncompressed (*opened) && opened->bitsPerSample > 0)
    {
        auto held = framesHeld (formats, *opened, file);

        if (held < 0)
        {
            // The whole file as samples: a bound, should the format not say
            // where its samples start.
            const auto frameBytes =
                (juce::int64) channels * (juce::int64) (opened->bitsPerSample / 8);
            // With 16-bit stereo a frame is 4 bytes, so 400044 bytes give at most 100011 frames,
            // header bytes included. Below 8 bits the division gives 0 and the claimed length
            // stands.
            held = frameBytes > 0 ? file.getSize() / frameBytes : length;
        }

        if (length > held)
        {
            // Seconds mean something to a user; the frames say it exactly.
            const auto lengthText = [rate] (juce::int64 frames) {
                return juce::String ((double) frames / rate, 2) + " s (" + juce::String (frames)
                       + " frames)";
            };
            truncation = "damaged: the header claims " + lengthText (length) + ", the file holds "
                         + lengthText (held);
            length = held;
        }
    }

    block.setSize (channels, blockFrames);
    // block already has the file's channel count here, which readSignals relies on once the reader
    // is set.
    reader = std::move (opened);
}

ImportSource::~ImportSource() = default;

int ImportSource::getNumChannels() const noexcept
{
    return reader != nullptr ? (int) reader->numChannels : 0;
}

double ImportSource::getSampleRate() const noexcept
{
    return reader != nullptr ? reader->sampleRate : 0.0;
}

juce::String ImportSource::getRepairs() const
{
    juce::StringArray repairs;

    if (truncation.isNotEmpty())
        repairs.add (truncation);

    if (repairedSamples > 0)
        repairs.add ("damaged: " + juce::String (repairedSamples)
                     + " samples were not numbers and were printed as silence");

    return repairs.joinIntoString ("; ");
}

bool ImportSource::isCopy (double ratio) noexcept
{
    // 48001 Hz onto 48000 Hz gives about 1.00002 and is copied; 48000 Hz onto 44100 Hz gives about
    // 1.088 and is resampled.
    return std::abs (ratio - 1.0) < 0.0001;
}

juce::int64 ImportSource::printLength (double ratio) const noexcept
{
    if (isCopy (ratio))
        return length + 4;

    // 1001 frames at ratio 2 make 500 samples. A ratio of 0, below 0 or NaN makes none.
    return ratio > 0.0 ? (juce::int64) std::floor ((double) length / ratio) : 0;
}

// Needs an open reader and an n of at most blockFrames, the size of block.
void ImportSource::readSignals (Pick pick, juce::int64 start, int n,
                                juce::AudioBuffer<float>& signals)
{
    const auto channels = block.getNumChannels();
    // Whatever the read does not fill stays silent instead of repeating the block before.
    block.clear (0, n);
    reader->read (&block, 0, n, start, true, true);

    for (int c = 0; c < channels; ++c)
    {
        auto* data = block.getWritePointer (c);

        for (int i = 0; i < n; ++i)
        {
            // Mended before mixing and resampling, since one NaN would spread through the sum and
            // the filters to its neighbours.
            if (! std::isfinite (data[i]))
            {
                data[i] = 0.0f;
                ++repairedSamples;
            }
        }
    }

    switch (pick)
    {
    case Pick::pair:
        signals.copyFrom (0, 0, block, 0, 0, n);
        signals.copyFrom (1, 0, block, juce::jmin (1, channels - 1), 0, n);
        break;
    case Pick::left:
        signals.copyFrom (0, 0, block, 0, 0, n);
        break;
    case Pick::right:
        signals.copyFrom (0, 0, block, channels > 1 ? 1 : 0, 0, n);
        break;
    case Pick::mix:
        signals.copyFrom (0, 0, block, 0, 0, n);
        for (int c = 1; c < channels; ++c)
            signals.addFrom (0, 0, block, c, 0, n);
        // The average stays within the loudest channel's level: 0.9, 0.6 and 0.3 sum to 1.8 and
        // come out as 0.6.
        signals.applyGain (0, 0, n, 1.0f / (float) channels);
        break;
    }
}

juce::int64 ImportSource::render (Pick pick, double ratio, juce::AudioBuffer<float>& destination,
                                  juce::int64 count, juce::String& error,
                                  const std::function<bool()>& shouldStop)
{
    const auto stopped = [&]
    {
        if (shouldStop == nullptr || ! shouldStop())
            return false;

        error = "stopped";
        return true;
    };

    const auto signals = signalsFor (pick);
    // The clamp also keeps the casts to int below in range, as a buffer's length is an int.
    count = juce::jlimit ((juce::int64) 0, (juce::int64) destination.getNumSamples(), count);

    // These cases return 0 and leave error as it was; only -1 comes with a reason.
    if (reader == nullptr || count == 0 || destination.getNumChannels() < signals)
        return 0;

    // Every sample up to `count` is written once: read, or silent after what was made.
    const auto silenceFrom = [&] (juce::int64 made)
    {
        for (int c = 0; c < signals; ++c)
            destination.clear (c, (int) made, (int) (count - made));
    };

    if (isCopy (ratio))
    {
        // The frames beyond the file are the copy's silent tail.
        const auto frames = juce::jmin (count, length);

        for (juce::int64 done = 0; done < frames;)
        {
            if (stopped())
                return -1;

            const auto n = (int) juce::jmin ((juce::int64) blockFrames, frames - done);
            // A view onto the destination from sample done, owning nothing, so that readSignals
            // can write from its own sample 0.
            juce::AudioBuffer<float> into (destination.getArrayOfWritePointers(), signals,
                                           (int) done, n);
            readSignals (pick, done, n, into);
            done += n;
        }

        silenceFrom (frames);
        // The silent tail counts as written: 1000 frames asked for as 1004 samples return 1004.
        return count;
    }

    ImportResampler resampler (ratio, signals);

    if (! resampler.isValid())
    {
        error = resampler.getError();
        return -1;
    }

    const auto total = juce::jmin (count, printLength (ratio));
    juce::AudioBuffer<float> signalBlock (signals, blockFrames);
    float* out[ImportResampler::maxChannelsPerCall]{};
    juce::int64 made = 0;

    const auto outputAt = [&] (juce::int64 at)
    {
        for (int c = 0; c < signals; ++c)
            out[c] = destination.getWritePointer (c) + at;
    };

    // Ends at whichever comes first: a file of 9000 frames at ratio 2 takes reads of 4096, 4096
    // and 808, while a small count stops the reading early.
    for (juce::int64 read = 0; read < length && made < total;)
    {
        if (stopped())
            return -1;

        const auto n = (int) juce::jmin ((juce::int64) blockFrames, length - read);
        readSignals (pick, read, n, signalBlock);
        read += n;
        outputAt (made);
        made += resampler.process (signalBlock.getArrayOfReadPointers(), n, out,
                                   (int) juce::jmin ((juce::int64) 1 << 30, total - made));
    }

    // The filters lag behind their input, so the last samples come only after it ends. Skipped
    // when the total was reached first.
    while (made < total)
    {
        outputAt (made);
        const auto tail =
            resampler.finish (out, (int) juce::jmin ((juce::int64) 1 << 30, total - made));

        if (tail <= 0)
            break;

        made += tail;
    }

    // Covers both a shortfall of the filters and the stretch between total and count.
    silenceFrom (made);
    // Silent samples up to total are included in the result, those beyond it are not.
    return total;
}
