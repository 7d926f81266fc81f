/*
 * Runs the tape cache against HTTP servers on this machine and checks what it plays, what it
 * leaves on disk and how many requests it makes. A test sets the server's routes first and then
 * asks by address. fetchTape() either returns a cached file at once or answers later through a
 * callback that needs the message loop. A file's name is derived from its address, so fileFor()
 * tells a test where a tape is or would be kept, both to plant a file beforehand and to inspect it
 * afterwards.
 */
#include "lounge/LoungeCache.h"
#include "LoungeTapes.h"
#include "lounge/LoungeRequest.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <optional>

namespace
{
class LoungeCacheTest : public ::testing::Test
{
protected:
    // The cache tells a tape from noise by decoding it with these formats, so they are registered
    // before a test builds its cache.
    LoungeCacheTest() { LoungeTapes::registerFormats (formats); }

    /** Asks for the tape at `address`; the file it plays (empty: none), once
        the download has reported back. */
    static juce::File fetch (LoungeCache& cache, const juce::String& address)
    {
        // The optional keeps "no answer yet" apart from an answer with an empty file, which is how
        // a failed download reports.
        std::optional<juce::File> result;
        const auto now = cache.fetchTape (address, [&result] (juce::File f) { result = f; });

        // A file returned at once comes from the cache, and no callback needs to be awaited.
        if (now != juce::File())
            return now;

        // Waits for at most 2000 turns of 5 ms, about 10 seconds, and ends as soon as the answer
        // is in.
        for (int i = 0; i < 2000 && ! result.has_value(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        EXPECT_TRUE (result.has_value());
        return result.value_or (juce::File());
    }

    static juce::MemoryBlock bytes (int size, char c)
    {
        juce::MemoryBlock b ((size_t) size);
        b.fillWith ((juce::uint8) c);
        return b;
    }

    juce::AudioFormatManager formats;
    TempFolder root;
    LoopbackServer server;
};
} // namespace

TEST_F (LoungeCacheTest, KeepsOnlyGoodDownloads)
{
    const auto tape = LoungeTapes::make (true, 1.0, 44100.0, 2);
    // A file of 2000 bytes or fewer counts as too short, so a smaller tape would be turned down
    // for its size and spoil the cases that should play.
    ASSERT_GT (tape.getSize(), 2000u);

    struct Case
    {
        const char* name;
        const char* path; // asked for
        int status;       // the server's answer for it
        juce::MemoryBlock body;
        juce::MemoryBlock cached; // already in the cache before the click
        bool plays;
        int requests;
    };

    // The first route answers 500, so playing with 0 requests can only come from the cached file.
    // Exactly 2000 bytes is still too short. The bodies of 5000 bytes are well above that limit,
    // so their size alone cannot turn them down.
    const Case cases[] = {
        { "a cached tape plays without a request",
          "/room/tapes/cached.ogg",
          500,
          {},
          tape,
          true,
          0 },
        { "exactly 2000 cached bytes are fetched again", "/room/tapes/short.ogg", 200, tape,
          bytes (2000, 'x'), true, 1 },
        { "an unreadable cached file is fetched again", "/room/tapes/bad.ogg", 200, tape,
          bytes (5000, 'x'), true, 1 },
        { "a 100-byte download is discarded",
          "/room/tapes/tiny.ogg",
          200,
          bytes (100, 'x'),
          {},
          false,
          1 },
        { "a 404 page is not cached",
          "/room/tapes/gone.ogg",
          404,
          bytes (5000, '<'),
          {},
          false,
          1 },
        { "an undecodable answer is not cached",
          "/room/tapes/noise.ogg",
          200,
          bytes (5000, 'n'),
          {},
          false,
          1 },
        { "a good download is cached", "/room/tapes/good.ogg", 200, tape, {}, true, 1 },
    };

    LoungeCache cache (root / "cache", formats);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto address = server.url() + c.path;
        server.route (c.path, c.status, c.body);

        // The file is planted at the path the cache will look up. An empty block means that
        // nothing is cached beforehand.
        if (c.cached.getSize() > 0)
            cache.fileFor (address).replaceWithData (c.cached.getData(), c.cached.getSize());

        const auto file = fetch (cache, address);
        EXPECT_EQ (file.existsAsFile(), c.plays);
        EXPECT_EQ (server.count (c.path), c.requests);

        if (c.plays)
        {
            EXPECT_EQ (file, cache.fileFor (address));
            juce::MemoryBlock kept;
            file.loadFileAsData (kept);
            // Comparing the bytes matters where a bad file was planted: a cache that kept the old
            // file would still have passed the checks on existence and name.
            EXPECT_EQ (kept, tape);
        }
        else
        {
            EXPECT_FALSE (cache.fileFor (address).exists());
        }
    }

    // Nothing half-written stays behind.
    EXPECT_TRUE (
        cache.getFolder().findChildFiles (juce::File::findFiles, false, "*.temp").isEmpty());
}

TEST_F (LoungeCacheTest, ADownloadCutShortLeavesNothingBehind)
{
    // A tape that drips for 20 seconds, cut after one.
    LoopbackServer::Route drip;
    drip.body = LoungeTapes::make (true, 1.0, 44100.0, 2);
    // One part more than a 200th of the tape every 100 ms needs at most 200 parts, about 20
    // seconds. The + 1 rounds up, so a remainder does not add a part.
    drip.dripBytes = drip.body.getSize() / 200 + 1;
    drip.dripMs = 100;
    server.route ("/room/tapes/dripping.ogg", drip);
    // A copy of the usual limits in which only the time for the whole reply is shortened, so it is
    // this limit that ends the download.
    auto limits = LoungeService::tapeLimits;
    limits.wholeReplyMs = 1000;

    LoungeCache cache (root / "cache", formats);
    LoungeRequest request;
    const auto address = server.url() + "/room/tapes/dripping.ogg";
    // download() works on the calling thread and returns its result, so no message loop is needed
    // here.
    EXPECT_FALSE (cache.download (address, cache.fileFor (address), request, limits));
    // A single request also shows that a download cut short is not tried again.
    EXPECT_EQ (server.count ("/room/tapes/dripping.ogg"), 1);
    // The search has no name pattern, so a partial file would be found under its temporary name or
    // its final one.
    EXPECT_TRUE (cache.getFolder().findChildFiles (juce::File::findFiles, false).isEmpty());
}

TEST_F (LoungeCacheTest, NamesTapesByTheirAddressAsWritten)
{
    LoungeCache cache (root / "cache", formats);
    const auto file = cache.fileFor ("https://example.org/room/tapes/a b.ogg");
    // The name is the MD5 of the address text, 32 hex digits, with the blank hashed as it stands
    // and not as %20.
    EXPECT_EQ (
        file.getFileName(),
        juce::MD5 (juce::String ("https://example.org/room/tapes/a b.ogg").toUTF8()).toHexString()
            + ".ogg");
    EXPECT_EQ (file.getFileNameWithoutExtension().length(), 32);

    // Both spellings reach the server as a%20b, since a request line cannot carry a raw blank.
    // Their hashes differ, so the same tape is requested twice and kept under two names.
    server.route ("/room/tapes/a%20b.ogg", 200, LoungeTapes::make (true, 1.0, 44100.0, 1));
    const auto blank = fetch (cache, server.url() + "/room/tapes/a b.ogg");
    const auto escaped = fetch (cache, server.url() + "/room/tapes/a%20b.ogg");
    EXPECT_TRUE (blank.existsAsFile());
    EXPECT_TRUE (escaped.existsAsFile());
    EXPECT_NE (blank, escaped);
    EXPECT_EQ (server.count ("/room/tapes/a%20b.ogg"), 2);
}

TEST_F (LoungeCacheTest, TwoClicksOnOneTapeShareOneDownload)
{
    const auto tape = LoungeTapes::make (true, 2.0, 44100.0, 2);
    LoopbackServer::Route slow;
    slow.body = tape;
    // The delay holds the first download open until the second call has been made, so the second
    // finds it still under way.
    slow.delayMs = 200;
    server.route ("/room/tapes/t.ogg", slow);
    LoungeCache cache (root / "cache", formats);
    const auto address = server.url() + "/room/tapes/t.ogg";

    int answers = 0;
    juce::File first, second;
    // The return value is not needed: the cache is still empty, so both calls are answered through
    // their callbacks.
    cache.fetchTape (address,
                     [&] (juce::File f)
                     {
                         first = f;
                         ++answers;
                     });
    cache.fetchTape (address,
                     [&] (juce::File f)
                     {
                         second = f;
                         ++answers;
                     });

    for (int i = 0; i < 2000 && answers < 2; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    ASSERT_EQ (answers, 2);
    EXPECT_EQ (first, second);
    EXPECT_EQ (server.count ("/room/tapes/t.ogg"), 1);
    juce::MemoryBlock kept;
    first.loadFileAsData (kept);
    EXPECT_EQ (kept, tape);
    // One file in the whole folder: neither a second copy nor a temporary one remains.
    EXPECT_EQ (cache.getFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (LoungeCacheTest, FollowsOnlySameOriginRedirectsOfASafeBase)
{
    const auto tape = LoungeTapes::make (true, 1.0, 44100.0, 2);
    // A second server on the same machine has another port and so is another origin, although the
    // host is the same.
    LoopbackServer elsewhere;
    elsewhere.route ("/room/tapes/x.ogg", 200, tape);
    server.route ("/room/tapes/real.ogg", 200, tape);
    server.redirect ("/room/tapes/moved.ogg", "/room/tapes/real.ogg");
    server.redirect ("/room/tapes/away.ogg", elsewhere.url() + "/room/tapes/x.ogg");

    LoungeCache cache (root / "cache", formats);
    EXPECT_TRUE (fetch (cache, server.url() + "/room/tapes/moved.ogg").existsAsFile());
    // The count is taken at the target, which shows that the redirect was followed there.
    EXPECT_EQ (server.count ("/room/tapes/real.ogg"), 1);

    EXPECT_FALSE (fetch (cache, server.url() + "/room/tapes/away.ogg").existsAsFile());
    // This server would have delivered a good tape. Its empty log shows that the redirect was
    // refused before any request, not that the download failed.
    EXPECT_EQ (elsewhere.log().size(), 0u);

    // A plain-http service that is not this machine is never asked.
    EXPECT_FALSE (fetch (cache, "http://tamberlo.invalid/room/tapes/x.ogg").existsAsFile());
}

TEST_F (LoungeCacheTest, KeepsOnlyABackgroundThatDecodes)
{
    juce::Image picture (juce::Image::RGB, 64, 48, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    // A picture over the size limit of a usable background.
    juce::Image big (juce::Image::RGB, 400, 300, true);
    // The colour changes from pixel to pixel, because PNG would shrink a plain picture to very
    // little and the size check below would fail.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            big.setPixelAt (x, y,
                            juce::Colour ((juce::uint32) (
                                0xff000000u | (juce::uint32) (x * 7919 + y * 104729))));
    juce::MemoryOutputStream bigPng;
    juce::PNGImageFormat().writeImageToStream (big, bigPng);
    ASSERT_GT (bigPng.getDataSize(), 1000u);

    LoungeCache cache (root / "cache", formats);
    // Gives an empty optional if no picture arrives within 200 turns of 5 ms, about a second. A
    // rejected background brings no answer, so such a case waits out the whole loop.
    const auto ask = [&cache, this]
    {
        std::optional<juce::Image> got;
        cache.fetchBackground (server.url(), [&got] (juce::Image i) { got = i; });
        for (int i = 0; i < 200 && ! got.has_value(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return got;
    };

    // The body is a picture that decodes, so only the 404 can turn it down. The answer after it
    // has a good status and fails at decoding instead.
    server.route ("/room/background.png", 404, bigPng.getMemoryBlock());
    EXPECT_FALSE (ask().has_value());
    server.route ("/room/background.png", 200, bytes (5000, 'z'));
    EXPECT_FALSE (ask().has_value());
    // The same cache asks again after two failures, so a rejected background is not remembered as
    // missing.
    server.route ("/room/background.png", 200, bigPng.getMemoryBlock());
    const auto got = ask();
    ASSERT_TRUE (got.has_value());
    EXPECT_EQ (got->getWidth(), 400);

    // Kept beside the tapes: the next room does not ask again.
    const auto asked = server.count ("/room/background.png");
    // The count is compared with the one taken just before, since the earlier attempts have
    // already raised it.
    EXPECT_TRUE (ask().has_value());
    EXPECT_EQ (server.count ("/room/background.png"), asked);
}
