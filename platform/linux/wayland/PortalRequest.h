#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// One call of a desktop portal method that answers later, through the
// Response signal of a Request object whose path the caller names with a
// handle token. Only the portal's own Response is taken.
class PortalRequest final : public QObject {
    Q_OBJECT

public:
    static const QString service;
    static const QString desktopPath;

    PortalRequest(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalRequest() override;

    // Calls `method` of `interface` on the portal's desktop object. The last
    // of `arguments` must be the options map; the handle token is added to
    // it. answered() follows once, also when the call itself fails.
    void start(const QString &interface, const QString &method, QVariantList arguments);

    // Response codes of the portal: 0 success, 1 cancelled by the user,
    // 2 ended otherwise.
    static constexpr uint failed = 2;

signals:
    void answered(uint response, const QVariantMap &results);

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    void stopListening();

    QDBusConnection m_bus;
    QString m_path;
};
