#pragma once

#include <juce_core/juce_core.h>

/** A connection change of the JACK server that concerns nobody: a client of
    its own, alive for a moment, connects one of its ports to another of its
    ports and takes the connection away again. Every client hears of it.

    The framework's JACK device decides which of its channels are active when
    it opens and again only when the server reports a connection change. A
    server held up by a client reports the device's own connections before
    its graph shows them, and the device then counts its ports idle (no
    callback at all when none is left) until the next change: this is such a
    change, with nothing of anyone's connected or cut. */
namespace JackGraphNudge
{
/** Makes the change as a client named `clientName`; false when no server
    took it. Blocks while the server is held up (a tenth of a second on an
    idle one). Any thread. */
bool run (const juce::String& clientName);
} // namespace JackGraphNudge
