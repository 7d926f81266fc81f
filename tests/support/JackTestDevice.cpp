/*
 * Device tests get their JACK surroundings here: stored settings and an opened device, a private
 * server, a client that stalls it, and command-line tools. What ties them together is the
 * environment variable JACK_DEFAULT_SERVER, which child processes inherit at their start.
 * PrivateServer points it at its own server and puts the old name back when destroyed, so whatever
 * should use that server must start while the object lives. Waiting for the device is done by
 * running the message loop in short slices, not by blocking the thread.
 */
#include "JackTestDevice.h"

#include "app/AudioDeviceStartup.h"
#include "app/JackGraphNudge.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; handing it to the spawn gives the server the
// environment of this process.
extern char** environ;

namespace JackTestDevice
{
bool serverNamed()
{
    // Looks at the variable only and contacts no server.
    return juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}).isNotEmpty();
}

void writeDeviceSettings (const juce::File& folder, double sampleRate, int bufferSize)
{
    folder.createDirectory();
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", sampleRate);
    setup.setAttribute ("audioDeviceBufferSize", bufferSize);
    EXPECT_TRUE (setup.writeTo (folder.getChildFile ("audio_device_settings.xml")));
}

juce::AudioIODevice* openDevice (juce::AudioDeviceManager& manager, const juce::File& appData)
{
    writeDeviceSettings (appData, 48000.0, 256);
    EXPECT_EQ (openStartupAudioDevice (manager, appData), "");
    auto* device = manager.getCurrentAudioDevice();
    EXPECT_NE (device, nullptr);
    return device;
}

bool waitForActiveChannels (juce::AudioIODevice& device, int inputs, int outputs)
{
    const auto shows = [&]
    {
        return device.getActiveInputChannels().countNumberOfSetBits() == inputs
               && device.getActiveOutputChannels().countNumberOfSetBits() == outputs;
    };

    // Each round gives the device a second to show the counts by itself, and only then makes
    // another connection change. Sixty rounds give the limit of about a minute.
    for (int second = 0; second < 60 && ! shows(); ++second)
    {
        if (waitFor (shows, 1000))
            break;

        JackGraphNudge::run ("tamberlo-test-nudge");
    }

    // Asked afresh, since the device can reach the counts after the last wait has ended.
    return shows();
}

namespace
{
/** The stalling client: the seconds each cycle sleeps and for how long, then
    a line once it holds the server up. */
constexpr const char* stallingClientScript = R"(
import sys, time, jack
stall, length = float(sys.argv[1]), float(sys.argv[2])
client = jack.Client("stalling", no_start_server=True)
until = [None]

@client.set_process_callback
def process(frames):
    if until[0] is None or time.monotonic() < until[0]:
        time.sleep(stall)

client.activate()
until[0] = time.monotonic() + length
print("stalling", flush=True)
time.sleep(length + 600)
)";
} // namespace

namespace
{
/** Whether a server of that name answers. */
bool answers (const juce::String& name)
{
    // A tool that cannot start, fails, or takes longer than five seconds counts as no answer, so
    // the caller then treats the name as free.
    juce::ChildProcess lsp;
    const auto previous = juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {});
    // The variable belongs to the whole process, so it is changed just around the start: the child
    // keeps its copy, and the old name is back before the wait.
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    const auto started = lsp.start (juce::StringArray ("jack_lsp"), 0);
    setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);
    return started && lsp.waitForProcessToFinish (5000) && lsp.getExitCode() == 0;
}

// Asks the process to end and polls for up to 100 x 50 ms, about five seconds, before killing it.
// The pid must be a child of this process, since waitpid also collects its exit status and so
// leaves no zombie.
void stop (int pid)
{
    ::kill (pid, SIGTERM);

    for (int i = 0; i < 100; ++i)
        if (::waitpid (pid, nullptr, WNOHANG) == pid)
            return;
        else
            juce::Thread::sleep (50);

    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
}
} // namespace

PrivateServer::PrivateServer (int clientTimeoutMs)
    : previousServer (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}))
{
    // The names scripts/test-servers.sh takes from: JACK's registry keeps eight.
    for (int slot = 0; slot < 8 && pid < 0; ++slot)
    {
        const auto name = "tamberlo-test-" + juce::String (slot);

        // A server that answers belongs to someone else, so its name is passed over.
        if (answers (name))
            continue;

        // The same name is tried with realtime scheduling first and then without, before the next
        // slot has its turn.
        for (const auto* realtime : { "--realtime", "--no-realtime" })
        {
            const std::vector<std::string> arguments{ "jackd", realtime,
                                                      "-n",    name.toStdString(),
                                                      "-t",    std::to_string (clientTimeoutMs),
                                                      "-d",    "dummy",
                                                      "-r",    "48000",
                                                      "-p",    "256" };
            // These pointers lead into the strings of `arguments`, which must stay alive and
            // unchanged until the spawn; the list ends with a null pointer.
            std::vector<char*> argv;
            for (const auto& a : arguments)
                argv.push_back (const_cast<char*> (a.c_str()));
            argv.push_back (nullptr);

            // Its reports of the stalls would fill the test's output.
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init (&quiet);
            // The order matters: stdout is opened on /dev/null first, then stderr is made a copy
            // of it.
            posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2 (&quiet, STDOUT_FILENO, STDERR_FILENO);
            pid_t child = -1;
            const auto spawned =
                posix_spawnp (&child, "jackd", &quiet, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy (&quiet);

            if (spawned != 0)
                break;

            // Up once it answers; gone when the name was taken meanwhile or
            // realtime is not allowed here.
            auto exited = false;

            for (int i = 0; i < 100 && ! exited; ++i)
            {
                // An answer alone could come from another server that took the name, so the child
                // must also still be running, which waitpid reports as 0.
                if (answers (name) && ::waitpid (child, nullptr, WNOHANG) == 0)
                {
                    pid = child;
                    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
                    return;
                }

                exited = ::waitpid (child, nullptr, WNOHANG) == child;
                juce::Thread::sleep (100);
            }

            if (! exited)
                stop (child);
        }
    }

    ADD_FAILURE() << "no private JACK server could start";
}

PrivateServer::~PrivateServer()
{
    // Without a started server pid is still -1, and kill with -1 would signal every process this
    // user may signal.
    if (pid > 0)
        stop (pid);

    setenv ("JACK_DEFAULT_SERVER", previousServer.toRawUTF8(), 1);
}

StallingClient::StallingClient (int stallMs, int forMs)
{
    // The script takes seconds, so a stall of 250 ms is passed as 0.25.
    const juce::StringArray command{ "/usr/bin/python3", "-c", stallingClientScript,
                                     juce::String (stallMs / 1000.0),
                                     juce::String (forMs / 1000.0) };

    if (! process.start (command, juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "could not start python3";
        return;
    }

    // Its one line, or its end when it could not take the server.
    constexpr const char* line = "stalling\n";
    // The read blocks until nine bytes have come or the output ends. The buffer is zeroed and
    // longer than the line, so the text is terminated even after a short read.
    char said[16] = {};
    process.readProcessOutput (said, (int) std::strlen (line));
    EXPECT_STREQ (said, line) << "the stalling client did not start";
}

StallingClient::~StallingClient()
{
    // Left alone, the script would sleep on for ten minutes after its stalling time.
    process.kill();
}

juce::String runTool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;

    if (! tool.start (arguments))
    {
        ADD_FAILURE() << "could not start " << arguments[0];
        return {};
    }

    // Output is read to its end before the wait, because a tool facing a full pipe could not
    // finish. The exit code is not looked at, so callers must judge the text.
    auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (5000);
    return output;
}

bool waitFor (const std::function<bool()>& condition, int limitMs)
{
    // Counts slices of 20 ms, not clock time: a limit of 1000 allows 50 slices, and a slow
    // condition makes the wait longer.
    for (int waited = 0; waited < limitMs && ! condition(); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The last slice may have made the condition true, so it is evaluated once more; it should
    // therefore bear repeated calls.
    return condition();
}
} // namespace JackTestDevice
