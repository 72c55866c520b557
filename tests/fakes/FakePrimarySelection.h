#pragma once

#include "platform/PrimarySelection.h"
#include "tests/fakes/FakeJournal.h"

#include <functional>

// The primary selection as a test sets it: the owner's process while the
// selection is fresh, and its text.
class FakePrimarySelection final : public PrimarySelection {
public:
    std::optional<qint64> owner;
    std::optional<QString> contents;
    // Runs when the text is asked for, as another owner could take over then.
    std::function<void()> onRead;
    FakeJournal *journal = nullptr;

    std::optional<qint64> freshOwner() const override { return owner; }
    std::optional<QString> text() override
    {
        if (journal)
            journal->record(QStringLiteral("read primary"));
        if (onRead)
            onRead();
        return contents;
    }
};
