/*
 * Asks where a newly loaded instrument should be recorded and writes the answer into the console's
 * input sources. The item list and the routing share one numbering, so items and apply must change
 * together. The modal callback reads the chosen item, deletes the window, applies the choice if it
 * was confirmed and then runs the caller's callbacks.
 */
#include "RouteInstrumentDialog.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/ModalQueue.h"
#include "look/SafeAlertWindow.h"

namespace RouteInstrumentDialog
{
namespace
{
constexpr const char* title = "Route Instrument";
constexpr const char* message = "Where would you like to route the audio for this instrument?";

juce::String trackText (const BrevoxaAudioProcessor& engine, int number)
{
    const auto name =
        engine.parameters.state.getProperty ("TrackName_" + juce::String (number)).toString();
    return "Track " + juce::String (number) + (name.isNotEmpty() ? " (" + name + ")" : "");
}

// Takes a 0-based track, while the parameter names count from 1: track 0 sets MON_1. A parameter
// that does not exist is skipped.
void monitorInput (BrevoxaAudioProcessor& engine, int track)
{
    if (auto* p = engine.parameters.getParameter ("MON_" + juce::String (track + 1)))
        p->setValueNotifyingHost (0.0f);
}
} // namespace

juce::StringArray items (const BrevoxaAudioProcessor& engine)
{
    juce::StringArray list{ "Do Not Route (Manual)" };
    const auto tracks = engine.getNumTapeTracks();

    // With 3 tracks the list is: 0 no routing, 1 track 1, 2 tracks 1 & 2, 3 track 2, 4 tracks 2 &
    // 3, 5 track 3.
    for (int h = 1; h <= tracks; ++h)
    {
        list.add (trackText (engine, h) + " (Mono)");

        if (h < tracks)
            list.add (trackText (engine, h) + " & " + trackText (engine, h + 1) + " (Stereo)");
    }

    return list;
}

bool apply (BrevoxaAudioProcessor& engine, int slot, int item)
{
    const auto tracks = engine.getNumTapeTracks();

    if (item <= 0 || slot < 0)
        return false;

    // Items after the first come in pairs per track: mono, then stereo.
    const auto track = (item - 1) / 2;

    if (track >= tracks || track >= BrevoxaAudioProcessor::maxRoutedTracks)
        return false;

    auto& console = engine.getConsole();
    // Each slot takes two consecutive source numbers, left then right: slot 0 has 100 and 101,
    // slot 2 has 104 and 105.
    console.inputSource[(size_t) track] = 100 + 2 * slot;
    monitorInput (engine, track);

    // Even items are the pairs. Item 4 gives track index 1, so indexes 1 and 2 are written.
    if (item % 2 == 0 && track + 1 < tracks)
    {
        console.inputSource[(size_t) track + 1] = 101 + 2 * slot;
        monitorInput (engine, track + 1);
    }

    engine.markReelChanged();
    return true;
}

juce::AlertWindow* show (BrevoxaAudioProcessor& engine, int slot, std::function<void()> onRouted,
                         std::function<void()> completion)
{
    auto* window = new SafeAlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon);
    window->getProperties().set ("bodyText", message);
    window->addComboBox ("dest", items (engine), "Destination:");
    window->getComboBoxComponent ("dest")->setSelectedItemIndex (0, juce::dontSendNotification);
    window->addButton ("Route", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<SafeAlertWindow> safe (window);
    juce::WeakReference<BrevoxaAudioProcessor> weakEngine (&engine);
    ModalQueue::show (*window,
                      juce::ModalCallbackFunction::create (
                          [safe, weakEngine, slot, onRouted = std::move (onRouted),
                           completion = std::move (completion)] (int result)
                          {
                              // The choice must be read before the window is deleted below. If the
                              // window is already gone, item 0 stands in and routes nothing.
                              const auto item =
                                  safe != nullptr
                                      ? safe->getComboBoxComponent ("dest")->getSelectedItemIndex()
                                      : 0;
                              delete safe.getComponent();

                              // The order of the tests matters: apply changes the engine, so it
                              // runs only after Route was pressed and the engine is known to
                              // exist.
                              if (result == 1 && weakEngine != nullptr
                                  && apply (*weakEngine, slot, item) && onRouted != nullptr)
                                  onRouted();

                              if (completion != nullptr)
                                  completion();
                          }),
                      true);
    return window;
}
} // namespace RouteInstrumentDialog
