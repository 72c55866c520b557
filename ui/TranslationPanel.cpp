#include "ui/TranslationPanel.h"

#include "platform/WindowSystem.h"
#include "ui/Appearance.h"
#include "ui/PopupGeometry.h"
#include "ui/PopupView.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// A soft shadow a little below the card, as floating panels cast: its blur
// reaches into margins that leave room for the offset.
const QMargins shadowMargins(16, 12, 16, 20);
constexpr int shadowBlur = 14;
constexpr double shadowOffset = 4;

constexpr std::size_t rememberedSizes = 16;

// Assistive technologies announce the popup as a window with its title.
QAccessibleInterface *accessibleWindow(const QString &className, QObject *object)
{
    if (className == QLatin1String("TranslationPanel") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TranslationPanel::TranslationPanel(WindowSystem &windowSystem, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_windowSystem(windowSystem), m_translucent(windowSystem.isCompositing()),
      m_shadow(m_translucent ? shadowMargins : QMargins())
{
    static const bool announced = (QAccessible::installFactory(accessibleWindow), true);
    Q_UNUSED(announced);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Never active, so Qt would show its buttons' tooltips only when asked to.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Chosen once, before the native window exists: translucency needs a
    // visual with alpha, which only a compositing manager blends.
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setFocusPolicy(Qt::NoFocus);
    resize(PopupGeometry::initialSize.toSize().grownBy(m_shadow));
    // A fixed width tells tiling compositors that this window floats.
    setFixedWidth(PopupView::cardWidth + m_shadow.left() + m_shadow.right());
    setMinimumHeight(1 + m_shadow.top() + m_shadow.bottom());
}

void TranslationPanel::setCard(PopupView *card)
{
    m_card = card;
    card->setParent(this);
    card->setGeometry(cardRect());
}

void TranslationPanel::present()
{
    const bool wasHidden = !isVisible();
    if (wasHidden) {
        winId(); // the native window, so the window manager reads our wishes at mapping
        m_windowSystem.showOnAllWorkspaces(winId());
        passClicksOutsideTheCard();
        windowHandle()->installEventFilter(this);
    }
    show();
    raise();
    if (wasHidden)
        m_windowSystem.showOnAllWorkspaces(winId());
}

void TranslationPanel::setCardGeometry(QRect card)
{
    const QRect window = card.marginsAdded(m_shadow);
    if (m_askedSizes.empty() || m_askedSizes.back() != window.size()) {
        m_askedSizes.push_back(window.size());
        if (m_askedSizes.size() > rememberedSizes)
            m_askedSizes.pop_front();
    }
    setGeometry(window);
}

void TranslationPanel::keepTheLatestAskedSize()
{
    // The card's size is ours to choose, but a Wayland compositor may confirm
    // an earlier size after a later one was asked for (sway does when it
    // activates the window), and Qt then takes that; ask for the latest again.
    if (m_askedSizes.empty() || size() == m_askedSizes.back())
        return;
    if (std::find(m_askedSizes.begin(), m_askedSizes.end() - 1, size()) == m_askedSizes.end() - 1)
        return; // a size the window system chose itself
    QTimer::singleShot(0, this, [this] {
        if (!m_askedSizes.empty())
            resize(m_askedSizes.back());
    });
}

void TranslationPanel::resizeEvent(QResizeEvent *)
{
    keepTheLatestAskedSize();
    if (m_card)
        m_card->setGeometry(cardRect());
    if (!m_translucent)
        shapeToCard();
    else
        passClicksOutsideTheCard();
}

void TranslationPanel::passClicksOutsideTheCard()
{
    if (m_translucent && windowHandle() && testAttribute(Qt::WA_WState_Created))
        m_windowSystem.setInputRegion(*windowHandle(), cardRect());
}

bool TranslationPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Again once on screen: a window manager that frames the window copies
    // the region to its frame only when told of a change after it took the
    // window over.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        passClicksOutsideTheCard();
    return QWidget::eventFilter(watched, event);
}

void TranslationPanel::paintEvent(QPaintEvent *)
{
    if (!m_translucent)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    // Only around the card: its own background may be translucent too.
    QPainterPath around;
    around.addRect(QRectF(rect()));
    QPainterPath cardShape;
    cardShape.addRoundedRect(card, PopupView::cornerRadius, PopupView::cornerRadius);
    painter.setClipPath(around.subtracted(cardShape));
    painter.setPen(Qt::NoPen);
    const double strongest = Appearance::isDark(palette()) ? 0.45 : 0.16;
    // Rings from the outside in, each adding what makes the sum fade with
    // the square of the distance, as a blur of the card's shape would.
    const auto coverage = [&](int distance) {
        const double fraction = std::max(0.0, 1.0 - double(distance - 1) / shadowBlur);
        return strongest * fraction * fraction;
    };
    const QRectF cast = card.translated(0, shadowOffset);
    for (int distance = shadowBlur; distance >= 1; --distance) {
        const double outer = distance == shadowBlur ? 0.0 : coverage(distance + 1);
        const double alpha = 1.0 - (1.0 - coverage(distance)) / (1.0 - outer);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(alpha)));
        const double radius = PopupView::cornerRadius + distance;
        painter.drawRoundedRect(cast.adjusted(-distance, -distance, distance, distance), radius, radius);
    }
}

void TranslationPanel::shapeToCard()
{
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), PopupView::cornerRadius, PopupView::cornerRadius);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void TranslationPanel::mousePressEvent(QMouseEvent *event)
{
    // A press on the card's background, not on a control or a text, moves the window.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
}
