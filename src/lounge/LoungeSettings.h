#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The room's own settings file, Lounge/KVL_Lounge.settings in the
    application-data folder: the display name ("lounge_username") and this
    installation's random identifier, made once, which stands in for the
    account identifier of a user without one so that such users do not share
    one identity (and one tape) on the service. */
class LoungeSettings
{
public:
    /** The settings at `file` (made when first written). Message thread. */
    explicit LoungeSettings (const juce::File& file);

    /** The room's folder, Lounge in the application-data folder. Any thread. */
    static juce::File roomFolder();
    /** KVL_Lounge.settings in the room's folder. Any thread. */
    static juce::File defaultFile() { return roomFolder().getChildFile ("KVL_Lounge.settings"); }

    juce::String getUserName() const;
    /** Stores the name; the result names the file and the reason when it
        cannot be written (the name is then kept for this run only). Message
        thread. */
    juce::Result setUserName (const juce::String& name);

    /** This installation's identifier, made and stored on first use; when
        the file cannot be written, the one made earlier in this run. Message
        thread. */
    juce::String getInstallId();

    /** What the service is told: the account identifier, else this
        installation's. Message thread. */
    juce::String userIdFor (const juce::String& accountId);
    /** The name shown to others, "Guest" while none is typed. Any thread. */
    static juce::String displayNameFor (const juce::String& typedName);
    /** The artist of an upload, "Anonymous" while no name is typed. Any thread. */
    static juce::String artistFor (const juce::String& typedName);

private:
    /** Sets `key` and writes the file whole, keeping what else it holds. */
    juce::Result store (const juce::String& key, const juce::String& value);

    juce::PropertiesFile properties;
};
