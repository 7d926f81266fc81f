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
    return target.getSiblingFile (target.getFileNameWithoutExtension() + "-"
                                  + juce::Uuid().toString() + ".temp");
}

/** `body` becomes `target` (replacing it), or is deleted. */
bool moveInto (const juce::File& body, const juce::File& target)
{
    if (body.moveFileTo (target))
        return true;

    body.deleteFile();
    return false;
}
} // namespace

LoungeCache::LoungeCache (const juce::File& cacheFolder, juce::AudioFormatManager& formatManager)
    : folder (cacheFolder), formats (formatManager)
{
    folder.createDirectory();
}

LoungeCache::~LoungeCache()
{
    alive->store (false);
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
    return folder.getChildFile (juce::MD5 (tapeAddress.toUTF8()).toHexString() + ".ogg");
}

bool LoungeCache::isUsable (const juce::File& file) const
{
    if (! file.existsAsFile())
        return false;

    if (file.getSize() <= minCachedTapeBytes)
        return false;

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

    if (! isDownloading (tapeAddress) && isUsable (target))
        return target;

    auto& waiters = waiting[tapeAddress];
    waiters.push_back (std::move (done));

    if (waiters.size() > 1)
        return {};

    launch (
        [this, tapeAddress, target] (LoungeRequest& request)
        {
            const auto ok = download (tapeAddress, target, request);
            post (
                [this, tapeAddress, file = ok ? target : juce::File()]
                {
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
    const auto temporary = temporaryBeside (target);
    bool ok = false;

    {
        juce::FileOutputStream out (temporary);

        if (! out.openedOk())
            return false;

        const auto result = request.get (tapeAddress.replace (" ", "%20"), out, limits);
        out.flush();
        ok = result.succeeded() && result.bytes > minDownloadedTapeBytes && out.getStatus().wasOk();
    }

    if (ok)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (temporary.createInputStream()));
        ok = reader != nullptr;
    }

    if (! ok)
    {
        temporary.deleteFile();
        return false;
    }

    return moveInto (temporary, target);
}

void LoungeCache::fetchLibrary (const juce::String& base,
                                std::function<void (std::vector<LoungeTape>)> done)
{
    launch (
        [this, base, done] (LoungeRequest& request)
        {
            auto tapes = LoungeFeed::fetchLoungeLibrary (base, request);
            post ([done, tapes = std::move (tapes)] { done (tapes); });
        });
}

void LoungeCache::fetchBackground (const juce::String& base, std::function<void (juce::Image)> done)
{
    launch (
        [this, base, done] (LoungeRequest& request)
        {
            const auto picture = loadBackground (base, request);

            if (picture.isValid())
                post ([done, picture] { done (picture); });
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

    if (auto kept = decode (target); kept.isValid())
        return kept;

    const auto address = LoungeService::resolve (base, LoungeService::backgroundPath);

    if (address.isEmpty())
        return {};

    const auto temporary = temporaryBeside (target);
    LoungeRequest::Result result;
    {
        juce::FileOutputStream out (temporary);

        if (! out.openedOk())
            return {};

        result = request.get (address, out, LoungeService::pictureLimits);
        out.flush();
    }

    auto picture = result.succeeded() ? decode (temporary) : juce::Image();

    if (! picture.isValid() || ! moveInto (temporary, target))
    {
        temporary.deleteFile();
        return {};
    }

    return picture;
}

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

void LoungeCache::post (std::function<void()> then)
{
    juce::MessageManager::callAsync (
        [flag = alive, then = std::move (then)]
        {
            if (flag->load())
                then();
        });
}
