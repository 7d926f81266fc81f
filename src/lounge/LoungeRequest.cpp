#include "LoungeRequest.h"

#include "LoungeService.h"

#include <memory>

namespace
{
bool isRedirect (int status) noexcept
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
} // namespace

LoungeRequest::Result LoungeRequest::get (const juce::String& address, juce::OutputStream& sink,
                                          juce::int64 maxBytes, int timeoutMs)
{
    return exchange (juce::URL (address), false, sink, maxBytes, timeoutMs);
}

LoungeRequest::Result LoungeRequest::post (const juce::URL& form, juce::OutputStream& sink,
                                           juce::int64 maxBytes, int timeoutMs)
{
    return exchange (form, true, sink, maxBytes, timeoutMs);
}

void LoungeRequest::cancel()
{
    cancelled.store (true);
    const juce::ScopedLock sl (streamLock);

    if (current != nullptr)
        current->cancel();
}

LoungeRequest::Result LoungeRequest::exchange (juce::URL url, bool usePost,
                                               juce::OutputStream& sink, juce::int64 maxBytes,
                                               int timeoutMs)
{
    Result result;

    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        const auto address = url.toString (! usePost);

        if (! LoungeService::isAllowedAddress (address))
        {
            result.error = "Refused address " + address;
            return result;
        }

        auto stream = std::make_unique<juce::WebInputStream> (url, usePost);
        stream->withExtraHeaders ("Connection: close\r\n")
            .withConnectionTimeout (timeoutMs)
            .withNumRedirectsToFollow (0);

        {
            const juce::ScopedLock sl (streamLock);

            if (cancelled.load())
            {
                result.error = "Cancelled";
                return result;
            }

            current = stream.get();
        }

        const auto forget = [this]
        {
            const juce::ScopedLock sl (streamLock);
            current = nullptr;
        };

        const auto connected = stream->connect (nullptr) && ! stream->isError();
        result.status = connected ? stream->getStatusCode() : 0;

        if (! connected || cancelled.load())
        {
            forget();
            result.error = cancelled.load() ? "Cancelled" : "Cannot reach " + address;
            return result;
        }

        if (isRedirect (result.status))
        {
            const auto location = stream->getResponseHeaders()["Location"];
            forget();
            const auto target = LoungeService::redirectTarget (address, location);

            if (location.isEmpty()
                || LoungeService::originOf (target) != LoungeService::originOf (address))
            {
                result.error = "Refused redirect from " + address + " to " + location;
                return result;
            }

            // A 303 asks for the answer by GET; the others repeat the request.
            if (result.status == 303)
                usePost = false;

            url = usePost
                      ? url.withNewDomainAndPath (target.upToFirstOccurrenceOf ("?", false, false))
                      : juce::URL (target);
            continue;
        }

        juce::HeapBlock<char> buffer (16384);

        for (;;)
        {
            const auto n = stream->read (buffer.get(), 16384);

            if (n <= 0)
                break;

            if (result.bytes + n > maxBytes)
            {
                forget();
                result.error = "The answer from " + address + " is larger than "
                               + juce::File::descriptionOfSizeInBytes (maxBytes);
                return result;
            }

            if (! sink.write (buffer.get(), (size_t) n))
            {
                forget();
                result.error = "Cannot store the answer from " + address;
                return result;
            }

            result.bytes += n;
        }

        result.complete = stream->isExhausted() && ! stream->isError() && ! cancelled.load();
        forget();

        if (! result.complete)
            result.error =
                cancelled.load() ? "Cancelled" : "The answer from " + address + " broke off";
        else if (! result.succeeded())
            result.error = address + " answered with status " + juce::String (result.status);

        return result;
    }

    result.error = "Too many redirects";
    return result;
}
