#pragma once

#include "tests/QtPrinters.h"
#include "platform/Log.h"
#include "selection/SelectionService.h"
#include "state/VelmoraError.h"
#include "tests/AwaitBlocking.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/fakes/FakeTargetApplication.h"

#include <gtest/gtest.h>

#include <functional>

// A text editor in front, showing "Say hello to everyone. Bye." with "hello"
// selected, and a user whose clipboard holds rich content. Its accessibility
// reports the selected range but not the selected text, and it keeps no
// fresh primary selection, so the text is read through a copy.
struct SelectionScene {
    static constexpr qint64 editorPid = 4242;

    SelectionScene()
    {
        target.bringToFront();
        target.field->reportsSelectedText = false;
        target.field->show(QStringLiteral("Say "), QStringLiteral("hello"), QStringLiteral(" to everyone. Bye."));
        target.field->rectangle = QRectF(100, 200, 40, 18);
        fake.clipboard.contents = usersClipboard;
    }
    SelectionScene(const SelectionScene &) = delete;
    SelectionScene &operator=(const SelectionScene &) = delete;

    SelectedText read(std::optional<RunningApplication> from = std::nullopt)
    {
        return awaitBlocking(service.read(std::move(from), stop.get_token()));
    }

    // The kind of the VelmoraError `run` throws; none when it throws nothing.
    static std::optional<VelmoraError::Kind> errorOf(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const VelmoraError &error) {
            return error.kind();
        }
        return std::nullopt;
    }

    std::optional<VelmoraError::Kind> readError(std::optional<RunningApplication> from = std::nullopt)
    {
        return errorOf([&] { read(std::move(from)); });
    }

    bool clipboardIsTheUsers() const { return fake.clipboard.contents == usersClipboard; }

    // Records when each command reaches the keyboard, then lets the editor
    // answer it.
    std::vector<double> &recordCommandTimes()
    {
        auto answer = fake.keyboard.onCommand;
        fake.keyboard.onCommand = [this, answer](CommandKey key) {
            commandTimes.push_back(fake.clock.elapsed());
            answer(key);
        };
        return commandTimes;
    }

    const std::vector<ClipboardItem> usersClipboard{ClipboardItem{
        {QStringLiteral("text/html"), QByteArrayLiteral("<b>mine</b>")},
        {ClipboardFormat::plainText, QByteArrayLiteral("mine")},
        {QStringLiteral("application/x-custom"), QByteArray("\x00\x01\xff", 3)},
    }};
    const QString restoreEntry = QStringLiteral("clipboard text:mine");

    FakePlatform fake;
    FakeTargetApplication target{fake, editorPid};
    SelectionService service{fake.platform()};
    std::stop_source stop;
    std::vector<double> commandTimes;
};

class SelectionServiceTest : public testing::Test, public SelectionScene {
protected:
    QStringList logged() const
    {
        QStringList lines;
        for (const QString &line : log.messages())
            lines.append(line);
        return lines;
    }

    LogCapture log;
};
