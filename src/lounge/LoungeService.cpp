/*
 * Reads, joins and judges web addresses, with libcurl's URL parser doing the reading. The checks
 * rest on read, which parses the text and copies out its parts, so isAllowedAddress and originOf
 * compare parsed fields rather than raw text. redirectTarget works on the parser's handle itself,
 * because a relative reference needs its base still loaded there. An unreadable address comes back
 * as nullopt, false or an empty string, and no state outlives a call.
 */
#include "LoungeService.h"

#include <curl/curl.h>

#include <memory>

namespace LoungeService
{
namespace
{
struct UrlDeleter
{
    void operator() (CURLU* url) const noexcept { curl_url_cleanup (url); }
};

using Url = std::unique_ptr<CURLU, UrlDeleter>;

/** `address` read by the transport's own URL reader; null when it reads no URL. */
Url readUrl (const juce::String& address)
{
    Url url (curl_url());

    // With flags 0 the parser guesses no scheme, so a bare "example.org" is refused.
    if (url == nullptr
        || curl_url_set (url.get(), CURLUPART_URL, address.trim().toRawUTF8(), 0) != CURLUE_OK)
        return {};

    return url;
}

juce::String partOf (CURLU* url, CURLUPart part, unsigned int flags = 0)
{
    char* text = nullptr;

    if (curl_url_get (url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return {};

    // The text is libcurl's allocation, so it is copied before curl_free releases it.
    const auto result = juce::String::fromUTF8 (text);
    curl_free (text);
    return result;
}

juce::String wholeUrlOf (CURLU* url)
{
    // The fragment stays with the reader: it is never sent.
    curl_url_set (url, CURLUPART_FRAGMENT, nullptr, 0);
    return partOf (url, CURLUPART_URL);
}
} // namespace

std::optional<Address> read (const juce::String& address)
{
    const auto url = readUrl (address);

    if (url == nullptr)
        return std::nullopt;

    Address a;
    a.scheme = partOf (url.get(), CURLUPART_SCHEME).toLowerCase();
    a.host = partOf (url.get(), CURLUPART_HOST).toLowerCase();
    // The flag fills in a port that is not written: an https address without one yields 443, and
    // originOf then gives the same text as for one that writes ":443".
    a.port = partOf (url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    a.path = partOf (url.get(), CURLUPART_PATH);
    a.url = wholeUrlOf (url.get());
    return a;
}

juce::String resolve (const juce::String& base, const juce::String& path)
{
    const auto b = base.trim();

    if (b.isEmpty())
        return {};

    return b.trimCharactersAtEnd ("/") + "/" + path.trimCharactersAtStart ("/");
}

bool isAllowedAddress (const juce::String& address)
{
    const auto a = read (address);

    if (! a.has_value() || a->host.isEmpty() || a->url.isEmpty())
        return false;

    if (a->scheme == "https")
        return true;

    return a->scheme == "http"
           && (a->host == "127.0.0.1" || a->host == "localhost" || a->host == "[::1]");
}

juce::String originOf (const juce::String& address)
{
    const auto a = read (address);
    return a.has_value() ? a->scheme + "://" + a->host + ":" + a->port : juce::String();
}

juce::String redirectTarget (const juce::String& from, const juce::String& location)
{
    const auto url = readUrl (from);

    // A relative reference is resolved against the address it came from,
    // whose fragment plays no part (the transport would keep it in the path).
    if (url != nullptr)
        curl_url_set (url.get(), CURLUPART_FRAGMENT, nullptr, 0);

    // Setting a URL on a handle that already holds one resolves it: from the path "/a/b" the
    // reference "c" leads to "/a/c", while an absolute location replaces the base.
    if (url == nullptr
        || curl_url_set (url.get(), CURLUPART_URL, location.trim().toRawUTF8(), 0) != CURLUE_OK)
        return {};

    return partOf (url.get(), CURLUPART_URL);
}
} // namespace LoungeService
