#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The plug-ins the application knows: the known-plug-in list with its
    blocked ids (`known_plugins.xml`), the user's two custom plug-in folders
    (`global_settings.xml`), the search for plug-in files on disk, and the one
    question every hosted add must ask first: is this plug-in blocked?
    GUI-free; the engine owns one. */
class PluginCatalogue
{
public:
    static constexpr const char* knownListFileName = "known_plugins.xml";
    static constexpr const char* settingsFileName = "global_settings.xml";

    explicit PluginCatalogue (juce::File appDataFolder);

    /** Known descriptions and blocked ids; guarded by its own lock, so scan
        workers add to it while the message thread reads it. */
    juce::KnownPluginList knownPluginList;

    /** Custom folder 1 or 2: a full path, empty when not set. Read and
        written under the folders' lock, so that a search on another thread
        reads a whole path while the manager sets one. Any thread. */
    juce::String getCustomFolder (int index) const;
    void setCustomFolder (int index, const juce::String& path);

    /** Whether the manager's disk search skips the default locations. */
    std::atomic<bool> useCustomFoldersOnly{ false };

    /** Rebuilds the known list from `known_plugins.xml` when it exists and
        parses; otherwise the list stays as it is. Message thread. */
    void readKnownPluginList();

    /** Writes the known list to `known_plugins.xml` through the settings
        writer (declaration, 60-column wrap, CR LF). Nothing is written when the
        list gives no XML. Any thread. */
    juce::Result saveKnownPluginList() const;

    /** The one reader of the custom folders: "customFolder1" and
        "customFolder2" of the settings' root element (`global_settings.xml`,
        any root tag); a missing one leaves its folder empty. Any thread. */
    void readCustomPluginFolders (const juce::XmlElement& settings);

    /** Plug-in files under every format's default locations and the custom
        folders that exist, searched recursively; no repeats, nothing inside
        a bundle, nothing relative that looks like a component id. Any thread. */
    juce::StringArray findAllPluginFiles (juce::AudioPluginFormatManager& formats) const;

    /** findAllPluginFiles over the given custom folders (paths; empty, relative
        or missing ones are skipped), for a search that must not read the
        catalogue's fields from another thread. Any thread. */
    static juce::StringArray findPluginFiles (juce::AudioPluginFormatManager& formats,
                                              const juce::StringArray& customFolders);

    /** Sets "customFolder1" and "customFolder2" in `global_settings.xml`
        through the settings writer, keeping its other attributes (a new root
        "SETTINGS" when it is missing; one that does not parse is kept as
        .bad). A failure names the file and the reason. Message thread. */
    juce::Result saveCustomPluginFolders() const;

    /** Sets `useCustomFoldersOnly` from the "useCustomFoldersOnly" attribute
        of `global_settings.xml` (false when missing); a file that is missing or
        does not parse leaves it. Message thread. */
    void readUseCustomFoldersOnly();

    /** Writes `useCustomFoldersOnly` as "1" or "0" into `global_settings.xml`,
        keeping its other attributes, as saveCustomPluginFolders does.
        Message thread. */
    juce::Result saveUseCustomFoldersOnly() const;

    /** True when a scan blocked this id in the known list or the load check
        listed its file name in `BlockedPlugins.txt`. Any thread. */
    bool isBlocked (const juce::String& fileOrIdentifier) const;
    bool isBlocked (const juce::PluginDescription& description) const
    {
        return isBlocked (description.fileOrIdentifier);
    }

    const juce::File& getAppDataFolder() const noexcept { return appData; }

private:
    juce::File appData;
    mutable juce::SpinLock folderLock; // held only to copy a path
    juce::String customFolder1, customFolder2;
};
