#pragma once

#include "platform/HotkeyService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>

// Hot keys through the desktop portal's global shortcuts, where a Wayland
// desktop offers them: each combination goes to the desktop as the preferred
// trigger of a named shortcut, and the desktop binds it and lets the user
// change it in its own keyboard settings. The portal says nothing about
// combinations other applications hold, so no registration is refused.
class PortalHotkeyService final : public QObject, public HotkeyService {
    Q_OBJECT

public:
    // The service when the session's portal offers global shortcuts and
    // opens a session for Velmora; none otherwise. Waits up to `timeoutMs`
    // for the portal, which the bus may have to start first.
    static std::unique_ptr<PortalHotkeyService> open(QDBusConnection bus, int timeoutMs);
    ~PortalHotkeyService() override;

    bool isAvailable() const override { return true; }
    bool registerHotkey(int id, const HotkeyPurpose &purpose, QChar key, Qt::KeyboardModifiers modifiers) override;
    void unregisterHotkey(int id) override;
    void setPressHandler(std::function<void(int id)> handler) override;

    // A combination in the portal's trigger form, such as "CTRL+ALT+t"; empty
    // for a key that has no key symbol.
    static QString trigger(QChar key, Qt::KeyboardModifiers modifiers);

private slots:
    void onActivated(const QDBusMessage &message);

private:
    struct Shortcut {
        HotkeyPurpose purpose;
        QString trigger;
        friend bool operator==(const Shortcut &, const Shortcut &) = default;
    };
    using Shortcuts = std::map<int, Shortcut>;

    explicit PortalHotkeyService(QDBusConnection bus);
    bool openProbeSession(int timeoutMs);
    void scheduleBinding();
    void bindWanted();
    void bindShortcuts();
    void closeSession();
    QVariant portalShortcuts(const Shortcuts &shortcuts) const;

    QDBusConnection m_bus;
    Shortcuts m_wanted;
    // What the session was created with; kept while a binding is under way.
    Shortcuts m_bound;
    QString m_session;
    bool m_bindingScheduled = false;
    bool m_binding = false;
    std::function<void(int id)> m_handler;
};
