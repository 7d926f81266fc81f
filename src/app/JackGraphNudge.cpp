#include "JackGraphNudge.h"

#include "JackMessages.h"

bool JackGraphNudge::run (const juce::String& clientName)
{
    quietJackMessages();

    jack_status_t status{};
    auto* client = jack_client_open (clientName.toRawUTF8(), JackNoStartServer, &status);

    if (client == nullptr)
        return false;

    // Audio ports of its own, never processed: no signal passes anywhere.
    auto* out =
        jack_port_register (client, "nudge_out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    auto* in = jack_port_register (client, "nudge_in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    auto changed = false;

    // Only an active client's ports can be connected.
    if (out != nullptr && in != nullptr && jack_activate (client) == 0)
    {
        changed = jack_connect (client, jack_port_name (out), jack_port_name (in)) == 0;
        jack_disconnect (client, jack_port_name (out), jack_port_name (in));
    }

    // Closing deactivates the client and unregisters its ports.
    jack_client_close (client);
    return changed;
}
