#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** SIGINT and SIGTERM (a terminal's Ctrl+C, a session manager's logout) as
    requests to quit: the handler only writes a byte to a pipe, and the
    message thread reads it and hands over how many such signals came so far.
    One at a time; the handlers the process had before come back when it goes.
    Message thread. */
class QuitSignals
{
public:
    /** `onSignal` gets the count of signals so far (1 for the first). */
    explicit QuitSignals (std::function<void (int count)> onSignal);
    ~QuitSignals();

    /** Whether the handlers are in place. */
    bool isListening() const noexcept { return readEnd >= 0; }

private:
    void readPipe();

    std::function<void (int)> onSignal;
    int readEnd = -1, count = 0;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
