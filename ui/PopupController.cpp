/*
 * Owns the popup window and decides where it appears, how it changes height and when it closes.
 * show takes the selection or the pointer, gets a frame from PopupGeometry, lays the card out and
 * presents it. Height reports from the card come in through resize, which animates to the new
 * frame unless the popup is hidden or the desktop turns effects off, and screen changes call
 * refit. Escape and clicks, seen by an application-wide event filter and by a global input
 * monitor, close the popup, except input dated before it was presented.
 */
#include "ui/PopupController.h"

#include "state/PopupState.h"
#include "ui/PopupGeometry.h"
#include "ui/PopupView.h"
#include "ui/TranslationPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <limits>

namespace {

// Duration in milliseconds of the frame animation used when the card's height changes.
constexpr int animationMilliseconds = 180;

const QString translationTitle = QStringLiteral("Velmora — перевод");
const QString proofreadingTitle = QStringLiteral("Velmora — проверка английского");

// Each screen is given as its full and its available rectangle, in the order QGuiApplication lists
// them.
QList<PopupGeometry::Screen> screenAreas()
{
    QList<PopupGeometry::Screen> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    return screens;
}

std::optional<qsizetype> primaryIndex()
{
    const qsizetype index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    // indexOf gives -1 when the primary screen is not in the list, and that becomes nullopt.
    return index < 0 ? std::nullopt : std::optional<qsizetype>(index);
}

// Desktops that ask for less motion turn Qt's interface effects off.
bool desktopReducesMotion()
{
    return !QApplication::isEffectEnabled(Qt::UI_General);
}

// Wraps a callback so that it runs only while the controller still exists and the callback is
// non-empty; a call after the controller is gone does nothing.
std::function<void()> weakly(QPointer<PopupController> controller, std::function<void()> action)
{
    return [controller, action = std::move(action)] {
        if (controller && action)
            action();
    };
}

} // namespace

// Builds the panel, the animation and the card, then installs the event filter, the global input
// handler and the screen watchers. m_presentedAt starts at infinity, so no event time counts as
// after a presentation until the first show.
PopupController::PopupController(PopupState &state, Platform platform, std::function<void()> onExamples,
                                 std::function<void()> onCopy, std::function<void()> onSettings,
                                 std::function<void()> onRetry, std::function<void()> onMeaning,
                                 std::function<void()> onSave, std::function<void()> onApply, QObject *parent)
    : QObject(parent), m_state(state), m_platform(platform),
      m_presentedAt{std::numeric_limits<double>::infinity()}
{
    m_panel = std::make_unique<TranslationPanel>(platform.windowSystem);
    m_panel->setWindowTitle(translationTitle);
    // The animation drives the panel's cardGeometry property, while the controller, as its parent,
    // owns it.
    m_animation = new QPropertyAnimation(m_panel.get(), "cardGeometry", this);
    m_animation->setDuration(animationMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);

    // The QPointer lets the card's callbacks and the input handler check that the controller still
    // exists before they use it.
    const QPointer<PopupController> self(this);
    // The card's close callback dismisses as a cancel, so onDismiss runs, and its height callback
    // feeds resize.
    m_panel->setCard(new PopupView(
        state, platform.trust, weakly(self, std::move(onExamples)), weakly(self, std::move(onCopy)),
        [self] {
            if (self)
                self->dismiss(true);
        },
        weakly(self, std::move(onSettings)), weakly(self, std::move(onRetry)), weakly(self, std::move(onMeaning)),
        weakly(self, std::move(onSave)), weakly(self, std::move(onApply)), [self](double height) {
            if (self)
                self->resize(height);
        }));

    // A filter on the application object sees the events of every object, so key presses and
    // clicks on any window reach eventFilter.
    qApp->installEventFilter(this);
    m_platform.inputMonitor.setHandler([self](const GlobalInputMonitor::Event &event) {
        if (self)
            self->handleOutside(event);
    });

    for (QScreen *screen : QGuiApplication::screens())
        observeScreen(screen);
    // A new screen is watched like the others, and the frame is refitted at once.
    m_screenObserver.append(connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        observeScreen(screen);
        refit();
    }));
    // The window moves to another screen only after the removal is told.
    m_screenObserver.append(connect(qApp, &QGuiApplication::screenRemoved, this,
                                    [this] { QTimer::singleShot(0, this, &PopupController::refit); }));
    m_screenObserver.append(connect(qApp, &QGuiApplication::primaryScreenChanged, this, &PopupController::refit));
}

PopupController::~PopupController()
{
    // The global handler and the filter are cleared so that neither calls in after destruction;
    // qApp is checked because the application object may already be gone.
    m_platform.inputMonitor.setHandler({});
    if (qApp)
        qApp->removeEventFilter(this);
    // Every stored connection is cut, including the per-screen ones made in observeScreen.
    for (const QMetaObject::Connection &connection : m_screenObserver)
        disconnect(connection);
}

void PopupController::observeScreen(QScreen *screen)
{
    // Any change of a screen's full or available geometry refits the frame. These connections
    // build up as screens are added and are cut only in the destructor.
    m_screenObserver.append(connect(screen, &QScreen::geometryChanged, this, &PopupController::refit));
    m_screenObserver.append(connect(screen, &QScreen::availableGeometryChanged, this, &PopupController::refit));
}

bool PopupController::isVisible() const
{
    return m_panel->isVisible();
}

void PopupController::show(std::optional<QRectF> anchor, bool centered, bool loading)
{
    // The title follows the popup's mode on every show.
    m_panel->setWindowTitle(m_state.mode() == PopupState::Mode::proofreading ? proofreadingTitle : translationTitle);
    // Beside the selection, else at the pointer; where the window system
    // tells neither (Wayland), in the middle of the screen.
    const std::optional<QPointF> pointer = m_platform.windowSystem.pointerPosition();
    // Without both an anchor and a pointer position the popup is centred, even when centring was
    // not asked for.
    centered = centered || (!anchor && !pointer);
    const QPointF reference = PopupGeometry::referencePoint(anchor, pointer.value_or(QPointF()));
    const double upper = PopupGeometry::upperReference(anchor, pointer.value_or(QPointF()));
    const QRectF area = PopupGeometry::workingArea(screenAreas(), primaryIndex(), reference);
    const bool visible = isVisible();
    // The size starts from the target frame, so during an animation it uses the end size rather
    // than the current one.
    const QSizeF size = PopupGeometry::shownSize(QSizeF(targetFrame().size()), loading, visible);
    // A running animation is stopped first so that it cannot overwrite the frame set below.
    m_animation->stop();
    const PopupGeometry::Placement placement = PopupGeometry::shownFrame(area, reference, upper, size, centered);
    // The growth direction chosen here is kept for later resizes until the next show.
    m_growth = placement.growth;
    setFrame(placement.frame);
    // The presentation time is taken only when the popup was hidden, so showing an already visible
    // popup keeps its earlier time.
    if (!visible)
        m_presentedAt = m_platform.clock.now();
    // The card is laid out before it shows, so it never flashes at an older
    // state; when its height differs from the one chosen here, it wins at
    // once, so no content is cut off.
    m_panel->card()->sync();
    // m_cardHeight is the last finite, positive height the card reported through resize; when
    // resizedFrame returns a frame for it, that frame replaces the one placed above.
    if (const auto fitted = PopupGeometry::resizedFrame(targetFrame(), m_cardHeight, area, m_growth))
        setFrame(*fitted);
    m_panel->present();
}

void PopupController::dismiss(bool cancel)
{
    m_animation->stop();
    m_panel->hide();
    // Only a cancelling dismissal calls onDismiss, and only when a handler is set.
    if (cancel && onDismiss)
        onDismiss();
}

QRectF PopupController::targetFrame() const
{
    // While an animation runs, its end value is the frame that counts, so new calculations start
    // from where the card is heading.
    if (m_animation->state() == QAbstractAnimation::Running)
        return QRectF(m_animation->endValue().toRect());
    return QRectF(m_panel->cardGeometry());
}

void PopupController::setFrame(QRectF frame)
{
    // Each value is rounded on its own, so an x of 10.5 and a width of 20.5 give 11 and 21.
    m_panel->setCardGeometry(
        QRect(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height())));
}

QRectF PopupController::workingAreaOfPanel() const
{
    // The area comes from the panel's screen, else from the primary screen, else from the frame
    // itself, so there is always one.
    if (QScreen *screen = m_panel->screen())
        return PopupGeometry::inset(QRectF(screen->availableGeometry()));
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return PopupGeometry::inset(QRectF(primary->availableGeometry()));
    return PopupGeometry::inset(targetFrame());
}

void PopupController::resize(double height)
{
    // Only a finite, positive height is remembered for the next show.
    if (std::isfinite(height) && height > 0)
        m_cardHeight = height;
    const std::optional<QRectF> frame =
        PopupGeometry::resizedFrame(targetFrame(), height, workingAreaOfPanel(), m_growth);
    // When resizedFrame returns no frame, the geometry stays as it is.
    if (!frame)
        return;
    m_animation->stop();
    // A hidden popup, or a desktop with interface effects off, jumps straight to the new frame.
    if (isVisible() && !desktopReducesMotion()) {
        // The animation starts from the actual current geometry, so an interrupted animation
        // carries on from where it stopped.
        m_animation->setStartValue(m_panel->cardGeometry());
        m_animation->setEndValue(frame->toRect());
        m_animation->start();
        return;
    }
    setFrame(*frame);
}

void PopupController::refit()
{
    m_animation->stop();
    // Refitting starts from the target frame, so the destination of a stopped animation is what
    // gets moved inside the working area.
    setFrame(PopupGeometry::refittedFrame(targetFrame(), workingAreaOfPanel()));
}

// The test is written as not earlier than m_presentedAt, so an event stamped exactly at the
// presentation instant counts as closing.
bool PopupController::closesPopup(VelmoraClock::Instant time) const
{
    // Events from before the popup appeared, such as the key press or click
    // that asked for it, never close it.
    return isVisible() && !(time < m_presentedAt);
}

bool PopupController::isMenuOfThePopup(const QWindow *window) const
{
    // Only the active popup widget is checked. It counts as the popup's own menu when the event's
    // window is its window and the panel is among its ancestors, and clicks there must not close
    // the popup.
    const QWidget *menu = QApplication::activePopupWidget();
    if (!menu || menu->windowHandle() != window)
        return false;
    for (const QObject *owner = menu->parent(); owner; owner = owner->parent())
        if (owner == m_panel.get())
            return true;
    return false;
}

bool PopupController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only key presses and mouse button presses can close the popup; every other event passes
    // through untouched.
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return false;
    // Input reaches a window first and its widgets after; one look per event.
    auto *window = qobject_cast<QWindow *>(watched);
    // Events on objects that are not windows, and events on the popup's own menu, are left alone.
    if (!window || isMenuOfThePopup(window))
        return false;
    auto *input = static_cast<QInputEvent *>(event);
    // The event's timestamp is turned into an instant of the monitor's clock so it can be compared
    // with m_presentedAt.
    if (!closesPopup(m_platform.inputMonitor.instantOf(input->timestamp())))
        return false;
    if (type == QEvent::KeyPress) {
        // Keys other than Escape pass on as usual.
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        dismiss(true);
        // Escape is consumed so nothing else reacts to it.
        return true;
    }
    const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
    // Only left and right presses close the popup; other buttons are ignored.
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return false;
    // A press on any other window of the application closes the popup, a press inside the panel
    // does not, and the event is never consumed, so the click still reaches its target.
    if (window != m_panel->windowHandle())
        dismiss(true);
    return false;
}

void PopupController::handleOutside(const GlobalInputMonitor::Event &event)
{
    if (!closesPopup(event.time))
        return;
    // Input outside the application closes the popup on any mouse-down or on Escape, judged by the
    // monitor's own event time.
    if (event.kind == GlobalInputMonitor::Event::Kind::mouseDown || event.escape)
        dismiss(true);
}
