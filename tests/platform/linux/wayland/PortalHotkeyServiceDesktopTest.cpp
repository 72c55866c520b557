#include "platform/linux/wayland/PortalHotkeyService.h"

#include "shortcuts/Hotkeys.h"
#include "tools/test-desktop/ShortcutDaemon.h"
#include "tools/test-desktop/TestDesktop.h"
#include "tools/test-desktop/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QKeyCombination>

#include <map>

// Run inside with-test-kwin and with-desktop-portal: the real portal, KDE's
// back end of it and the shortcut daemon inside KWin. A press is provoked
// through the daemon's own invocation of a shortcut, which goes the same
// way to the portal as a key press.
namespace {

constexpr int portalTimeoutMs = 20000;

// Whether the portal holds a session of this process under `token`; the
// desktop binds a session's shortcuts before the portal announces it.
bool sessionOpen(const QString &token)
{
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/session/") +
                         QDBusConnection::sessionBus().baseService().mid(1).replace('.', '_') + '/' + token;
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.portal.Session") << QStringLiteral("version");
    return QDBusConnection::sessionBus().call(get).type() == QDBusMessage::ReplyMessage;
}

int combined(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeyCombination(modifiers, key).toCombined();
}

class PortalHotkeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto missing = missingWaylandTestDesktop())
            GTEST_SKIP() << missing->toStdString();
        service = PortalHotkeyService::open(QDBusConnection::sessionBus(), portalTimeoutMs);
        ASSERT_NE(service, nullptr);
        hotkeys = std::make_unique<Hotkeys>(*service);
        hotkeys->onCommand = [this](Command command) { ++presses[triggerName(command).toStdString()]; };
    }

    void TearDown() override
    {
        hotkeys.reset();
        service.reset();
        // The next case starts from no session at all.
        EXPECT_TRUE(waitUntil([] { return !sessionOpen("velmora_alt_t") && !sessionOpen("velmora_ctrl_alt_t"); },
                              portalTimeoutMs));
    }

    std::unique_ptr<PortalHotkeyService> service;
    std::unique_ptr<Hotkeys> hotkeys;
    std::map<std::string, int> presses;
};

TEST_F(PortalHotkeys, TheStyleBecomesTheDesktopsShortcutsAndTheirPressesRunTheWorkflows)
{
    ASSERT_TRUE(hotkeys->sessionOffersShortcuts());
    ASSERT_TRUE(hotkeys->registerStyle(ShortcutStyle::option));
    EXPECT_TRUE(hotkeys->proofreadingAvailable());

    const std::map<QString, QList<int>> expected{
        {"read", {combined(Qt::AltModifier, Qt::Key_T)}},
        {"replace", {combined(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_T)}},
        {"proofread", {combined(Qt::AltModifier, Qt::Key_P)}},
    };
    ASSERT_TRUE(waitUntil([] { return sessionOpen("velmora_alt_t"); }, portalTimeoutMs));
    EXPECT_EQ(ShortcutDaemon::keys("velmora_alt_t"), expected);

    for (const char *shortcut : {"read", "replace", "proofread"}) {
        SCOPED_TRACE(shortcut);
        ShortcutDaemon::press("velmora_alt_t", shortcut);
        EXPECT_TRUE(waitUntil([&] { return presses[shortcut] == 1; }, portalTimeoutMs));
    }
    EXPECT_EQ(presses.size(), 3u);
}

TEST_F(PortalHotkeys, AnotherStyleGetsItsOwnShortcutsAndTheFormerOnesNoLongerRunAnything)
{
    ASSERT_TRUE(hotkeys->registerStyle(ShortcutStyle::option));
    ASSERT_TRUE(waitUntil([] { return sessionOpen("velmora_alt_t"); }, portalTimeoutMs));
    ASSERT_TRUE(hotkeys->registerStyle(ShortcutStyle::controlOption));
    ASSERT_TRUE(waitUntil([] { return sessionOpen("velmora_ctrl_alt_t"); }, portalTimeoutMs));
    EXPECT_EQ(ShortcutDaemon::keys("velmora_ctrl_alt_t")["read"],
              QList<int>{combined(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T)});
    EXPECT_FALSE(sessionOpen("velmora_alt_t"));

    // The portal delivers in order: once the second press arrived, the first had its chance.
    ShortcutDaemon::press("velmora_alt_t", "read");
    ShortcutDaemon::press("velmora_ctrl_alt_t", "replace");
    EXPECT_TRUE(waitUntil([&] { return presses["replace"] == 1; }, portalTimeoutMs));
    EXPECT_EQ(presses["read"], 0);
}

TEST_F(PortalHotkeys, OnlyThePortalCanPressThem)
{
    ASSERT_TRUE(hotkeys->registerStyle(ShortcutStyle::option));
    ASSERT_TRUE(waitUntil([] { return sessionOpen("velmora_alt_t"); }, portalTimeoutMs));

    // Another client sends the portal's signal for Velmora's session.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/") +
                            QDBusConnection::sessionBus().baseService().mid(1).replace('.', '_') +
                            QStringLiteral("/velmora_alt_t");
    QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                     QStringLiteral("Activated"));
    forged << QVariant::fromValue(QDBusObjectPath(session)) << QStringLiteral("read") << qulonglong(0)
           << QVariantMap{};
    ASSERT_TRUE(other.send(forged));
    other.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                              QStringLiteral("/org/freedesktop/DBus"),
                                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));

    ShortcutDaemon::press("velmora_alt_t", "proofread");
    EXPECT_TRUE(waitUntil([&] { return presses["proofread"] == 1; }, portalTimeoutMs));
    EXPECT_EQ(presses["read"], 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

// Where the portal lists global shortcuts but its back end cannot serve them
// (KDE's back end outside Plasma, here beside sway), Velmora does not take
// the portal for a hot key service.
TEST(PortalUnoffered, APortalWhoseBackEndCannotOpenASessionIsNotUsed)
{
    if (const auto missing = missingWaylandTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    EXPECT_EQ(PortalHotkeyService::open(QDBusConnection::sessionBus(), portalTimeoutMs), nullptr);
}

} // namespace
