#pragma once

#include "NoteLog.h"

#include "engine/MusicalTyping.h"
#include "engine/TypedNotes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

/** Something that plays the computer keyboard, driven through its own key
    handling. Destroying it is the table's destruction step. */
class TypedNotePlayer
{
public:
    virtual ~TypedNotePlayer() = default;

    /** The player's handling of a key press. */
    virtual void keyPressed (int keyCode) = 0;
    /** The player's handling of a key going down or up. */
    virtual void keyStateChanged (bool isKeyDown) = 0;
    /** Another window takes the keyboard focus. */
    virtual void loseFocus() = 0;
    /** The typed notes the player must play through. */
    virtual const TypedNotes& typedNotes() const = 0;
};

/** Makes a fresh player whose key-state query answers from `down`, the keys
    the table holds down. */
using TypedNotePlayerFactory =
    std::function<std::unique_ptr<TypedNotePlayer> (const juce::Array<int>& down)>;

/** The typed-note table: every case on a fresh player from `makePlayer`,
    whose notes reach `typing`'s keyboard state at the default octave and
    velocity. A player that keeps notes of its own instead of playing through
    its TypedNotes fails on the held set. */
inline void runTypedNoteTable (MusicalTyping& typing, const TypedNotePlayerFactory& makePlayer)
{
    enum class Act
    {
        press,   // the key goes down and is pressed
        repeat,  // a key held down presses again
        release, // the key goes up
        loseFocus,
        destroy
    };

    struct Step
    {
        Act act;
        int key = 0;
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        juce::Array<int> ons, offs, held;
    };

    const auto press = [] (int key) { return Step{ Act::press, key }; };
    const auto repeat = [] (int key) { return Step{ Act::repeat, key }; };
    const auto release = [] (int key) { return Step{ Act::release, key }; };

    const Case cases[] = {
        { "a pressed key holds its note", { press ('a') }, { 60 }, {}, { 60 } },
        { "a repeated key starts its note once",
          { press ('a'), repeat ('a'), repeat ('a') },
          { 60 },
          {},
          { 60 } },
        { "a key let go ends its note, one still down keeps its own",
          { press ('a'), press ('s'), release ('a') },
          { 60, 62 },
          { 60 },
          { 62 } },
        { "the capital is the same key", { press ('A'), release ('A') }, { 60 }, { 60 }, {} },
        { "a key of no note holds nothing", { press ('b'), release ('b') }, {}, {}, {} },
        { "losing the focus ends every note",
          { press ('a'), press ('s'), press ('d'), { Act::loseFocus } },
          { 60, 62, 64 },
          { 60, 62, 64 },
          {} },
        { "destruction ends every note",
          { press ('a'), press ('s'), press ('d'), { Act::destroy } },
          { 60, 62, 64 },
          { 60, 62, 64 },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        typing.octave = MusicalTyping::defaultOctave;
        typing.velocity = MusicalTyping::defaultVelocity;
        NoteLog log;
        typing.keyboardState.addListener (&log);
        juce::Array<int> down;
        auto player = makePlayer (down);
        ASSERT_NE (player, nullptr);

        for (const auto& step : c.steps)
        {
            switch (step.act)
            {
            case Act::press:
                down.addIfNotAlreadyThere (step.key);
                player->keyStateChanged (true);
                player->keyPressed (step.key);
                break;
            case Act::repeat:
                player->keyPressed (step.key);
                break;
            case Act::release:
                down.removeFirstMatchingValue (step.key);
                player->keyStateChanged (false);
                break;
            case Act::loseFocus:
                player->loseFocus();
                break;
            case Act::destroy:
                player.reset();
                break;
            }
        }

        // As vectors, so that a failure prints the notes.
        const auto notes = [] (const juce::Array<int>& array)
        { return std::vector<int> (array.begin(), array.end()); };

        if (player != nullptr)
        {
            EXPECT_EQ (notes (player->typedNotes().getHeldNotes()), notes (c.held));
        }

        typing.keyboardState.removeListener (&log);
        player.reset();

        EXPECT_EQ (notes (log.ons), notes (c.ons));
        EXPECT_EQ (notes (log.offs), notes (c.offs));

        for (int i = 0; i < log.ons.size(); ++i)
        {
            EXPECT_EQ (log.channels[i], MusicalTyping::midiChannel);
            EXPECT_FLOAT_EQ (log.velocities[i], MusicalTyping::defaultVelocity);
        }
    }
}
