#pragma once

#include <QObject>
#include <QString>

#include "state/ShortcutStyle.h"

#include <functional>
#include <optional>

// On a desktop without a tray Velmora has no icon to show that it runs: at
// launch it says so in a desktop notification (org.freedesktop.Notifications),
// with its shortcuts and where its home window is; a click on the
// notification opens that window.
class StartNotification : public QObject {
    Q_OBJECT

public:
    explicit StartNotification(std::function<void()> onOpen, QObject *parent = nullptr);

    // Sends the notification, naming the shortcuts of `style`, or none
    // where the session has no shortcuts.
    void send(std::optional<ShortcutStyle> style);

    // The notification's texts.
    static QString summary();
    static QString body(std::optional<ShortcutStyle> style);

private slots:
    void actionInvoked(uint id, const QString &action);

private:
    std::function<void()> m_onOpen;
    uint m_id = 0;
};
