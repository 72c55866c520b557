#include "TrayIcon.h"

#include "app/MenuActions.h"
#include "ui/Appearance.h"
#include "ui/Branding.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon() : m_menu(std::make_unique<QMenu>()), m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_icon->setToolTip(QStringLiteral("Velmora — переводчик"));
    m_icon->setContextMenu(m_menu.get());
    // A left click opens the menu too, as on panels that only know that.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    paint();
    qApp->installEventFilter(this);
    m_icon->show();
}

TrayIcon::~TrayIcon() { qApp->removeEventFilter(this); }

void TrayIcon::setMenu(const std::vector<MenuRow> &rows, const std::function<void(Command)> &run)
{
    m_menu->clear();
    MenuActions::fill(*m_menu, rows, run);
}

bool TrayIcon::isVisible() const { return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

bool TrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        paint();
    return QObject::eventFilter(watched, event);
}

void TrayIcon::paint()
{
    // Panels follow the desktop's theme: a dark theme has a dark panel.
    const bool dark = Appearance::isDark(QApplication::palette());
    m_icon->setIcon(Branding::menuIcon(dark ? Branding::Panel::dark : Branding::Panel::light));
}
