/*
 * Owns a tray icon and its context menu. The icon only points at the menu, which the unique_ptr
 * here keeps alive, and setMenu rebuilds the menu's actions in place.
 */
#include "TrayIcon.h"

#include "app/MenuActions.h"
#include "ui/Branding.h"

#include <QApplication>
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
    m_icon->setIcon(Branding::menuIcon());
    m_icon->show();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setMenu(const std::vector<MenuRow> &rows, const std::function<void(Command)> &run)
{
    m_menu->clear();
    MenuActions::fill(*m_menu, rows, run);
}

// True only when the icon was shown and a tray host exists at this moment, because a shown icon
// stays unseen without one.
bool TrayIcon::isVisible() const { return m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

