/*
 * Tests PopupController, which places the translation card beside a selection, at the pointer or
 * in the middle of the screen and shows it without taking focus. The fixture gives the controller
 * a fake platform and a PopupState, and seven callbacks that only record their names. The tests
 * check that the window follows the card's height from a fixed top or bottom edge. Events from
 * outside the application or from its other windows close the popup only when they are not older
 * than its appearance. Times come from the fake clock, which the tests advance between shows.
 */
#include "state/PopupState.h"
#include "tests/fakes/FakePlatform.h"
#include "ui/IconButton.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"
#include "ui/TranslationPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Event = GlobalInputMonitor::Event;

class PopupControllerTest : public testing::Test {
protected:
    // The seven callbacks are, in order, examples, copy, settings, retry, meaning, save and apply;
    // each pushes its name onto fired.
    PopupControllerTest()
        : controller(state, fake.platform(), count("examples"), count("copy"), count("settings"), count("retry"),
                     count("meaning"), count("save"), count("apply"))
    {
        // Counts every dismissal that reports back, so the tests can tell a close from a dismiss
        // that says nothing.
        controller.onDismiss = [this] { ++dismissals; };
    }

    std::function<void()> count(const char *name)
    {
        return [this, name] { fired.push_back(name); };
    }

    // A window-system time stamp (milliseconds) `offset` seconds from the popup's appearance.
    quint64 stampAt(double offset) const
    {
        // Rounds to whole milliseconds. With presentedAt at 3 s, an offset of -0.1 gives 2900.
        return quint64(std::llround((controller.presentedAt().seconds + offset) * 1000.0));
    }
    // An event from the global input monitor, stamped on the controller's clock relative to the
    // moment the popup appeared.
    Event outside(Event::Kind kind, bool escape, double offset) const
    {
        return Event{kind, escape, VelmoraClock::Instant{controller.presentedAt().seconds + offset}};
    }

    // Puts the state into the ready phase with a source text and its translation, as a finished
    // translation would.
    void ready()
    {
        state.reset(QStringLiteral("to cut corners"), AppLanguage::russian, false);
        state.setTranslation(QStringLiteral("халтурить"));
        state.setPhase(PopupState::Phase::makeReady());
    }

    // The members are declared before the controller, so they are built before it and destroyed
    // after it.
    FakePlatform fake;
    PopupState state;
    std::vector<std::string> fired;
    int dismissals = 0;
    PopupController controller;
};

TEST_F(PopupControllerTest, ShowsBesideTheSelectionWithoutTakingTheFocus)
{
    // Before the first show, the moment the popup appeared is infinite.
    EXPECT_TRUE(std::isinf(controller.presentedAt().seconds));
    fake.clock.advance(2);
    controller.show(QRectF(100, 200, 80, 18), false, true);
    ASSERT_TRUE(controller.isVisible());
    const QRect frame = controller.panel().geometry();
    // 10 px right of the selection's left edge and 16 px below its bottom: 100 + 10 = 110 and 200
    // + 18 + 16 = 234.
    EXPECT_EQ(frame.topLeft(), QPoint(110, 234));
    EXPECT_EQ(frame.width(), 324);
    EXPECT_EQ(controller.presentedAt().seconds, fake.clock.now().seconds);
    EXPECT_EQ(controller.panel().windowTitle(), QStringLiteral("Velmora — перевод"));
    EXPECT_TRUE(controller.panel().windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(controller.panel().testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(fake.windowSystem.onAllWorkspaces.size(), 2u);
    // No window became active, so the popup took no focus.
    EXPECT_EQ(QApplication::activeWindow(), nullptr);

    // Shown again while visible: it moves, and keeps the moment it appeared.
    const VelmoraClock::Instant presented = controller.presentedAt();
    fake.clock.advance(1);
    ready();
    controller.show(QRectF(300, 100, 50, 20), false, false);
    EXPECT_EQ(controller.presentedAt(), presented);
    // The same rule for the new selection: 300 + 10 = 310 and 100 + 20 + 16 = 136.
    EXPECT_EQ(controller.panel().geometry().topLeft(), QPoint(310, 136));
}

TEST_F(PopupControllerTest, WithoutTheSelectionsPlaceItOpensAtThePointerElseInTheMiddle)
{
    fake.windowSystem.pointer = QPointF(100, 200);
    controller.show(std::nullopt, false, true);
    // The pointer's position offset by 10 px across and 6 px down.
    EXPECT_EQ(controller.panel().geometry().topLeft(), QPoint(110, 206));
    controller.dismiss(false);

    // With neither a selection nor a pointer position, the popup goes to the middle of the primary
    // screen.
    fake.windowSystem.pointer.reset();
    controller.show(std::nullopt, false, true);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred across; down, the card's own height may have moved the bottom edge.
    const QRect frame = controller.panel().geometry();
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << frame.center().x();
    EXPECT_LT(frame.top(), screen.center().y());
    EXPECT_GT(frame.bottom(), screen.center().y());
}

TEST_F(PopupControllerTest, WindowFollowsTheCardsHeightKeepingItsTopEdge)
{
    controller.show(QRectF(100, 100, 80, 18), false, true);
    // The height while the translation is still loading, before the card grows.
    const int loadingHeight = controller.panel().height();
    const int top = controller.panel().y();
    ready();
    // Expanded with three examples, the card grows by more than 150 px while its top edge stays
    // put.
    state.setExpanded(true);
    state.setExamples({{"One.", "Один."}, {"Two.", "Два."}, {"Three.", "Три."}});
    QApplication::processEvents();
    EXPECT_GT(controller.panel().height(), loadingHeight + 150);
    EXPECT_EQ(controller.panel().y(), top);
    // The card fills the window.
    EXPECT_EQ(controller.panel().card()->geometry(), controller.panel().rect());
}

TEST_F(PopupControllerTest, NearTheScreensBottomItOpensAboveTheSelectionAndGrowsUpwards)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves too little room below the selection for the card.
    const QRectF selection(100, screen.bottom() - 40, 80, 18);
    controller.show(selection, false, true);
    const int bottom = controller.panel().geometry().bottom();
    // The card has to end at least 10 px above the selection.
    EXPECT_LE(bottom, selection.top() - 10) << "covers the selection";
    ready();
    state.setExpanded(true);
    state.setExamples({{"One.", "Один."}, {"Two.", "Два."}, {"Three.", "Три."}});
    QApplication::processEvents();
    EXPECT_GT(controller.panel().height(), PopupGeometry::loadingHeight + 150);
    // Near the bottom, the card grows upwards and keeps its bottom edge.
    EXPECT_EQ(controller.panel().geometry().bottom(), bottom);

    // Shown again for a selection with room below: below it, growing downwards again.
    controller.show(QRectF(100, 100, 80, 18), false, false);
    const int top = controller.panel().y();
    // 100 + 18 + 16 = 134, as in the first test.
    EXPECT_EQ(top, 134);
    state.setExpanded(false);
    QApplication::processEvents();
    // Collapsing keeps the top edge once again.
    EXPECT_EQ(controller.panel().y(), top);
}

TEST(PopupShadowTest, OnACompositingDesktopTheCardKeepsItsPlaceAndTheShadowAroundItTakesNoClicks)
{
    FakePlatform fake;
    fake.windowSystem.compositing = true;
    PopupState state;
    // Empty callbacks, since this test clicks nothing.
    PopupController controller(state, fake.platform(), {}, {}, {}, {}, {}, {}, {});
    controller.show(QRectF(100, 200, 80, 18), false, true);
    const TranslationPanel &panel = controller.panel();
    // With compositing the window is translucent and larger than the card, leaving room for a
    // shadow around it.
    ASSERT_TRUE(panel.isTranslucent());
    EXPECT_EQ(panel.cardGeometry().topLeft(), QPoint(110, 234));
    EXPECT_EQ(panel.cardGeometry().width(), 324);
    EXPECT_TRUE(panel.geometry().contains(panel.cardGeometry()));
    EXPECT_GT(panel.width(), panel.cardGeometry().width());
    EXPECT_EQ(panel.card()->geometry(), panel.cardRect());
    // The input region is only the card's rectangle, so clicks on the shadow pass through to the
    // windows beneath.
    EXPECT_EQ(fake.windowSystem.inputRegions.at(panel.windowHandle()), panel.cardRect());

    // It follows the card as it grows.
    state.reset(QStringLiteral("to cut corners"), AppLanguage::russian, false);
    state.setTranslation(QStringLiteral("халтурить"));
    state.setPhase(PopupState::Phase::makeReady());
    state.setExpanded(true);
    state.setExamples({{"One.", "Один."}, {"Two.", "Два."}, {"Three.", "Три."}});
    QApplication::processEvents();
    // After growing, the card still starts at the same point and the input region still matches
    // it.
    EXPECT_EQ(panel.cardGeometry().topLeft(), QPoint(110, 234));
    EXPECT_EQ(panel.card()->geometry(), panel.cardRect());
    EXPECT_EQ(fake.windowSystem.inputRegions.at(panel.windowHandle()), panel.cardRect());
}

TEST_F(PopupControllerTest, ProofreadingHasItsOwnTitle)
{
    state.resetForProofreading(QStringLiteral("He go."));
    controller.show(std::nullopt, true, true);
    EXPECT_EQ(controller.panel().windowTitle(), QStringLiteral("Velmora — проверка английского"));
}

// A mouse-down closes the popup when it is at or after the moment the popup appeared; an offset of
// exactly 0 still closes. A key-down closes only when it is Escape and not older than the popup.
// Each case advances the clock and shows the popup again, so every case has its own moment of
// appearance.
TEST_F(PopupControllerTest, OutsideEventsCloseOnlyWhenNewerThanThePopup)
{
    struct Case {
        const char *name;
        Event::Kind kind;
        bool escape;
        double offset;
        bool closes;
    };
    const Case cases[] = {
        {"click elsewhere", Event::Kind::mouseDown, false, 0.2, true},
        {"click at the moment it appeared", Event::Kind::mouseDown, false, 0.0, true},
        {"the click that asked for it", Event::Kind::mouseDown, false, -0.05, false},
        {"Escape in another application", Event::Kind::keyDown, true, 0.3, true},
        {"the hot key that opened it", Event::Kind::keyDown, false, -0.01, false},
        {"typing in another application", Event::Kind::keyDown, false, 0.3, false},
        {"Escape typed before it appeared", Event::Kind::keyDown, true, -0.2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dismissals = 0;
        fake.clock.advance(1);
        controller.show(std::nullopt, false, true);
        fake.inputMonitor.send(outside(c.kind, c.escape, c.offset));
        EXPECT_EQ(!controller.isVisible(), c.closes);
        EXPECT_EQ(dismissals, c.closes ? 1 : 0);
        // Hides the popup before the next case; dismissals is reset at the start of each case, so
        // this call does not affect the counts.
        controller.dismiss(false);
    }
    // Hidden: nothing to close, nothing told.
    dismissals = 0;
    // Hidden: the event is ignored, and onDismiss is not called.
    fake.inputMonitor.send(outside(Event::Kind::mouseDown, false, 5));
    EXPECT_EQ(dismissals, 0);
}

TEST_F(PopupControllerTest, OwnWindowsEventsCloseUnlessOnThePopup)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.windowHandle();
    struct Case {
        const char *name;
        bool onPopup;
        QEvent::Type type;
        int keyOrButton;
        double offset;
        bool closes;
        bool swallowed;
    };
    // In another of our own windows, Escape closes the popup and the event filter takes it; left
    // and right clicks close it; other keys, the middle button, events older than the popup and
    // clicks on the popup itself do not.
    const Case cases[] = {
        {"Escape in another window of ours", false, QEvent::KeyPress, Qt::Key_Escape, 0.1, true, true},
        {"another key", false, QEvent::KeyPress, Qt::Key_A, 0.1, false, false},
        {"old Escape", false, QEvent::KeyPress, Qt::Key_Escape, -0.1, false, false},
        {"click in another window", false, QEvent::MouseButtonPress, Qt::LeftButton, 0.1, true, false},
        {"right click in another window", false, QEvent::MouseButtonPress, Qt::RightButton, 0.1, true, false},
        {"middle click", false, QEvent::MouseButtonPress, Qt::MiddleButton, 0.1, false, false},
        {"click on the popup", true, QEvent::MouseButtonPress, Qt::LeftButton, 0.1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dismissals = 0;
        fake.clock.advance(1);
        controller.show(std::nullopt, false, false);
        QWindow *target = c.onPopup ? controller.panel().windowHandle() : other.windowHandle();
        ASSERT_NE(target, nullptr);
        bool delivered = false;
        if (c.type == QEvent::KeyPress) {
            QKeyEvent key(QEvent::KeyPress, c.keyOrButton, Qt::NoModifier);
            // Qt stamps events in milliseconds, so the stamp comes from stampAt.
            key.setTimestamp(stampAt(c.offset));
            delivered = QCoreApplication::sendEvent(target, &key);
        } else {
            const auto button = Qt::MouseButton(c.keyOrButton);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
            press.setTimestamp(stampAt(c.offset));
            QCoreApplication::sendEvent(target, &press);
            delivered = !press.isAccepted();
        }
        EXPECT_EQ(!controller.isVisible(), c.closes);
        EXPECT_EQ(dismissals, c.closes ? 1 : 0);
        // Only the Escape case is checked for being taken.
        if (c.swallowed) {
            EXPECT_TRUE(delivered) << "the event filter should have taken it";
        }
        controller.dismiss(false);
    }
}

TEST_F(PopupControllerTest, CloseButtonDismissesAndControlsReachTheCallbacks)
{
    ready();
    controller.show(std::nullopt, true, false);
    // Only the buttons visible in the ready popup take part, in the order findChildren returns
    // them.
    std::vector<IconButton *> shown;
    for (IconButton *button : controller.panel().findChildren<IconButton *>())
        if (button->isVisibleTo(&controller.panel()))
            shown.push_back(button);
    for (IconButton *button : shown)
        button->click();
    // Of the seven callbacks, only save and copy fire.
    EXPECT_EQ(fired, (std::vector<std::string>{"save", "copy"}));
    EXPECT_FALSE(controller.isVisible());
    // One of the buttons closes the popup, and reports a single dismissal.
    EXPECT_EQ(dismissals, 1);
    controller.dismiss(false);
    // Dismissing a popup that is already hidden reports nothing.
    EXPECT_EQ(dismissals, 1);
}

} // namespace
