#pragma once

#include "LoungeService.h"
#include "LoungeTape.h"
#include "engine/AliveGuard.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class LoungeRequest;

/** The room's one-shot conversations with its service, each a job on a small
    pool whose result is handed to the message thread: the library feed, the
    background picture and the tapes, which come through a cache folder.

    A tape is cached under the MD5 of its address (as text, before blanks are
    escaped) with ".ogg". A cache file counts when it is over 2000 bytes and a
    reader opens it; one that no reader opens is deleted and fetched again. A
    download goes to a temporary file of its own and becomes the cache file
    only after a 2xx status, more than 100 bytes and a reader that opens it.
    One download per address is in flight; later requests for it wait for
    that one. Results reach the message thread only while the cache exists;
    its destructor cancels the jobs and waits for them. */
class LoungeCache
{
public:
    /** `folder` is made when missing; `formats` (registered already) decide
        which files play. Message thread. */
    LoungeCache (const juce::File& folder, juce::AudioFormatManager& formats);
    ~LoungeCache();

    /** Lounge/Cache in the application-data folder. Any thread. */
    static juce::File defaultFolder();
    juce::File getFolder() const { return folder; }

    /** The cache file of a tape's address. Any thread. */
    juce::File fileFor (const juce::String& tapeAddress) const;

    /** A cache file that may be played; one that no reader opens is deleted.
        Any thread. */
    bool isUsable (const juce::File& file) const;

    /** The cache file when it is usable; otherwise downloads it (or joins the
        download in flight) and hands the file, or an empty File on failure,
        to `done` on the message thread. Returns the usable file at once, or
        an empty File when a download was started. Message thread. */
    juce::File fetchTape (const juce::String& tapeAddress, std::function<void (juce::File)> done);

    /** Reads the library of the service at `base` and hands the tapes (empty
        on any failure) to `done`. Message thread. */
    void fetchLibrary (const juce::String& base,
                       std::function<void (std::vector<LoungeTape>)> done);

    /** The background picture beside the tapes, fetched when it is missing or
        does not decode; `done` gets it only when it decodes. Message thread. */
    void fetchBackground (const juce::String& base, std::function<void (juce::Image)> done);

    /** Whether a download of `tapeAddress` is in flight. Message thread. */
    bool isDownloading (const juce::String& tapeAddress) const
    {
        return waiting.count (tapeAddress) > 0;
    }

    /** The whole download of one tape into `target` through a temporary file
        of its own, within `limits`; true once `target` holds a tape that
        plays. A download cut short leaves no file behind. Background thread. */
    bool download (const juce::String& tapeAddress, const juce::File& target,
                   LoungeRequest& request,
                   const LoungeService::ReplyLimits& limits = LoungeService::tapeLimits) const;

private:
    /** Runs `work` on the pool with a request that the destructor cancels. */
    void launch (std::function<void (LoungeRequest&)> work);
    juce::Image loadBackground (const juce::String& base, LoungeRequest& request) const;

    const juce::File folder;
    juce::AudioFormatManager& formats;
    juce::ThreadPool pool{ 3 };

    juce::CriticalSection requestsLock;
    std::set<std::shared_ptr<LoungeRequest>> requests;

    // Message thread: who waits for each download in flight.
    std::map<juce::String, std::vector<std::function<void (juce::File)>>> waiting;

    AliveGuard messages; // results reach the message thread while the cache exists

    JUCE_DECLARE_NON_COPYABLE (LoungeCache)
};
