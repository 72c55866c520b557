/*
 * Runs the popup against a real GTK 3 application on an X desktop, once without and once with
 * xcompmgr compositing, as a parameterised GoogleTest suite. SetUp starts the compositor when the
 * parameter asks for it, opens the target's entry holding "hello" and waits until it is frontmost.
 * It then builds a PopupController whose callbacks record their names in fired and whose
 * dismissals are counted, over a state that already holds a finished translation. Each test calls
 * showPopup first and drives the pointer and keyboard through OtherXClient or QCursor. It then
 * checks the popup's visibility, which callbacks fired and the dismissal count, and uses
 * expectTargetKeepsTheFocus to check that the entry still has the focus.
 */
#include "platform/WindowSystem.h"
#include "platform/Workspace.h"
#include "state/PopupState.h"
#include "tests/desktop/DesktopTest.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/OwnAccessibleTree.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/WaitUntil.h"
#include "ui/IconButton.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"
#include "ui/TextBlock.h"
#include "ui/TranslationPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QToolTip>
#include <QWindow>

#include <memory>

namespace {

// A desktop without and with a compositing manager.
enum class Compositor { none, xcompmgr };

// GoogleTest finds this overload in the parameter's namespace and uses it to print the parameter
// in failure messages, as plain or composited.
void PrintTo(Compositor compositor, std::ostream *out)
{
    *out << (compositor == Compositor::none ? "plain" : "composited");
}

QPoint centreOf(const QWidget &widget)
{
    // Centre of the widget in global screen coordinates, the form that clicks and cursor moves are
    // given in.
    return widget.mapToGlobal(widget.rect().center());
}

// The popup beside the caret of a real GTK 3 application's entry, which has
// the focus and must keep it.
class PopupDesktopTest : public DesktopTest, public testing::WithParamInterface<Compositor> {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // The base fixture may skip the test, and returning then keeps the compositor and the
        // target application from starting.
        if (IsSkipped())
            return;
        if (GetParam() == Compositor::xcompmgr) {
            // Without the executable the composited case is skipped rather than failed.
            if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty())
                GTEST_SKIP() << "xcompmgr is not installed (scripts/install-deps installs it)";
            m_compositor.start(QStringLiteral("xcompmgr"), {});
            // Waits until the window system reports compositing, so the popup is built only once
            // translucency can be chosen.
            ASSERT_TRUE(waitUntil([&] { return platform().windowSystem.isCompositing(); }));
        }
        m_target = std::make_unique<TargetApplication>(TargetApplication::Toolkit::gtk);
        m_target->show(QStringLiteral("entry"), QStringLiteral("hello"));
        // The focus checks compare against this process id, so the target must be frontmost before
        // the popup appears.
        ASSERT_TRUE(waitUntilFrontmost(m_target->processId()));

        // For each name, count builds a callback that appends that name to fired. Tests compare
        // fired against the exact sequence they expect, such as {"copy"} after one click on the
        // copy button.
        const auto count = [this](const char *name) { return [this, name] { fired.push_back(name); }; };
        m_controller = std::make_unique<PopupController>(state, platform(), count("examples"), count("copy"),
                                                         count("settings"), count("retry"), count("meaning"),
                                                         count("save"), count("apply"));
        // Counts each dismissal. Tests expect 0 after clicks inside the popup or a closed context
        // menu, and 1 after Escape or a click outside.
        m_controller->onDismiss = [this] { ++dismissals; };
        // The state holds a finished result before any test shows the popup, and the clipboard
        // test expects exactly this translation text.
        state.reset(QStringLiteral("to cut corners"), AppLanguage::russian, false);
        state.setSourceLanguage(QStringLiteral("en"));
        state.setTranslation(QStringLiteral("халтурить"));
        state.setPhase(PopupState::Phase::makeReady());
    }

    void TearDown() override
    {
        // The controller is destroyed before the target application, and the compositor is stopped
        // last, with a wait bounded by 3000 ms.
        m_controller.reset();
        m_target.reset();
        if (m_compositor.state() != QProcess::NotRunning) {
            m_compositor.terminate();
            m_compositor.waitForFinished(3000);
        }
    }

    PopupController &controller() { return *m_controller; }
    TargetApplication &target() { return *m_target; }

    // Shows the popup below a selection and waits until it is on screen.
    void showPopup()
    {
        controller().show(QRectF(100, 100, 60, 16), false, false);
        QWindow *window = controller().panel().windowHandle();
        // Clicks and screen grabs only mean something once the popup's native window is exposed.
        ASSERT_TRUE(waitUntil([&] { return window && window->isExposed(); }));
        settle(100);
    }

    void expectTargetKeepsTheFocus()
    {
        // Checks the focus two ways: the workspace must report the target as the frontmost
        // application, and the target itself must report its entry as the focused widget in an
        // active window.
        const auto front = platform().workspace.frontmostApplication();
        ASSERT_TRUE(front.has_value());
        EXPECT_EQ(front->processId, m_target->processId());
        const TargetApplication::Focus focus = m_target->focus();
        EXPECT_EQ(focus.widget, QStringLiteral("entry"));
        EXPECT_TRUE(focus.active);
    }

    template <class Widget>
    Widget *shown(const std::function<bool(Widget *)> &matches)
    {
        // Returns the first visible descendant of the panel, in findChildren order, for which
        // matches holds, or nullptr when none does. Hidden widgets are skipped so that a click
        // lands on something on screen.
        for (Widget *widget : controller().panel().findChildren<Widget *>())
            if (widget->isVisible() && matches(widget))
                return widget;
        return nullptr;
    }

    PopupState state;
    // Names of the callbacks that fired, in firing order.
    std::vector<std::string> fired;
    int dismissals = 0;

private:
    // Started only for the composited parameter. In the plain case it stays NotRunning, and
    // TearDown leaves it alone.
    QProcess m_compositor;
    std::unique_ptr<TargetApplication> m_target;
    std::unique_ptr<PopupController> m_controller;
};

TEST_P(PopupDesktopTest, ShowingLeavesTheApplicationActiveAndItsEntryTyping)
{
    // The screen before the popup appears, which is the reference the shadow's darkening is
    // measured against.
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    showPopup();
    const TranslationPanel &panel = controller().panel();
    // The panel is translucent exactly when a compositor runs.
    EXPECT_EQ(panel.isTranslucent(), GetParam() == Compositor::xcompmgr);
    if (GetParam() == Compositor::none) {
        // Cut to the card, so no corners show.
        EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
        // Without compositing the window is the card itself, and its mask leaves out the top-left
        // corner pixel.
        EXPECT_EQ(panel.cardGeometry(), panel.geometry());
    } else {
        // A shadow below the card darkens what is under it.
        const QRect card = panel.cardGeometry();
        // With compositing the window is strictly larger than the card, which leaves room for the
        // shadow around it.
        EXPECT_TRUE(panel.geometry().contains(card) && panel.geometry() != card);
        const QPoint shadow(card.center().x(), card.bottom() + 6);
        ASSERT_TRUE(waitUntil([&] {
            const QRgb now = QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixel(shadow);
            // The pixel 6 below the card's bottom edge must be more than 8 grey levels darker than
            // before. Polling allows for the compositor drawing later.
            return qGray(now) < qGray(before.pixel(shadow)) - 8;
        })) << "no shadow under the card";
    }
    expectTargetKeepsTheFocus();
    // What the screen shows around the popup, to look at beside the pictures of the card.
    const QRect around = controller().panel().frameGeometry().adjusted(-24, -24, 24, 24);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/previews");
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
        .save(folder + (GetParam() == Compositor::none ? "/popup-desktop-plain.png" : "/popup-desktop-composited.png"));
    // Typed text still reaches the entry, turning "hello" into "hellox", and the popup stays
    // shown.
    OtherXClient::type(QStringLiteral("x"));
    EXPECT_TRUE(waitUntil([&] { return target().value(QStringLiteral("entry")) == QStringLiteral("hellox"); }));
    EXPECT_TRUE(controller().isVisible());
}

TEST_P(PopupDesktopTest, ClickOnAButtonFiresItAndKeepsTheFocusWhereItWas)
{
    showPopup();
    IconButton *copy = shown<IconButton>([](IconButton *b) { return b->symbol() == QStringLiteral("doc.on.doc"); });
    ASSERT_NE(copy, nullptr);
    // The click comes through OtherXClient at the button's global centre, as a user's would.
    OtherXClient::click(centreOf(*copy));
    EXPECT_TRUE(waitUntil([&] { return !fired.empty(); }));
    EXPECT_EQ(fired, std::vector<std::string>{"copy"});
    settle();
    EXPECT_TRUE(controller().isVisible());
    expectTargetKeepsTheFocus();
}

// The popup never becomes the active window, and Qt shows tooltips only in
// active windows unless told otherwise.
TEST_P(PopupDesktopTest, PointingAtAnIconButtonShowsItsLabel)
{
    showPopup();
    IconButton *copy = shown<IconButton>([](IconButton *b) { return b->symbol() == QStringLiteral("doc.on.doc"); });
    ASSERT_NE(copy, nullptr);
    // The pointer is first placed 3 pixels left of the centre and then moved onto it, so it
    // arrives over the button by motion rather than only appearing there.
    QCursor::setPos(centreOf(*copy) - QPoint(3, 0));
    settle(50);
    QCursor::setPos(centreOf(*copy));
    // Tooltips appear after a hover delay, hence the longer wait of 5000 given to waitUntil.
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Скопировать результат"));
    expectTargetKeepsTheFocus();
}

TEST_P(PopupDesktopTest, EscapeInTheApplicationClosesThePopupAndStillReachesIt)
{
    showPopup();
    // Reads and discards the keys received so far, so the check below sees only what followed.
    target().receivedKeys();
    OtherXClient::type(QStringLiteral("escape"));
    EXPECT_TRUE(waitUntil([&] { return !controller().isVisible(); }));
    // Escape closes the popup exactly once and is still delivered to the target as a key.
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(target().receivedKeys().contains(QStringLiteral("Escape")));
}

TEST_P(PopupDesktopTest, ClickOutsideClosesClicksInsideDoNot)
{
    showPopup();
    TextBlock *result = shown<TextBlock>([](TextBlock *t) { return t->objectName() == QStringLiteral("result"); });
    ASSERT_NE(result, nullptr);
    // Neither a left nor a right click inside the result text closes the popup.
    OtherXClient::click(centreOf(*result));
    OtherXClient::click(centreOf(*result), Qt::RightButton);
    settle();
    EXPECT_TRUE(controller().isVisible());
    EXPECT_EQ(dismissals, 0);

    // Just below the card: on the shadow, where one is drawn, which lets
    // the click through to what is under it.
    const QRect card = controller().panel().cardGeometry();
    // This point is 8 pixels below the card. In the composited case it is on the shadow, and in
    // the plain case it is outside the window.
    OtherXClient::click(QPoint(card.center().x(), card.bottom() + 8));
    EXPECT_TRUE(waitUntil([&] { return !controller().isVisible(); }));
    EXPECT_EQ(dismissals, 1);
}

// Without the keyboard the popup's texts are copied through their menu; the
// menu is part of the popup, so using or leaving it keeps the popup open.
TEST_P(PopupDesktopTest, TheResultIsCopiedThroughItsMenuWithoutClosingThePopup)
{
    showPopup();
    TextBlock *result = shown<TextBlock>([](TextBlock *t) { return t->objectName() == QStringLiteral("result"); });
    ASSERT_NE(result, nullptr);
    // Opens the result's context menu, waits until the active popup widget is a QMenu, and clicks
    // the centre of the action whose text equals item. The test fails when no action matches.
    const auto chooseFromMenu = [&](const QString &item) {
        OtherXClient::click(centreOf(*result), Qt::RightButton);
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }));
        settle(100);
        for (QAction *action : menu->actions())
            if (action->text() == item)
                return OtherXClient::click(menu->mapToGlobal(menu->actionGeometry(action).center()));
        FAIL() << "no menu item " << item.toStdString();
    };
    chooseFromMenu(QStringLiteral("Выделить всё"));
    // The copy item is used only once the selection exists, so copying takes the whole result.
    ASSERT_TRUE(waitUntil([&] { return result->hasSelectedText(); }));
    chooseFromMenu(QStringLiteral("Скопировать"));
    // The clipboard must then hold the full translation that SetUp put in the state.
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::clipboard()->text() == QStringLiteral("халтурить"); }));

    OtherXClient::click(centreOf(*result), Qt::RightButton);
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    settle(100);
    // Escape here goes to the open context menu. It closes only the menu, while the popup stays
    // shown and no dismissal is counted.
    OtherXClient::type(QStringLiteral("escape"));
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    settle();
    EXPECT_TRUE(controller().isVisible());
    EXPECT_EQ(dismissals, 0);
}

TEST_P(PopupDesktopTest, ClickMadeBeforeThePopupAppearedDoesNotCloseIt)
{
    // The server stamps the click, but this process sees it only after the
    // popup has appeared, like the click that asked for it.
    OtherXClient::clickUnseen(QPoint(1200, 1000));
    controller().show(QRectF(100, 100, 60, 16), false, false);
    settle(500);
    EXPECT_TRUE(controller().isVisible());
    EXPECT_EQ(dismissals, 0);
}

// Qt 6.4 hands neither object names nor accessible ids to AT-SPI (the id
// stays empty, and the toggles' identifiers are their object names inside the
// process), so assistive technologies find the controls by role and name.
TEST_P(PopupDesktopTest, ScreenReadersSeeEveryControlByItsLabel)
{
    showPopup();
    // An empty optional means the reader did not finish, which fails the test before any role is
    // compared.
    const std::optional<std::vector<AccessibleTree::Node>> tree = AccessibleTree::ownShowing();
    ASSERT_TRUE(tree) << "the accessible tree reader did not finish";
    QSet<QString> seen;
    for (const AccessibleTree::Node &node : *tree)
        seen.insert(node.role + QLatin1Char(':') + node.name);
    for (const char *expected : {"push button:Что это значит?", "push button:Посмотреть как применяется",
                                 "push button:Закрыть", "push button:Скопировать результат",
                                 "push button:Сохранить в словарь", "frame:Velmora — перевод"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(expected)))
            << expected << " not in " << QStringList(seen.begin(), seen.end()).join(" | ").toStdString();
}

// Runs every test once per compositor setting, and the name generator ends the test names with
// Plain or Composited.
INSTANTIATE_TEST_SUITE_P(Desktops, PopupDesktopTest, testing::Values(Compositor::none, Compositor::xcompmgr),
                         [](const auto &info) {
                             return std::string(info.param == Compositor::none ? "Plain" : "Composited");
                         });

} // namespace
