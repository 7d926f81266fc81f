#pragma once

#include "engine/AliveGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class LoungeRequest;

/** The room's conversations that go through a thread of their own: the
    presence report, which brings back who is online, and the upload of a
    mixdown. The room fills in a request, raises its flag and wakes the
    thread; a newer request of a kind replaces one not yet taken.

    Presence: a form POST to the service's presence path with "user_id",
    "user_name" and "platform"; the answer is a JSON object whose "online"
    array holds one [name, platform] pair per user. Upload: a multipart POST
    to the upload path with "user_id", "artist", "title", "duration_seconds"
    and the Ogg file as "tape"; a 2xx answer is success, and the answer's
    "message", when there is one, is shown to the user. */
class LoungeNetworkThread : public juce::Thread
{
public:
    using OnlineUsers = std::vector<std::pair<juce::String, juce::String>>;
    using UploadResult = std::function<void (bool success, const juce::String& message)>;

    /** The service at `serviceBase` (empty: every request fails at once). Message thread. */
    explicit LoungeNetworkThread (const juce::String& serviceBase);
    ~LoungeNetworkThread() override;

    /** Leaves promptly, cancelling a request in progress; waits up to `timeoutMs`. Message thread.
     */
    bool stop (int timeoutMs);

    /** The user's display name. Any thread. */
    void setUserName (const juce::String& name);
    juce::String getUserName() const;

    /** Asks for a presence report. Message thread. */
    void requestPresence (const juce::String& userId, const juce::String& userName,
                          const juce::String& platform);

    /** Asks for an upload, replacing one not yet taken; `result` runs on the
        message thread once it has ended. Message thread. */
    void startUpload (const juce::String& filePath, const juce::String& userId,
                      const juce::String& artist, const juce::String& title, int durationSeconds,
                      UploadResult result);

    /** The users the service last reported, as a copy. Any thread. */
    OnlineUsers getOnlineUsers() const;

    /** Counts one tick of any room's timer; true on every 167th tick since
        the program started, when a presence report is due. Message thread. */
    static bool countPresenceTick() noexcept;
    static constexpr int presenceTicks = 167;

    /** A file's length in whole seconds (truncated), 0 when no format of
        `formats` reads it. Message thread. */
    static int durationSecondsOf (const juce::File& file, juce::AudioFormatManager& formats);

    /** The platform reported for this machine. Any thread. */
    static juce::String platformName();

    void run() override;

private:
    void reportPresence();
    void upload();
    std::shared_ptr<LoungeRequest> beginRequest();

    const juce::String serviceBase;

    juce::WaitableEvent wakeEvent;
    juce::String userName;
    mutable juce::CriticalSection lock; // guards every member below it
    OnlineUsers onlineUsers;
    bool presencePending = false, uploadPending = false;
    juce::String presenceUserId, presenceUserName, presencePlatform;
    juce::String uploadFile, uploadUserId, uploadArtist, uploadTitle;
    int uploadDurationSeconds = 0;
    UploadResult onUploadResult;
    std::shared_ptr<LoungeRequest> active;

    AliveGuard messages;
};
