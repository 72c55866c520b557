/*
 * Runs SelectionService on the Wayland back end against real GTK 3 and Qt 6 windows, once for each
 * toolkit parameter, and skips when no Wayland test desktop is available. SetUp puts usersText on
 * the session clipboard with wl-copy, builds the back end and the service, starts the target
 * application and waits until it is frontmost. Each test shows a widget with a selection, reads
 * and possibly replaces it, and then checks that the session clipboard still holds usersText.
 */
#include "selection/SelectionService.h"

#include "platform/linux/wayland/WaylandPlatform.h"
#include "state/VelmoraError.h"
#include "tests/AwaitBlocking.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/ToolOutput.h"
#include "tools/test-desktop/TestDesktop.h"
#include "tools/test-desktop/WaitUntil.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <memory>

namespace {

using Toolkit = TargetApplication::Toolkit;

const QString usersText = QStringLiteral("Owner's own words");

// What the session's clipboard holds, asked through the compositor's
// data-control protocol as a clipboard manager would.
QString sessionClipboard()
{
    // --no-newline keeps wl-paste from adding a line break, so the result compares exactly with
    // usersText.
    return toolOutput(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
}

// SelectionService on the Wayland back end, reading from and editing native
// Wayland GTK 3 and Qt 6 windows through accessibility alone.
class SelectionServiceWaylandTest : public testing::TestWithParam<Toolkit> {
protected:
    void SetUp() override
    {
        // Skips the whole test, with the reason, when the Wayland desktop is missing.
        if (const auto reason = missingWaylandTestDesktop())
            GTEST_SKIP() << reason->toStdString();
        QProcess::execute(QStringLiteral("wl-copy"), {usersText});
        m_backEnd = std::make_unique<WaylandPlatform>();
        service = std::make_unique<SelectionService>(m_backEnd->platform());
        m_target = std::make_unique<TargetApplication>(GetParam());
        // SetUp fails if the target's window never becomes the front application.
        ASSERT_TRUE(waitUntil([&] {
            const auto front = m_backEnd->platform().workspace.frontmostApplication();
            return front && front->processId == m_target->processId();
        })) << "the target never became the active window";
    }

    TargetApplication &target() { return *m_target; }

    void showSelected(const QString &widget, const QString &text, const QString &selected)
    {
        target().show(widget, text, selected);
        // Waits until the focused accessible element belongs to the target and shows the text; for
        // the password widget the value is not compared.
        ASSERT_TRUE(waitUntil([&] {
            const AccessibilityElementPtr focused = m_backEnd->platform().accessibility.focusedElement();
            return focused && focused->processId() == target().processId() &&
                   (widget == "password" || focused->value() == text);
        }));
    }

    // nullopt as the first argument and an empty stop token that is never cancelled.
    SelectedText read() { return awaitBlocking(service->read(std::nullopt, {})); }

    std::optional<VelmoraError::Kind> failureOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const VelmoraError &error) {
            return error.kind();
        }
        return std::nullopt;
    }

    std::unique_ptr<SelectionService> service;

private:
    std::unique_ptr<WaylandPlatform> m_backEnd;
    std::unique_ptr<TargetApplication> m_target;
};

TEST_P(SelectionServiceWaylandTest, ReadsAndReplacesTheSelectionWithoutTheClipboard)
{
    const QString text = QStringLiteral("It rains. Smile \U0001F600 wide now! Fine.");
    for (const char *widget : {"entry", "text"}) {
        SCOPED_TRACE(widget);
        showSelected(widget, text, QStringLiteral("\U0001F600 wide"));
        const SelectedText selection = read();
        EXPECT_EQ(selection.text, QStringLiteral("\U0001F600 wide"));
        EXPECT_EQ(selection.application.processId, target().processId());
        // "It rains. Smile " is 16 UTF-16 units; the emoji is 2 units and " wide" is 5, so the
        // range is {16, 7} in UTF-16 units.
        EXPECT_EQ(selection.range, (TextRange{16, 7}));
        EXPECT_EQ(selection.originalValue, text);
        // Wayland toolkits place text in their own window only.
        EXPECT_FALSE(selection.anchor);
        EXPECT_EQ(selection.context, QStringLiteral("Smile \U0001F600 wide now!"));

        awaitBlocking(service->replace(selection, QStringLiteral("grüne лыба"), {}));
        EXPECT_EQ(target().value(widget), QStringLiteral("It rains. Smile grüne лыба now! Fine."));
        // The replace went through accessibility alone, since the user's clipboard text is
        // unchanged.
        EXPECT_EQ(sessionClipboard(), usersText);
    }
}

TEST_P(SelectionServiceWaylandTest, PasswordAndReadOnlyFields)
{
    showSelected("password", "hunter2 secret", "secret");
    // A password field is refused on read, before any replace.
    EXPECT_EQ(failureOf([&] { read(); }), VelmoraError::Kind::secureField);

    showSelected("readonly", "Nothing here can change.", "can change");
    const SelectedText selection = read();
    EXPECT_EQ(selection.text, "can change");
    // A read-only widget can be read but not replaced, and its text and the clipboard stay as they
    // were.
    EXPECT_EQ(failureOf([&] { awaitBlocking(service->replace(selection, "may change", {})); }),
              VelmoraError::Kind::notEditable);
    EXPECT_EQ(target().value("readonly"), "Nothing here can change.");
    EXPECT_EQ(sessionClipboard(), usersText);
}

// Names each instance after TargetApplication::name of its toolkit.
INSTANTIATE_TEST_SUITE_P(Toolkits, SelectionServiceWaylandTest, testing::Values(Toolkit::gtk, Toolkit::qt),
                         [](const testing::TestParamInfo<Toolkit> &info) {
                             return std::string(TargetApplication::name(info.param));
                         });

} // namespace
