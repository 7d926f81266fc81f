#pragma once

#include "LoungeService.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** One conversation with the listening room's service through libcurl:
    "Connection: close", the status and headers taken whole from curl's own
    header callback, redirects followed by hand (at most 5, same origin only:
    curl would follow to any host and from https to plain http), addresses
    limited to those LoungeService allows (read by the same URL reader that
    curl fetches with), and the reply read within its limits: a cap on the
    body, a time-out to connect, one for the whole reply and a minimum rate.

    A request runs on one background thread; `cancel` may come from any other
    and makes a running exchange return soon after. */
class LoungeRequest
{
public:
    struct Result
    {
        int status = 0;        // the final answer's HTTP status; 0 when none came
        juce::int64 bytes = 0; // body bytes written to the sink
        bool complete = false; // the whole body arrived, within the cap
        bool timedOut = false; // cut by a time-out or the minimum rate
        juce::String error;    // why not, for the user or a log; empty when complete

        bool succeeded() const noexcept { return complete && status >= 200 && status < 300; }
    };

    /** A form to POST: its fields in order, and at most one file, which makes
        the body multipart ("multipart/form-data"); without one the fields
        go URL-encoded. */
    struct Form
    {
        juce::StringPairArray fields;
        juce::String fileField; // the file's part name; empty: no file
        juce::File file;
        juce::String fileMimeType;
    };

    static constexpr int maxRedirects = 5;

    /** GETs `address` into `sink` within `limits` (a longer, slower or
        later body is cut). Background thread. */
    Result get (const juce::String& address, juce::OutputStream& sink,
                const LoungeService::ReplyLimits& limits);

    /** POSTs `form` to `address` and reads the answer as `get` does.
        Background thread. */
    Result post (const juce::String& address, const Form& form, juce::OutputStream& sink,
                 const LoungeService::ReplyLimits& limits);

    /** Ends the exchange in progress and refuses later ones. Any thread. */
    void cancel();
    bool isCancelled() const noexcept { return cancelled.load(); }

private:
    Result exchange (juce::String address, const Form* form, juce::OutputStream& sink,
                     const LoungeService::ReplyLimits& limits);

    std::atomic<bool> cancelled{ false };
    juce::CriticalSection lock; // guards `running` against `cancel`
    void* running = nullptr;    // the transfer in progress (a curl multi handle)
};
