#pragma once

#include "app/MenuLayout.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;

// Velmora's icon in the panel's notification area with its menu. On a
// desktop without a tray host it stays invisible and nothing else changes.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    TrayIcon();
    ~TrayIcon() override;

    // Replaces the menu by these rows.
    void setMenu(const std::vector<MenuRow> &rows, const std::function<void(Command)> &run);
    bool isVisible() const;
    QMenu *menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
