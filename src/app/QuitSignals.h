#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** SIGINT and SIGTERM (a terminal's Ctrl+C, a session manager's logout) as
    requests to quit: the handler only writes a byte to a pipe, and the
    message thread reads it and hands over each signal. One at a time; the
    handlers the process had before come back when it goes. Message thread. */
class QuitSignals
{
public:
    /** `onSignal` hears each signal. */
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals();

    /** Whether the handlers are in place. */
    bool isListening() const noexcept { return readEnd >= 0; }

private:
    void readPipe();

    std::function<void()> onSignal;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
