#pragma once

#include <juce_events/juce_events.h>

/** One running Tamberlo per user. The first start holds a lock file and
    listens on a pipe in a private folder ($XDG_RUNTIME_DIR/tamberlo, else the
    application-data folder, mode 0700); a later start sends its command line
    there as one message and waits for the answer. The lock is the kernel's, so
    a crashed instance leaves nothing that blocks the next start; its pipe files
    are reused. Message thread. */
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

    /** Takes the lock and listens, or hands `commandLine` to the holder. */
    Role start (const juce::String& commandLine);

    /** Why a start that was not first could not hand over. */
    const juce::String& getProblem() const noexcept { return problem; }

private:
    class Listener;
    class Sender;

    bool listen();

    juce::File folder;
    std::function<void (const juce::String&)> onCommandLine;
    int lockDescriptor = -1;
    std::unique_ptr<Listener> listener;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstance)
};
