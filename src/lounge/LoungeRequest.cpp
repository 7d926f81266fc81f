/*
 * Runs one HTTP GET or POST through curl and writes the final answer's body into the caller's
 * stream. Both public calls end in one loop that makes a fresh transfer per hop, drives it to its
 * end, then follows a redirect or returns. Curl's callbacks share a per-hop record with that loop:
 * headers are gathered there, the body is checked against the cap and stored, and flags say why a
 * transfer was cut. Cancelling works from another thread through an atomic flag plus a wake-up,
 * with a lock keeping the wake-up within the transfer's life.
 */
#include "LoungeRequest.h"

#include "LoungeService.h"

#include <curl/curl.h>

#include <memory>

namespace
{
// The body callback and the hop loop must agree on this list, since a body dropped here belongs to
// an answer that is then followed. Other 3xx codes, such as 304, count as final answers.
bool isRedirect (long status) noexcept
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The deleters free curl's handles on every early return of the exchange; unique_ptr skips them
// for a null handle.
struct EasyDeleter
{
    void operator() (CURL* easy) const noexcept { curl_easy_cleanup (easy); }
};
struct MultiDeleter
{
    void operator() (CURLM* multi) const noexcept { curl_multi_cleanup (multi); }
};
struct ListDeleter
{
    void operator() (curl_slist* list) const noexcept { curl_slist_free_all (list); }
};
struct MimeDeleter
{
    void operator() (curl_mime* mime) const noexcept { curl_mime_free (mime); }
};

/** What one hop of an exchange gathers through curl's callbacks. */
struct Hop
{
    CURL* easy;
    juce::OutputStream& sink;
    const juce::int64 maxBytes;
    // Refers to the caller's result, so the count outlives the hop. Redirect bodies are not added,
    // so it still stands at 0 when the final answer begins.
    juce::int64& bytes;
    const std::atomic<bool>& cancelled;
    juce::StringArray head; // the last answer's status line and header lines
    // Curl reports both cases as the same write error; these flags let the exchange tell them
    // apart.
    bool overCap = false, sinkFailed = false;

    long status() const noexcept
    {
        long code = 0;
        curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // Starts at index 1 because entry 0 is the status line. Names match in any case, the first
    // match wins, and a missing header gives an empty string.
    juce::String header (const juce::String& name) const
    {
        for (int i = 1; i < head.size(); ++i)
            if (head[i].upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
                return head[i].fromFirstOccurrenceOf (":", false, false).trim();

        return {};
    }
};

// curl hands each header line whole, the status line included, which the
// framework's stream loses (and with it the first header after it).
size_t onHeader (char* data, size_t size, size_t count, void* user)
{
    auto& hop = *static_cast<Hop*> (user);
    const auto n = size * count;
    const auto line = juce::String::fromUTF8 (data, (int) n).trimEnd();

    // Every answer ("100 Continue", then the real one) starts with its status line.
    if (line.startsWithIgnoreCase ("HTTP/"))
        hop.head.clear();

    // The blank line that closes the headers is empty once trimmed and is left out.
    if (line.isNotEmpty())
        hop.head.add (line);

    return n;
}

// Returning fewer bytes than were handed over makes curl end the transfer with an error, which is
// how a cancel, the cap and a failed write all stop it.
size_t onBody (char* data, size_t size, size_t count, void* user)
{
    auto& hop = *static_cast<Hop*> (user);
    const auto n = size * count;

    if (hop.cancelled.load())
        return 0;

    // A redirect's own page is not the answer.
    if (isRedirect (hop.status()))
        return n;

    // Tested before writing, so the sink never holds more than the cap. With a cap of 1000 and 900
    // stored, a piece of 100 is accepted, while one of 101 is refused whole and the sink stays at
    // 900.
    if (hop.bytes + (juce::int64) n > hop.maxBytes)
    {
        hop.overCap = true;
        return 0;
    }

    if (! hop.sink.write (data, n))
    {
        hop.sinkFailed = true;
        return 0;
    }

    hop.bytes += (juce::int64) n;
    return n;
}

// A non-zero return aborts the transfer, so a cancel is noticed even while no body data arrives.
int onProgress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Hop*> (user)->cancelled.load() ? 1 : 0;
}

// Escapes names and values before joining, so separators inside a value survive: a=1 and b=x&y
// become "a=1&b=x%26y".
juce::String urlEncoded (const juce::StringPairArray& fields)
{
    juce::StringArray pairs;

    for (int i = 0; i < fields.size(); ++i)
        pairs.add (juce::URL::addEscapeChars (fields.getAllKeys()[i], true) + "="
                   + juce::URL::addEscapeChars (fields.getAllValues()[i], true));

    return pairs.joinIntoString ("&");
}
} // namespace

LoungeRequest::Result LoungeRequest::get (const juce::String& address, juce::OutputStream& sink,
                                          const LoungeService::ReplyLimits& limits)
{
    return exchange (address, nullptr, sink, limits);
}

LoungeRequest::Result LoungeRequest::post (const juce::String& address, const Form& form,
                                           juce::OutputStream& sink,
                                           const LoungeService::ReplyLimits& limits)
{
    return exchange (address, &form, sink, limits);
}

// The flag is set before the lock is taken. If the transfer is not yet published in `running`, no
// wake-up is sent, but the loop's own check sees the flag before its first step. Nothing clears
// the flag, so it also ends later exchanges.
void LoungeRequest::cancel()
{
    cancelled.store (true);
    const juce::ScopedLock sl (lock);

    if (running != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (running));
}

LoungeRequest::Result LoungeRequest::exchange (juce::String address, const Form* form,
                                               juce::OutputStream& sink,
                                               const LoungeService::ReplyLimits& limits)
{
    Result result;
    // One time-out for the whole reply, however many redirects it takes.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limits.wholeReplyMs;

    // Allows the first request plus maxRedirects more, six in all; a sixth redirect in a row
    // leaves the loop with an error. The address is checked anew on each pass, so redirect targets
    // meet the same rule as the first one.
    for (int redirects = 0; redirects <= maxRedirects; ++redirects)
    {
        const auto target = LoungeService::read (address);

        if (! target.has_value() || ! LoungeService::isAllowedAddress (address))
        {
            result.error = "Refused address " + address;
            return result;
        }

        // Declared before the transfer's handle, which uses them until it goes.
        std::unique_ptr<curl_slist, ListDeleter> headers (
            curl_slist_append (nullptr, "Connection: close"));
        std::unique_ptr<curl_mime, MimeDeleter> mime;
        juce::String fields;
        char reason[CURL_ERROR_SIZE] = {};
        std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
        // Locals go in reverse order: the multi handle first, then the easy handle, and only then
        // the buffers, form and header list it points to.
        std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());

        if (headers == nullptr || easy == nullptr || multi == nullptr)
        {
            result.error = "Cannot start a request to " + address;
            return result;
        }

        Hop hop{ easy.get(), sink, limits.maxBytes, result.bytes, cancelled, {} };
        auto* e = easy.get();
        curl_easy_setopt (e, CURLOPT_URL, target->url.toRawUTF8());
        curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals for its time-outs, which is unsuitable on a background
        // thread.
        curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (e, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt (e, CURLOPT_ERRORBUFFER, reason);
        curl_easy_setopt (e, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt (e, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt (e, CURLOPT_WRITEDATA, &hop);
        curl_easy_setopt (e, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt (e, CURLOPT_XFERINFODATA, &hop);
        // Curl leaves progress reports off by default, and without this the cancel check in the
        // callback would not run.
        curl_easy_setopt (e, CURLOPT_NOPROGRESS, 0L);

        if (limits.connectTimeoutMs > 0)
            curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectTimeoutMs);

        if (limits.wholeReplyMs > 0)
        {
            // Each hop gets only what earlier ones left: of 30000 ms, a first hop of 12000 leaves
            // 18000. Zero must return here, because curl takes a time-out of 0 as none at all.
            const auto left = (long) (deadline - juce::Time::getMillisecondCounterHiRes());

            if (left <= 0)
            {
                result.timedOut = true;
                result.error = "The answer from " + address + " took too long";
                return result;
            }

            curl_easy_setopt (e, CURLOPT_TIMEOUT_MS, left);
        }

        if (limits.minBytesPerSecond > 0 && limits.slowSeconds > 0)
        {
            curl_easy_setopt (e, CURLOPT_LOW_SPEED_LIMIT, (long) limits.minBytesPerSecond);
            curl_easy_setopt (e, CURLOPT_LOW_SPEED_TIME, (long) limits.slowSeconds);
        }

        if (form != nullptr && form->fileField.isEmpty())
        {
            fields = urlEncoded (form->fields);
            // The size is in UTF-8 bytes, not characters. Curl does not copy the text given to it
            // next, so `fields` has to stay unchanged until the transfer ends.
            curl_easy_setopt (e, CURLOPT_POSTFIELDSIZE_LARGE,
                              (curl_off_t) fields.getNumBytesAsUTF8());
            curl_easy_setopt (e, CURLOPT_POSTFIELDS, fields.toRawUTF8());
        }
        else if (form != nullptr)
        {
            mime.reset (curl_mime_init (e));

            for (int i = 0; i < form->fields.size(); ++i)
            {
                auto* part = curl_mime_addpart (mime.get());
                curl_mime_name (part, form->fields.getAllKeys()[i].toRawUTF8());
                curl_mime_data (part, form->fields.getAllValues()[i].toRawUTF8(),
                                CURL_ZERO_TERMINATED);
            }

            auto* part = curl_mime_addpart (mime.get());
            curl_mime_name (part, form->fileField.toRawUTF8());
            curl_mime_type (part, form->fileMimeType.toRawUTF8());

            if (curl_mime_filedata (part, form->file.getFullPathName().toRawUTF8()) != CURLE_OK)
            {
                result.error = "Cannot read " + form->file.getFullPathName();
                return result;
            }

            curl_easy_setopt (e, CURLOPT_MIMEPOST, mime.get());
        }

        curl_multi_add_handle (multi.get(), e);
        auto code = CURLE_OK;
        {
            // Published under the lock and withdrawn the same way before the handle is freed, so
            // `cancel` cannot wake a multi handle that is gone.
            const juce::ScopedLock sl (lock);
            running = multi.get();
        }

        // A wake-up sent between the cancel check and the wait is not lost: curl remembers it and
        // the next poll returns at once.
        for (int active = 1; active > 0;)
        {
            if (cancelled.load())
            {
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }

            if (curl_multi_perform (multi.get(), &active) != CURLM_OK)
            {
                code = CURLE_FAILED_INIT;
                break;
            }

            // A cancel wakes the wait at once.
            if (active > 0)
                curl_multi_poll (multi.get(), nullptr, 0, 1000, nullptr);
        }

        {
            const juce::ScopedLock sl (lock);
            running = nullptr;
        }

        int waiting = 0;
        // The transfer's own outcome arrives as a message. When the loop broke off early there may
        // be none, and the code set there stands.
        while (auto* message = curl_multi_info_read (multi.get(), &waiting))
            if (message->msg == CURLMSG_DONE)
                code = message->data.result;

        curl_multi_remove_handle (multi.get(), e);
        result.status = (int) hop.status();

        // The order of the tests picks the message: a cancel or the cap shows up in curl as a
        // plain abort or write error, so they are named before the general cases. A cancel that
        // comes after the transfer has finished well does not reach this branch and leaves the
        // result intact.
        if (code != CURLE_OK)
        {
            result.timedOut = code == CURLE_OPERATION_TIMEDOUT;

            if (cancelled.load())
                result.error = "Cancelled";
            else if (hop.overCap)
                result.error = "The answer from " + address + " is larger than "
                               + juce::File::descriptionOfSizeInBytes (limits.maxBytes);
            else if (result.timedOut)
                result.error = "The answer from " + address + " took too long or came too slowly ("
                               + juce::String (reason) + ")";
            else if (hop.sinkFailed)
                result.error = "Cannot store the answer from " + address;
            else if (result.status == 0)
                result.error = "Cannot reach " + address + " (" + juce::String (reason) + ")";
            else
                result.error =
                    "The answer from " + address + " broke off (" + juce::String (reason) + ")";

            return result;
        }

        if (isRedirect (result.status))
        {
            const auto location = hop.header ("Location");
            const auto next = LoungeService::redirectTarget (address, location);

            if (location.isEmpty() || next.isEmpty()
                || LoungeService::originOf (next) != LoungeService::originOf (address))
            {
                result.error = "Refused redirect from " + address + " to " + location;
                return result;
            }

            // A 303 asks for the answer by GET; the others repeat the request.
            if (result.status == 303)
                form = nullptr;

            address = next;
            continue;
        }

        // Complete means the body arrived whole, whatever the status. A 404 page read to its end
        // is complete, with its body in the sink, yet succeeded() is false and the error names the
        // status.
        result.complete = true;

        if (! result.succeeded())
            result.error = address + " answered with status " + juce::String (result.status);

        return result;
    }

    result.error = "Too many redirects";
    return result;
}
