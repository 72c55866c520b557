// Velmora in a Wayland session, as its users run it there: the desktop grants
// no global shortcuts, so they bind `velmora --trigger …` in its keyboard
// settings, which this test runs in their place. The targets are native
// Wayland GTK 3, GTK 4 and Qt 6 windows; Velmora's own windows go through XWayland
// when the session has it and are native Wayland windows otherwise.
#include "platform/linux/wayland/WaylandPlatform.h"
#include "tests/app/VelmoraProgram.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/ToolOutput.h"
#include "tools/test-desktop/WaitUntil.h"
#include "tools/test-desktop/WaitUntilFrontmost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class VelmoraWayland : public testing::TestWithParam<TargetApplication::Toolkit>, protected VelmoraProgram {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(installModelOnWayland());
        if (IsSkipped())
            return;
        m_backEnd = std::make_unique<WaylandPlatform>();
        // Launched means listening to the trigger commands too.
        ASSERT_NO_FATAL_FAILURE(launch(environment()));
        // As people use it: Velmora runs before they go to the text.
        startTarget();
    }

    // A new window, which also takes the focus back from Velmora's popup.
    void startTarget()
    {
        m_target.reset();
        m_target = std::make_unique<TargetApplication>(GetParam());
    }

    TargetApplication &target() { return *m_target; }

    // Selects the whole text in one of the target's widgets and runs the
    // command a user would have bound to a key.
    void triggerOnSelection(const QString &text, const QString &workflow,
                            const QString &widget = QStringLiteral("entry"))
    {
        ASSERT_NO_FATAL_FAILURE(select(text, widget));
        ASSERT_NO_FATAL_FAILURE(trigger(workflow));
    }

    void select(const QString &text, const QString &widget = QStringLiteral("entry"))
    {
        target().show(widget, text, text);
        ASSERT_TRUE(waitUntilFrontmost(m_backEnd->platform().workspace, target().processId()))
            << "the target never became the active window";
    }

    void trigger(const QString &workflow)
    {
        QProcess trigger;
        trigger.setProcessEnvironment(environment());
        trigger.start(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("--trigger"), workflow});
        ASSERT_TRUE(trigger.waitForFinished(10000));
        ASSERT_EQ(trigger.exitCode(), 0) << trigger.readAllStandardError().toStdString();
    }

    bool entryBecomes(const QString &text)
    {
        return waitUntil([&] { return target().value(QStringLiteral("entry")) == text; }, 60000);
    }

private:
    std::unique_ptr<WaylandPlatform> m_backEnd;
    std::unique_ptr<TargetApplication> m_target;
};

TEST_P(VelmoraWayland, ReadShowsTheTranslationInThePopup)
{
    ASSERT_NO_FATAL_FAILURE(triggerOnSelection(QStringLiteral("Sounds good"), QStringLiteral("read")));
    EXPECT_TRUE(popupShows(QStringLiteral("Звучит хорошо"))) << screen();
}

// Velmora started after the text was selected, as when a session restores
// the editor first: it never heard the field take the focus, and its popup
// takes the focus from the field before the selection is read.
TEST_P(VelmoraWayland, ReadsASelectionMadeBeforeItStarted)
{
    velmora.terminate();
    ASSERT_TRUE(velmora.waitForFinished(10000));
    ASSERT_NO_FATAL_FAILURE(select(QStringLiteral("Sounds good")));
    ASSERT_NO_FATAL_FAILURE(launch(environment()));
    ASSERT_NO_FATAL_FAILURE(trigger(QStringLiteral("read")));
    EXPECT_TRUE(popupShows(QStringLiteral("Звучит хорошо"))) << screen();
}

TEST_P(VelmoraWayland, ReplaceWritesTheTranslationWithoutTouchingTheClipboard)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("wl-copy"), {QStringLiteral("mine")}), 0);
    ASSERT_NO_FATAL_FAILURE(
        triggerOnSelection(QStringLiteral("Давай перенесём встречу на завтра."), QStringLiteral("replace")));
    EXPECT_TRUE(entryBecomes(QStringLiteral("Let's move the meeting to tomorrow.")))
        << target().value(QStringLiteral("entry")).toStdString() << "\n" << screen();
    EXPECT_EQ(toolOutput(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}), QStringLiteral("mine"));
}

TEST_P(VelmoraWayland, ProofreadsAndAppliesTheCorrection)
{
    ASSERT_NO_FATAL_FAILURE(triggerOnSelection(QStringLiteral("I has a apple."), QStringLiteral("proofread")));
    ASSERT_TRUE(popupShows(QStringLiteral("I have an apple."))) << screen();
    ASSERT_TRUE(press(QStringLiteral("Заменить в тексте"))) << screen();
    EXPECT_TRUE(entryBecomes(QStringLiteral("I have an apple.")))
        << target().value(QStringLiteral("entry")).toStdString() << "\n" << screen();
}

TEST_P(VelmoraWayland, FieldsItMayNotReadOrWriteSayWhy)
{
    struct Case {
        QString widget;
        QString text;
        QString workflow;
        QString notice;
    };
    const Case cases[] = {
        {"password", "hunter2 secret", "read", "Это поле пароля. Выбери обычный текст."},
        {"readonly", "Давай перенесём встречу на завтра.", "replace",
         "В этом месте текст нельзя заменить. Перевод можно скопировать."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.widget.toStdString());
        if (&c != cases)
            startTarget();
        ASSERT_NO_FATAL_FAILURE(triggerOnSelection(c.text, c.workflow, c.widget));
        EXPECT_TRUE(popupShows(c.notice)) << screen();
        EXPECT_EQ(target().value(c.widget), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, VelmoraWayland,
                         testing::Values(TargetApplication::Toolkit::gtk, TargetApplication::Toolkit::gtk4,
                                         TargetApplication::Toolkit::qt),
                         [](const testing::TestParamInfo<TargetApplication::Toolkit> &info) {
                             return std::string(TargetApplication::name(info.param));
                         });

} // namespace
