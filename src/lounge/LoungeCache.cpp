/*
 * Runs each fetch as a pool job with a request of its own and posts the outcome to the message
 * thread. The `waiting` map is used on the message thread alone and needs no lock, while the set
 * of requests is shared with the jobs under requestsLock. Tapes and the background picture both
 * pass through downloadInto, which checks a temporary file before it takes the target's place, so
 * a failed fetch does not harm what was cached.
 */
#include "LoungeCache.h"

#include "LoungeFeed.h"
#include "LoungeRequest.h"
#include "LoungeService.h"
#include "LoungeSettings.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
constexpr juce::int64 minCachedTapeBytes = 2000;    // a cache file counts above this
constexpr juce::int64 minDownloadedTapeBytes = 100; // a download counts above this
constexpr juce::int64 minPictureBytes = 1000;
constexpr const char* backgroundFileName = "background.png";

/** A temporary file beside `target` that no other job uses. */
juce::File temporaryBeside (const juce::File& target)
{
    // For "abc.ogg" this is "abc-", a fresh UUID and ".temp". It lies in the target's own folder,
    // so the final move stays within one volume.
    return target.getSiblingFile (target.getFileNameWithoutExtension() + "-"
                                  + juce::Uuid().toString() + ".temp");
}

/** Fetches `address` within `limits` into a temporary file beside `target`,
    flushed and closed; when the reply succeeded with more than `minBytes` and
    `accepts` takes the file, moves it over `target`. Otherwise, or when the
    move fails, the temporary file is removed and `target` is left as it was.
    True once `target` holds the reply. */
bool downloadInto (LoungeRequest& request, const juce::String& address, const juce::File& target,
                   const LoungeService::ReplyLimits& limits, juce::int64 minBytes,
                   const std::function<bool (const juce::File&)>& accepts)
{
    const auto temporary = temporaryBeside (target);
    bool ok = false;
    {
        // The inner scope closes the stream before the file is checked, moved or deleted; Windows
        // can refuse to move or delete a file that is still open.
        juce::FileOutputStream out (temporary);

        if (! out.openedOk())
            return false;

        const auto result = request.get (address, out, limits);
        out.flush();
        // The stream's status is tested as well as the reply, since a full disk can spoil the file
        // although the transfer succeeded.
        ok = result.succeeded() && result.bytes > minBytes && out.getStatus().wasOk();
    }

    // Checked once closed, so that the reader sees every byte.
    if (ok && accepts (temporary) && temporary.moveFileTo (target))
        return true;

    temporary.deleteFile();
    return false;
}
} // namespace

LoungeCache::LoungeCache (const juce::File& cacheFolder, juce::AudioFormatManager& formatManager)
    : folder (cacheFolder), formats (formatManager)
{
    folder.createDirectory();
}

// The order matters. Revoking comes first, so no result is delivered from here on; cancelling then
// makes the running jobs end soon. The lock is released before the wait, because each job takes it
// at its end to remove its request and would otherwise hold up the wait, which lasts at most ten
// seconds.
LoungeCache::~LoungeCache()
{
    messages.revoke();
    {
        const juce::ScopedLock sl (requestsLock);
        for (const auto& r : requests)
            r->cancel();
    }
    pool.removeAllJobs (true, 10000);
}

juce::File LoungeCache::defaultFolder()
{
    return LoungeSettings::roomFolder().getChildFile ("Cache");
}

juce::File LoungeCache::fileFor (const juce::String& tapeAddress) const
{
    // The hash only makes a file name: 32 hexadecimal digits, whatever characters or length the
    // address has.
    return folder.getChildFile (juce::MD5 (tapeAddress.toUTF8()).toHexString() + ".ogg");
}

bool LoungeCache::isUsable (const juce::File& file) const
{
    if (! file.existsAsFile())
        return false;

    // A file of exactly 2000 bytes already fails. It is left in place, and a successful download
    // moves over it.
    if (file.getSize() <= minCachedTapeBytes)
        return false;

    // The reader lives only as long as this if statement, so the file is no longer held open when
    // it is deleted below.
    if (std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (file.createInputStream()));
        reader != nullptr)
        return true;

    file.deleteFile();
    return false;
}

juce::File LoungeCache::fetchTape (const juce::String& tapeAddress,
                                   std::function<void (juce::File)> done)
{
    const auto target = fileFor (tapeAddress);

    // The download is asked about first, so the target is not opened or deleted while a job may be
    // moving a file over it. A request that comes after the move but before the posted message
    // joins the waiters and gets the file with them.
    if (! isDownloading (tapeAddress) && isUsable (target))
        return target;

    // Looking the address up creates its entry, which is what isDownloading tests. The first
    // waiter starts the job; a second finds two in the list and only waits.
    auto& waiters = waiting[tapeAddress];
    waiters.push_back (std::move (done));

    if (waiters.size() > 1)
        return {};

    launch (
        [this, tapeAddress, target] (LoungeRequest& request)
        {
            const auto ok = download (tapeAddress, target, request);
            messages.post (
                [this, tapeAddress, file = ok ? target : juce::File()]
                {
                    // The list is taken out and the entry erased before any callback runs, so a
                    // callback may ask for the same address again and start a new download instead
                    // of joining the finished one.
                    auto callbacks = std::move (waiting[tapeAddress]);
                    waiting.erase (tapeAddress);

                    for (auto& callback : callbacks)
                        if (callback != nullptr)
                            callback (file);
                });
        });
    return {};
}

bool LoungeCache::download (const juce::String& tapeAddress, const juce::File& target,
                            LoungeRequest& request, const LoungeService::ReplyLimits& limits) const
{
    return downloadInto (request, tapeAddress.replace (" ", "%20"), target, limits,
                         minDownloadedTapeBytes,
                         [this] (const juce::File& file)
                         {
                             return std::unique_ptr<juce::AudioFormatReader> (
                                        formats.createReaderFor (file.createInputStream()))
                                    != nullptr;
                         });
}

void LoungeCache::fetchLibrary (const juce::String& base,
                                std::function<void (std::vector<LoungeTape>)> done)
{
    launch (
        [this, base, done] (LoungeRequest& request)
        {
            auto tapes = LoungeFeed::fetchLoungeLibrary (base, request);
            // `done` is called for an empty list too, and is not tested for null, so it must be
            // callable.
            messages.post ([done, tapes = std::move (tapes)] { done (tapes); });
        });
}

void LoungeCache::fetchBackground (const juce::String& base, std::function<void (juce::Image)> done)
{
    launch (
        [this, base, done] (LoungeRequest& request)
        {
            const auto picture = loadBackground (base, request);

            // A failure posts nothing, so the caller hears back only when there is a picture to
            // show.
            if (picture.isValid())
                messages.post ([done, picture] { done (picture); });
        });
}

juce::Image LoungeCache::loadBackground (const juce::String& base, LoungeRequest& request) const
{
    const auto target = folder.getChildFile (backgroundFileName);
    const auto decode = [] (const juce::File& file)
    {
        return file.existsAsFile() && file.getSize() > minPictureBytes
                   ? juce::ImageFileFormat::loadFrom (file)
                   : juce::Image();
    };

    // A kept picture that decodes ends the search without touching the network, so a new picture
    // at the service is not noticed until this file is gone or unreadable.
    if (auto kept = decode (target); kept.isValid())
        return kept;

    const auto address = LoungeService::resolve (base, LoungeService::backgroundPath);

    if (address.isEmpty())
        return {};

    juce::Image picture;
    // The check decodes into `picture`, so a fetched file is read only once. The minimum is 0
    // because decode applies its own limit of 1000 bytes.
    const auto fetched = downloadInto (request, address, target, LoungeService::pictureLimits, 0,
                                       [&] (const juce::File& file)
                                       {
                                           picture = decode (file);
                                           return picture.isValid();
                                       });
    return fetched ? picture : juce::Image();
}

// The request is registered before the job is queued, so the destructor can cancel it even while
// the job waits for one of the three threads. The job and the set share ownership, which keeps the
// request alive for whichever uses it last.
void LoungeCache::launch (std::function<void (LoungeRequest&)> work)
{
    auto request = std::make_shared<LoungeRequest>();
    {
        const juce::ScopedLock sl (requestsLock);
        requests.insert (request);
    }

    pool.addJob (
        [this, request, work = std::move (work)]
        {
            work (*request);
            const juce::ScopedLock sl (requestsLock);
            requests.erase (request);
        });
}
