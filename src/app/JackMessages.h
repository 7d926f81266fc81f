#pragma once

#include <jack/jack.h>

/** Keeps libjack from writing to the error stream: it reports there a server
    that is missing or refuses a client, and our clients of the server (the
    MIDI input, the connection change) say what they could not do through
    their own results. Any thread. */
inline void quietJackMessages()
{
    const auto ignore = [] (const char*) {};
    jack_set_error_function (ignore);
    jack_set_info_function (ignore);
}
