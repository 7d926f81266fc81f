#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;
class BrevoxaAudioProcessorEditor;
class MainWindow;

/** The main window's menu bar: every menu is built from the engine and the
    editor when it opens, the chosen item goes to the editor's command handler,
    and a 250 ms timer keeps the window's title and the tool windows' stacking
    in step with the reel and with whether the application is in front.
    Message thread. */
class MainAppMenuBar : public juce::MenuBarModel, private juce::Timer
{
public:
    MainAppMenuBar (BrevoxaAudioProcessor& engine, MainWindow& window);
    ~MainAppMenuBar() override;

    /** The Setup menu's first item: the settings over a reel, the audio
        device window without one. Notices name the way by these. */
    static constexpr const char* settingsItem = "Settings...";
    static constexpr const char* audioDeviceSettingsItem = "Audio Device Settings...";

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int index, const juce::String& menuName) override;
    void menuItemSelected (int itemId, int topLevelIndex) override;

    /** One tick of the title and stacking timer. */
    void tick() { timerCallback(); }

    /** The engine's name of groups 1-12 (may be empty); "Group n" outside. */
    static juce::String getGroupName (const BrevoxaAudioProcessor& engine, int group);

    /** A plain item showing the key's description as its shortcut text (none
        for a key without a code). */
    static void addShortcutItem (juce::PopupMenu& menu, int id, const juce::String& text,
                                 bool enabled, const juce::KeyPress& key);

    /** The window title for a reel: the application's name, then the reel's
        name, its slot and a "*" for unsaved changes while a reel is loaded. */
    static juce::String titleFor (const juce::String& reelName, int loadedSlot, bool dirty);

    /** The auto-save copy's load item: names the interval, none while off (0). */
    static juce::String autoSaveItemText (int intervalMinutes);

    /** What "Quit" asks for after the editor's own handling; the
        application's quit request unless a test sets another. */
    void setQuitRequest (std::function<void()> request) { quitRequest = std::move (request); }

    /** The open track question of "Erase Audio" or "Clear Automation", while shown. */
    juce::AlertWindow* getTrackQuestion() const noexcept { return trackQuestion.getComponent(); }

private:
    void timerCallback() override;
    BrevoxaAudioProcessorEditor* editor() const;
    bool reelLoaded() const;
    juce::String baseName() const;
    juce::KeyPress binding (const juce::String& action) const;
    juce::String trackLabel (int track) const;
    void askForTrack (int itemId);

    juce::PopupMenu fileMenu();
    juce::PopupMenu editMenu();
    juce::PopupMenu viewMenu();
    juce::PopupMenu trackMenu();
    juce::PopupMenu groupsMenu();
    juce::PopupMenu transportMenu();
    juce::PopupMenu setupMenu();
    juce::PopupMenu helpMenu();

    BrevoxaAudioProcessor* engine;
    MainWindow* window;
    juce::StringArray groupNames;
    juce::String reelName;
    bool dirty = false;
    std::array<bool, 4> slots{};
    int loadedSlot = 0;
    juce::Component::SafePointer<juce::AlertWindow> trackQuestion;
    // Holds the engine's plug-in list: it goes with the bar, before the engine.
    juce::Component::SafePointer<juce::Component> pluginManager;
    std::function<void()> quitRequest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppMenuBar)
};
