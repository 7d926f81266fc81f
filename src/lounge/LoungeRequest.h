#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** One conversation with the listening room's service through the
    framework's URL streams (libcurl): "Connection: close", a time-out, the
    status read, redirects followed by hand (at most 5, same origin only:
    curl would follow to any host and from https to plain http), addresses
    limited to those LoungeService allows, and the body read up to a cap.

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
        juce::String error;    // why not, for the user or a log; empty when complete

        bool succeeded() const noexcept { return complete && status >= 200 && status < 300; }
    };

    static constexpr int maxRedirects = 5;

    /** GETs `address` into `sink`; at most `maxBytes` of body are read
        (a longer body is refused). `timeoutMs` 0 is the framework's default.
        Background thread. */
    Result get (const juce::String& address, juce::OutputStream& sink, juce::int64 maxBytes,
                int timeoutMs);

    /** POSTs `form` (its parameters, and files as a multipart body) and reads
        the answer as `get` does. Background thread. */
    Result post (const juce::URL& form, juce::OutputStream& sink, juce::int64 maxBytes,
                 int timeoutMs);

    /** Ends the exchange in progress and refuses later ones. Any thread. */
    void cancel();
    bool isCancelled() const noexcept { return cancelled.load(); }

private:
    Result exchange (juce::URL url, bool usePost, juce::OutputStream& sink, juce::int64 maxBytes,
                     int timeoutMs);

    std::atomic<bool> cancelled{ false };
    juce::CriticalSection streamLock; // guards `current` against `cancel`
    juce::WebInputStream* current = nullptr;
};
