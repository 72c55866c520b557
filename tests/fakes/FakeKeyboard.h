/*
 * A keyboard whose held modifiers and ability to reach applications are fields; each posted
 * command is journaled and then handed to onCommand.
 */
#pragma once

#include "platform/Keyboard.h"
#include "tests/fakes/FakeJournal.h"

#include <functional>

class FakeKeyboard final : public Keyboard {
public:
    Qt::KeyboardModifiers held;
    bool reachesApplications = true;
    std::function<void(CommandKey)> onCommand;
    FakeJournal *journal = nullptr;

    Qt::KeyboardModifiers heldModifiers() const override { return held; }
    bool canPostCommands() const override { return reachesApplications; }
    void postCommand(CommandKey key) override
    {
        /* Any key other than copy is journaled as post paste. */
        if (journal)
            journal->record(key == CommandKey::copy ? QStringLiteral("post copy") : QStringLiteral("post paste"));
        if (onCommand)
            onCommand(key);
    }
};
