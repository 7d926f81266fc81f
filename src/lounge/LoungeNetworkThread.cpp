/*
 * Carries presence reports and uploads on one thread that sleeps until it is woken. Callers leave
 * their data and a pending flag under the lock; the thread copies the data out, lets the lock go
 * and only then talks to the service, so callers do not wait for the network. The online users
 * come back as a member read under the same lock, the upload's outcome as a message posted to the
 * message thread.
 */
#include "LoungeNetworkThread.h"

#include "LoungeRequest.h"
#include "LoungeService.h"

#include <juce_events/juce_events.h>

LoungeNetworkThread::LoungeNetworkThread (const juce::String& base)
    : juce::Thread ("Lounge Network Thread"), serviceBase (base)
{
}

LoungeNetworkThread::~LoungeNetworkThread()
{
    stop (2000);
}

// The exit flag is raised before the active request is cancelled, so that a request begun just
// afterwards finds the flag in beginRequest. The event wakes a thread that is idle, and cancelling
// frees one that is busy with the service. Results of uploads are no longer delivered once the
// messages are revoked.
bool LoungeNetworkThread::stop (int timeoutMs)
{
    messages.revoke();
    signalThreadShouldExit();
    wakeEvent.signal();
    {
        const juce::ScopedLock sl (lock);
        if (active != nullptr)
            active->cancel();
    }
    return stopThread (timeoutMs);
}

void LoungeNetworkThread::setUserName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    userName = name;
}

juce::String LoungeNetworkThread::getUserName() const
{
    const juce::ScopedLock sl (lock);
    return userName;
}

void LoungeNetworkThread::requestPresence (const juce::String& userId, const juce::String& name,
                                           const juce::String& platform)
{
    {
        const juce::ScopedLock sl (lock);
        presenceUserId = userId;
        presenceUserName = name;
        presencePlatform = platform;
        // Two calls before the thread wakes make one report, with the values of the second.
        presencePending = true;
    }
    wakeEvent.signal();
}

void LoungeNetworkThread::startUpload (const juce::String& filePath, const juce::String& userId,
                                       const juce::String& artist, const juce::String& title,
                                       int durationSeconds, UploadResult result)
{
    {
        const juce::ScopedLock sl (lock);
        uploadFile = filePath;
        uploadUserId = userId;
        uploadArtist = artist;
        uploadTitle = title;
        uploadDurationSeconds = durationSeconds;
        // An upload not yet taken is replaced together with its callback, which is then never run.
        onUploadResult = std::move (result);
        uploadPending = true;
    }
    wakeEvent.signal();
}

LoungeNetworkThread::OnlineUsers LoungeNetworkThread::getOnlineUsers() const
{
    const juce::ScopedLock sl (lock);
    return onlineUsers;
}

bool LoungeNetworkThread::countPresenceTick() noexcept
{
    static int ticks = 0;

    // The count is shared by all callers: two rooms ticking at the same rate reach 167 in half the
    // time.
    if (++ticks < presenceTicks)
        return false;

    ticks = 0;
    return true;
}

int LoungeNetworkThread::durationSecondsOf (const juce::File& file,
                                            juce::AudioFormatManager& formats)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (file.createInputStream()));

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return 0;

    // 100000 samples at 44100 Hz last 2.27 seconds and give 2.
    return (int) ((double) reader->lengthInSamples / reader->sampleRate);
}

juce::String LoungeNetworkThread::platformName()
{
    return juce::SystemStats::getOperatingSystemName();
}

void LoungeNetworkThread::run()
{
    while (! threadShouldExit())
    {
        // The event resets itself when a wait returns, and a signal raised during the work below
        // is kept for the next wait, so a request made meanwhile is not missed. One wake-up looks
        // at both kinds.
        wakeEvent.wait (-1);

        if (threadShouldExit())
            return;

        reportPresence();

        if (! threadShouldExit())
            upload();
    }
}

// Storing the request and then testing the exit flag closes the gap with stop, which raises the
// flag before it takes the lock: either stop finds this request in `active`, or the flag is
// already seen here. The shared pointer keeps the request alive while stop cancels it.
std::shared_ptr<LoungeRequest> LoungeNetworkThread::beginRequest()
{
    auto request = std::make_shared<LoungeRequest>();
    const juce::ScopedLock sl (lock);
    active = request;

    if (threadShouldExit())
        request->cancel();

    return request;
}

void LoungeNetworkThread::reportPresence()
{
    LoungeRequest::Form form;
    {
        const juce::ScopedLock sl (lock);

        // Reading and clearing the flag under the lock takes each request once; one made during
        // the post raises it again for the next turn.
        if (! std::exchange (presencePending, false))
            return;

        form.fields.set ("user_id", presenceUserId);
        form.fields.set ("user_name", presenceUserName);
        form.fields.set ("platform", presencePlatform);
    }

    juce::MemoryOutputStream body;
    const auto result =
        beginRequest()->post (LoungeService::resolve (serviceBase, LoungeService::presencePath),
                              form, body, LoungeService::reportLimits);

    // After a failure the users last reported stay. A successful reply without an "online" array,
    // however, empties the list.
    if (! result.succeeded())
        return;

    const auto reply = juce::JSON::parse (body.toUTF8());
    OnlineUsers users;

    if (const auto* list = reply["online"].getArray())
        for (const auto& entry : *list)
            users.emplace_back (entry[0].toString(), entry[1].toString());

    const juce::ScopedLock sl (lock);
    onlineUsers = std::move (users);
}

void LoungeNetworkThread::upload()
{
    LoungeRequest::Form form;
    UploadResult done;
    juce::File file;
    {
        const juce::ScopedLock sl (lock);

        if (! std::exchange (uploadPending, false))
            return;

        file = juce::File (uploadFile);
        form.fields.set ("user_id", uploadUserId);
        form.fields.set ("artist", uploadArtist);
        form.fields.set ("title", uploadTitle);
        form.fields.set ("duration_seconds", juce::String (uploadDurationSeconds));
        form.fileField = "tape";
        form.file = file;
        form.fileMimeType = "audio/ogg";
        // The callback leaves with its upload, so a newer startUpload can store its own while this
        // one is running.
        done = std::move (onUploadResult);
    }

    bool success = false;
    juce::String message;

    // A missing file is reported without contacting the service.
    if (! file.existsAsFile())
    {
        message = "Cannot read " + file.getFullPathName();
    }
    else
    {
        juce::MemoryOutputStream body;
        const auto result =
            beginRequest()->post (LoungeService::resolve (serviceBase, LoungeService::uploadPath),
                                  form, body, LoungeService::uploadLimits);
        success = result.succeeded();
        // The service's own message is preferred, on failure too; the text below fills in only
        // when there is none.
        message = juce::JSON::parse (body.toUTF8())["message"].toString();

        if (message.isEmpty())
            message = success ? "Your tape is now in the listening room." : result.error;
    }

    if (done != nullptr)
        messages.post ([done = std::move (done), success, message] { done (success, message); });
}
