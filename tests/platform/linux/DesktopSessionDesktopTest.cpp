/*
 * Checks detectDesktopSession inside real test sessions started outside the process. Each case
 * names the session it belongs to, may alter the environment using a scratch folder, and compares
 * the detected session with the expected one. The test first works out the running session from
 * DISPLAY and WAYLAND_DISPLAY and skips cases meant for another session. EnvironmentChange puts
 * back every variable a case touched. A final test checks that the Linux back end can post key
 * commands only in a plain X11 session.
 */
#include "platform/linux/DesktopSession.h"

#include "platform/linux/LinuxPlatform.h"
#include "tests/CaseName.h"
#include "tools/test-desktop/TestDesktop.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <map>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Sets environment variables for one case and puts the old values back.
class EnvironmentChange {
public:
    // Restores each saved variable, unsetting those that were absent, so a case's changes end with
    // its scope even when an expectation fails.
    ~EnvironmentChange()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    void set(const QByteArray &name, const QByteArray &value)
    {
        save(name);
        qputenv(name.constData(), value);
    }
    void unset(const QByteArray &name)
    {
        save(name);
        qunsetenv(name.constData());
    }

private:
    void save(const QByteArray &name)
    {
        // Only the first save of a name is kept, so a variable changed twice by one case returns
        // to its value from before the case. The optional tells an unset variable apart from one
        // set to empty.
        if (!m_saved.contains(name))
            m_saved[name] = qEnvironmentVariableIsSet(name.constData())
                                ? std::optional<QByteArray>(qgetenv(name.constData()))
                                : std::nullopt;
    }
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// A socket file nobody listens on, as a compositor that crashed leaves behind.
QByteArray staleSocket(const QTemporaryDir &directory)
{
    // The zero-filled address leaves the copied path terminated. Binding creates the socket file,
    // and closing without listening leaves it in place with nothing behind it.
    const QByteArray path = QFile::encodeName(directory.filePath(QStringLiteral("wayland-0")));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    ::close(socket);
    return path;
}

struct SessionCase {
    const char *description;
    // The session the case runs in: with-test-wayland starts sway, with
    // --xwayland also XWayland; with-test-desktop starts Xvfb.
    DesktopSession startedIn;
    // Runs after the session check, with a scratch folder that lasts until the case ends.
    std::function<void(EnvironmentChange &, const QTemporaryDir &)> change;
    // What detectDesktopSession must return once the change is made.
    DesktopSession expected;
};

void PrintTo(const SessionCase &session, std::ostream *out) { *out << session.description; }

std::string nameOf(const testing::TestParamInfo<SessionCase> &info) { return caseName(info.param.description); }

// The same binary runs in both sessions; the cases of the other one skip.
class SessionDetection : public testing::TestWithParam<SessionCase> {};

TEST_P(SessionDetection, FindsTheSessionItRunsIn)
{
    if (const auto reason = missingTestDesktop())
        GTEST_SKIP() << reason->toStdString();
    // No WAYLAND_DISPLAY means X11. With it set, a non-empty DISPLAY means XWayland runs as well.
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const auto startedIn = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                               ? DesktopSession::x11
                               : (x11 ? DesktopSession::waylandWithXWayland : DesktopSession::wayland);
    if (GetParam().startedIn != startedIn)
        GTEST_SKIP() << "a case of the other session";
    // Declared before the change, so its destructor restores the variables after the detection
    // below.
    EnvironmentChange environment;
    QTemporaryDir scratch;
    GetParam().change(environment, scratch);
    EXPECT_EQ(detectDesktopSession(), GetParam().expected);
}

// Environment changes that several cases make.
const auto asStarted = [](EnvironmentChange &, const QTemporaryDir &) {};
const auto staleWaylandSocket = [](EnvironmentChange &environment, const QTemporaryDir &scratch) {
    // Replaces the session's display name with the full path of a socket that has no listener.
    environment.set("WAYLAND_DISPLAY", staleSocket(scratch));
};
const auto noXServer = [](EnvironmentChange &environment, const QTemporaryDir &) {
    // Names a display on which no X server runs in these sessions.
    environment.set("DISPLAY", ":4095");
};

INSTANTIATE_TEST_SUITE_P(
    InWayland, SessionDetection,
    testing::Values(
        SessionCase{"as started", DesktopSession::wayland, asStarted, DesktopSession::wayland},
        SessionCase{"socket named inside the runtime directory", DesktopSession::wayland,
                    [](EnvironmentChange &environment, const QTemporaryDir &) {
                        // Reads the session's WAYLAND_DISPLAY as a path and splits it into folder
                        // and file name. Detection must then join XDG_RUNTIME_DIR with the bare
                        // name.
                        const QFileInfo socket(qEnvironmentVariable("WAYLAND_DISPLAY"));
                        environment.set("XDG_RUNTIME_DIR", QFile::encodeName(socket.path()));
                        environment.set("WAYLAND_DISPLAY", QFile::encodeName(socket.fileName()));
                    },
                    DesktopSession::wayland},
        SessionCase{"no socket where the name points", DesktopSession::wayland,
                    [](EnvironmentChange &environment, const QTemporaryDir &scratch) {
                        // A name in the scratch folder where no socket exists.
                        environment.set("WAYLAND_DISPLAY", QFile::encodeName(scratch.filePath("wayland-9")));
                    },
                    DesktopSession::none},
        SessionCase{"socket left behind by a compositor that ended", DesktopSession::wayland,
                    staleWaylandSocket, DesktopSession::none},
        SessionCase{"no display named", DesktopSession::wayland,
                    [](EnvironmentChange &environment, const QTemporaryDir &) {
                        // Without a Wayland name and with DISPLAY empty in this session, nothing
                        // is left to detect.
                        environment.unset("WAYLAND_DISPLAY");
                    },
                    DesktopSession::none}),
    nameOf);

// In X11, a stale Wayland socket does not change the answer, while a display without a server
// gives none.
INSTANTIATE_TEST_SUITE_P(
    InX11, SessionDetection,
    testing::Values(
        SessionCase{"as started", DesktopSession::x11, asStarted, DesktopSession::x11},
        SessionCase{"stale Wayland socket named", DesktopSession::x11, staleWaylandSocket, DesktopSession::x11},
        SessionCase{"no X server on the display named", DesktopSession::x11, noXServer, DesktopSession::none}),
    nameOf);

// In XWayland, each half can fail alone: losing the X server leaves plain wayland, and losing the
// compositor leaves x11.
INSTANTIATE_TEST_SUITE_P(
    InXWayland, SessionDetection,
    testing::Values(
        SessionCase{"as started", DesktopSession::waylandWithXWayland, asStarted, DesktopSession::waylandWithXWayland},
        SessionCase{"no X server on the display named", DesktopSession::waylandWithXWayland,
                    noXServer, DesktopSession::wayland},
        SessionCase{"compositor gone, its X server still named", DesktopSession::waylandWithXWayland,
                    staleWaylandSocket, DesktopSession::x11}),
    nameOf);

// The back end chosen for the session reaches other applications the way
// the session allows: synthetic keys on X11, accessibility alone on Wayland.
TEST(LinuxPlatformChoice, PostsKeysOnlyWhereTheSessionLetsIt)
{
    if (const auto reason = missingTestDesktop())
        GTEST_SKIP() << reason->toStdString();
    const DesktopSession session = detectDesktopSession();
    // Needs a real session, since LinuxPlatform is built for the detected one.
    ASSERT_NE(session, DesktopSession::none);
    LinuxPlatform backEnd(session);
    // Must be true for x11 and false for both Wayland kinds.
    EXPECT_EQ(backEnd.platform().keyboard.canPostCommands(), session == DesktopSession::x11);
}

} // namespace
