#pragma once

#include <array>
#include <cstddef>

/** Channels of one block that one part of the engine lends another for a call:
    pointers into buffers the lender owns and sized in its preparation, never
    the buffers themselves. The callback takes a view from one part and hands
    it to the other, so that the console and the slot rack need not know each
    other. A view holds until the lender's next step of the block. Audio thread. */
template <typename Sample>
struct ChannelViewOf
{
    /** The most channels one part lends: a track's buffer each for 24 tracks. */
    static constexpr int maxChannels = 24;

    std::array<Sample*, maxChannels> channels{};
    int numChannels = 0;
    int numSamples = 0;

    Sample* operator[] (int channel) const noexcept { return channels[(size_t) channel]; }

    /** A view of `count` channels (at most maxChannels) of `samples` each,
        channel c at `channelAt (c)`. */
    template <typename ChannelAt>
    static ChannelViewOf of (int count, int samples, ChannelAt&& channelAt) noexcept
    {
        ChannelViewOf view;
        view.numChannels = count < maxChannels ? count : maxChannels;
        view.numSamples = samples;

        for (int c = 0; c < view.numChannels; ++c)
            view.channels[(size_t) c] = channelAt (c);

        return view;
    }
};

/** Channels the borrower writes in place (track inputs and outputs, aux buses). */
using ChannelView = ChannelViewOf<float>;

/** Channels the borrower only reads (the instruments' outputs). */
using ConstChannelView = ChannelViewOf<const float>;
