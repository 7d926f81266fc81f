#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The reel library screen, shown over the whole window before a reel is
    loaded. For now a plain list of the library's reels with LOAD TAPE; the
    shelf, the new-tape dialog and the backups come with the tape room itself.
    Message thread. */
class TapeRoomComponent : public juce::Component, private juce::ListBoxModel
{
public:
    using ReelFunction = std::function<void (const juce::String& reelName)>;

    /** `openReel` loads a reel of the library by name; `saveBeforeOperation`
        saves a reel before the room works on its files; `unused` is never called. */
    TapeRoomComponent (const juce::File& libraryFolder, ReelFunction openReel,
                       ReelFunction saveBeforeOperation, std::function<void()> unused);
    ~TapeRoomComponent() override;

    /** Opens the audio settings; the function given to it runs when they close. */
    void setOpenAudioSettings (std::function<void (std::function<void()> onClose)> function)
    {
        openAudioSettings = std::move (function);
    }
    void setDeviceManager (juce::AudioDeviceManager* manager) noexcept { deviceManager = manager; }

    /** Rescans the library folder and rebuilds the list. */
    void refreshTapeList();

    /** Refreshes, selects the reel named exactly `name` and loads it; nothing
        when no listed reel has that name. */
    void selectAndLoadTape (const juce::String& name);

    /** The reels listed, in list order. */
    const juce::StringArray& getListedReels() const noexcept { return reels; }

    /** Hidden until the update check finds a newer version. */
    juce::TextButton& getUpdateButton() noexcept { return updateButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::ListBox& getList() noexcept { return list; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    int getNumRows() override { return reels.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                           bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void loadRow (int row);

    juce::File library;
    ReelFunction openReel, saveBeforeOperation;
    std::function<void()> unusedFunction;
    std::function<void (std::function<void()>)> openAudioSettings;
    juce::AudioDeviceManager* deviceManager = nullptr;

    juce::StringArray reels;
    juce::ListBox list{ "Reels", this };
    juce::TextButton loadButton{ "LOAD TAPE" };
    juce::TextButton updateButton{ "UPDATE AVAILABLE" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeRoomComponent)
};
