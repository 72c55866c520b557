#include "ui/TranslationPanel.h"

#include "platform/WindowSystem.h"
#include "ui/PopupGeometry.h"
#include "ui/PopupView.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainterPath>
#include <QWindow>

namespace {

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
      m_windowSystem(windowSystem), m_translucent(windowSystem.isCompositing())
{
    static const bool announced = (QAccessible::installFactory(accessibleWindow), true);
    Q_UNUSED(announced);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Chosen once, before the native window exists: translucency needs a
    // visual with alpha, which only a compositing manager blends.
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setFocusPolicy(Qt::NoFocus);
    resize(PopupGeometry::initialSize.toSize());
}

void TranslationPanel::setCard(PopupView *card)
{
    m_card = card;
    card->setParent(this);
    card->setGeometry(rect());
}

void TranslationPanel::present()
{
    const bool wasHidden = !isVisible();
    if (wasHidden) {
        winId(); // the native window, so the window manager reads our wishes at mapping
        m_windowSystem.showOnAllWorkspaces(winId());
    }
    show();
    raise();
    if (wasHidden)
        m_windowSystem.showOnAllWorkspaces(winId());
}

void TranslationPanel::resizeEvent(QResizeEvent *)
{
    if (m_card)
        m_card->setGeometry(rect());
    if (!m_translucent)
        shapeToCard();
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
