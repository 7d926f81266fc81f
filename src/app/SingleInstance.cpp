#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A fixed word in front of every message: part of the pipe's little protocol.
constexpr juce::uint32 magic = 0x54424c31; // "TBL1"
const juce::String acknowledgement ("ok");
// In front of the command line, so that an empty one is still a message: the
// framework drops messages without bytes.
const juce::String commandPrefix ("open:");

/** Empties the answer pipe before a start listens on it: an earlier start that
    closed in a hurry can leave the byte the framework writes to wake its own
    reader, which would spoil the framing of the next answer. */
void discardStaleAnswers (const juce::String& answerPipe)
{
    const auto fd = ::open (answerPipe.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return;

    char buffer[256];

    while (::read (fd, buffer, sizeof (buffer)) > 0)
    {
    }

    ::close (fd);
}
} // namespace

/** The first instance's end of the pipe; opens it again after each sender. */
class SingleInstance::Listener : public juce::InterprocessConnection
{
public:
    Listener (juce::String path, std::function<void (const juce::String&)> handler)
        : juce::InterprocessConnection (true, magic), pipePath (std::move (path)),
          onCommandLine (std::move (handler))
    {
    }

    ~Listener() override { disconnect(); }

    bool open() { return createPipe (pipePath, -1, false); }

    void connectionMade() override {}

    void connectionLost() override
    {
        // The sender has gone: wait for the next one, outside this callback.
        juce::MessageManager::callAsync (
            [weak = juce::WeakReference<Listener> (this)]
            {
                if (auto* self = weak.get())
                {
                    self->disconnect();
                    self->open();
                }
            });
    }

    void messageReceived (const juce::MemoryBlock& message) override
    {
        const auto text = message.toString();

        if (message.getSize() > (size_t) maxMessageBytes + (size_t) commandPrefix.length()
            || ! text.startsWith (commandPrefix))
            return;

        answer();

        if (onCommandLine != nullptr)
            onCommandLine (text.substring (commandPrefix.length()));
    }

private:
    /** Writes the answer in the framework's framing, but through a descriptor
        of its own: the connection's writer would wait without end for a reader
        when the start has already given up, and would keep the answer pipe open
        for good, so that a byte a start leaves behind would wait there for the
        next one. Without a reader the answer is simply dropped. */
    void answer()
    {
        const auto fd = ::open ((pipePath + "_out").toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return;

        const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (magic),
                                         juce::ByteOrder::swapIfBigEndian (
                                             (juce::uint32) acknowledgement.getNumBytesAsUTF8()) };
        juce::MemoryBlock frame (header, sizeof (header));
        frame.append (acknowledgement.toRawUTF8(), acknowledgement.getNumBytesAsUTF8());

        // Under the pipe's atomic size: written whole or not at all.
        [[maybe_unused]] const auto written = ::write (fd, frame.getData(), frame.getSize());
        ::close (fd);
    }

    juce::String pipePath;
    std::function<void (const juce::String&)> onCommandLine;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
};

/** A later start's end: sends one message and waits for the answer on the
    pipe's own thread, since this start has no message loop running yet. */
class SingleInstance::Sender : public juce::InterprocessConnection
{
public:
    Sender() : juce::InterprocessConnection (false, magic) {}
    ~Sender() override { disconnect(); }

    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock& message) override
    {
        if (message.toString() == acknowledgement)
            answered.signal();
    }

    juce::WaitableEvent answered;
};

juce::File SingleInstance::privateFolder (const juce::File& appData)
{
    juce::File folder = appData;

    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        if (juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
            folder = juce::File (runtime).getChildFile ("tamberlo");

    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

SingleInstance::SingleInstance (const juce::File& f,
                                std::function<void (const juce::String&)> handler)
    : folder (f), onCommandLine (std::move (handler))
{
}

SingleInstance::~SingleInstance()
{
    listener.reset();

    // Closing the descriptor releases the lock.
    if (lockDescriptor >= 0)
        ::close (lockDescriptor);
}

bool SingleInstance::listen()
{
    listener = std::make_unique<Listener> (folder.getChildFile ("instance").getFullPathName(),
                                           onCommandLine);
    return listener->open();
}

SingleInstance::Role SingleInstance::start (const juce::String& commandLine)
{
    const auto lockPath = folder.getChildFile ("instance.lock").getFullPathName();
    lockDescriptor = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    if (lockDescriptor >= 0 && ::flock (lockDescriptor, LOCK_EX | LOCK_NB) == 0)
    {
        // A pipe that cannot be made only costs the hand-over, not the start.
        listen();
        return Role::first;
    }

    if (lockDescriptor < 0)
    {
        // Without a lock file there is no way to tell; run.
        return Role::first;
    }

    ::close (lockDescriptor);
    lockDescriptor = -1;

    if (commandLine.getNumBytesAsUTF8() > (size_t) maxMessageBytes)
    {
        problem = "The command line is longer than " + juce::String (maxMessageBytes)
                  + " bytes; Tamberlo is already running and was not given it.";
        return Role::noAnswer;
    }

    const auto text = commandPrefix + commandLine;
    const juce::MemoryBlock message (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto pipe = folder.getChildFile ("instance").getFullPathName();
    discardStaleAnswers (pipe + "_out");
    Sender sender;

    if (! sender.connectToPipe (pipe, answerTimeoutMs) || ! sender.sendMessage (message)
        || ! sender.answered.wait (answerTimeoutMs))
    {
        problem = "Tamberlo is already running but did not answer within "
                  + juce::String (answerTimeoutMs / 1000) + " seconds (" + pipe + ").";
        return Role::noAnswer;
    }

    return Role::handedOver;
}
