// Velmora on a Wayland desktop whose portal serves global shortcuts (KWin
// with KDE's portal back end): the chosen style's keys become the desktop's
// shortcuts for Velmora, and pressing one runs its workflow on the selection
// of a native Wayland window. The press comes through the desktop's shortcut
// daemon, which hands it to the portal as a key press would.
#include "platform/linux/wayland/WaylandPlatform.h"
#include "tests/app/VelmoraProgram.h"
#include "tools/test-desktop/ShortcutDaemon.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/WaitUntil.h"
#include "tools/test-desktop/WaitUntilFrontmost.h"

#include <gtest/gtest.h>

#include <QKeyCombination>

namespace {

class VelmoraPortal : public testing::Test, protected VelmoraProgram {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(installModelOnWayland());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(launch(environment()));
    }
};

TEST_F(VelmoraPortal, TheReadShortcutShowsTheTranslationOfTheSelection)
{
    const QString component = QStringLiteral("velmora_alt_t");
    ASSERT_TRUE(waitUntil([&] { return ShortcutDaemon::isActive(component); }, 60000))
        << "Velmora's shortcuts never reached the desktop";
    EXPECT_EQ(ShortcutDaemon::keys(component)[QStringLiteral("read")],
              QList<int>{QKeyCombination(Qt::AltModifier, Qt::Key_T).toCombined()});

    WaylandPlatform backEnd;
    TargetApplication target(TargetApplication::Toolkit::qt);
    target.show(QStringLiteral("entry"), QStringLiteral("Sounds good"), QStringLiteral("Sounds good"));
    ASSERT_TRUE(waitUntilFrontmost(backEnd.platform().workspace, target.processId()))
        << "the target never became the active window";

    ShortcutDaemon::press(component, QStringLiteral("read"));
    EXPECT_TRUE(popupShows(QStringLiteral("Звучит хорошо"))) << screen();
}

} // namespace
