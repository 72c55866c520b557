#pragma once

#include "platform/Keyboard.h"
#include "tests/fakes/FakeJournal.h"

#include <functional>

class FakeKeyboard final : public Keyboard {
public:
    Qt::KeyboardModifiers held;
    std::function<void(CommandKey)> onCommand;
    FakeJournal *journal = nullptr;

    Qt::KeyboardModifiers heldModifiers() const override { return held; }
    void postCommand(CommandKey key) override
    {
        if (journal)
            journal->record(key == CommandKey::copy ? QStringLiteral("post copy") : QStringLiteral("post paste"));
        if (onCommand)
            onCommand(key);
    }
};
