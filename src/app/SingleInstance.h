#pragma once

#include <juce_events/juce_events.h>

/** One running Tamberlo per user. The first start holds a lock file and
    listens on a local socket in a private folder ($XDG_RUNTIME_DIR/tamberlo,
    else the application-data folder, mode 0700); a later start connects, sends
    its command line and waits for the answer on its own connection. The
    running app answers from a thread of its own as soon as the line has
    arrived, so a busy message thread (a reel loading) does not cost the
    hand-over; the line is opened once that thread is free. The lock is the
    kernel's, so a crashed instance leaves nothing that blocks the next start;
    its socket file is replaced. The socket file is removed with unlink: the
    framework's file type takes a socket for a folder. Message thread. */
class SingleInstance
{
public:
    enum class Role
    {
        first,      // this process runs the application
        handedOver, // the running one took the command line: end with 0
        noAnswer    // another holds the lock but did not answer: end with 1
    };

    static constexpr int maxMessageBytes = 4096;
    static constexpr int answerTimeoutMs = 5000;

    /** $XDG_RUNTIME_DIR/tamberlo when that variable names a folder, else
        `appData`; created with mode 0700. */
    static juce::File privateFolder (const juce::File& appData);

    /** `onCommandLine` gets each command line a later start hands over, on the
        message thread (empty when it had no arguments). */
    SingleInstance (const juce::File& folder,
                    std::function<void (const juce::String&)> onCommandLine);
    ~SingleInstance();

    /** Takes the lock and listens, or hands `commandLine` to the holder; a
        start that is not first returns within answerTimeoutMs. */
    Role start (const juce::String& commandLine);

    /** Why a start that was not first could not hand over, or why the first
        does not listen for later starts (empty when it does). */
    const juce::String& getProblem() const noexcept { return problem; }

    /** The socket the first start listens on. */
    juce::File getSocketFile() const { return folder.getChildFile ("instance.socket"); }

private:
    class Listener;

    Role handOver (const juce::String& commandLine);

    juce::File folder;
    std::shared_ptr<std::function<void (const juce::String&)>> onCommandLine;
    int lockDescriptor = -1;
    std::unique_ptr<Listener> listener;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstance)
};
