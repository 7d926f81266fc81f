#pragma once

/** Where the engine asks for the console's strips to be rebuilt once a
    plug-in restored from a reel's rack has arrived or failed. The editor
    implements it, so that the engine holds no window code. */
class ConsoleRefreshTarget
{
public:
    virtual ~ConsoleRefreshTarget() = default;

    /** Rebuilds the console's strips and repaints it whole. Message thread. */
    virtual void refreshConsole() = 0;
};
