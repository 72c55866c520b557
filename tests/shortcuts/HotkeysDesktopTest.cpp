#include "shortcuts/Hotkeys.h"

#include "tests/QtPrinters.h"
#include "tests/desktop/DesktopTest.h"
#include "tools/test-desktop/OtherXClient.h"
#include "tools/test-desktop/TargetApplication.h"

#include <memory>
#include <vector>

namespace {

// Real grabs on the test desktop, pressed and contested by another X client.
class HotkeysDesktopTest : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        hotkeys = std::make_unique<Hotkeys>(platform().hotkeys);
        hotkeys->onCommand = [this](Command command) { pressed.push_back(triggerName(command)); };
    }

    // Whether another client could take the combination now.
    static bool isFree(const QString &combination) { return OtherXClient(combination).holdsGrab(); }

    bool pressAndWait(const QString &combination, const char *action)
    {
        pressed.clear();
        OtherXClient::type(combination);
        return waitUntil([&] { return !pressed.empty(); }, 5000) && pressed == std::vector<QString>{action};
    }

    std::unique_ptr<Hotkeys> hotkeys;
    std::vector<QString> pressed;
};

TEST_F(HotkeysDesktopTest, EachStyleDispatchesItsThreeCombinations)
{
    struct Case {
        ShortcutStyle style;
        const char *prefix;
        const char *otherPrefix;
    };
    for (const Case &c : {Case{ShortcutStyle::option, "alt+", "ctrl+alt+"},
                          Case{ShortcutStyle::controlOption, "ctrl+alt+", "alt+"}}) {
        const QString prefix = c.prefix;
        SCOPED_TRACE(c.prefix);
        ASSERT_TRUE(hotkeys->registerStyle(c.style));
        EXPECT_TRUE(hotkeys->proofreadingAvailable());
        EXPECT_EQ(hotkeys->references(), (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(pressAndWait(prefix + "t", "read"));
        EXPECT_TRUE(pressAndWait(prefix + "shift+t", "replace"));
        EXPECT_TRUE(pressAndWait(prefix + "p", "proofread"));
        // Whatever lock keys are on.
        EXPECT_TRUE(pressAndWait("caps+" + prefix + "t", "read"));
        EXPECT_TRUE(pressAndWait("num+" + prefix + "t", "read"));
        EXPECT_TRUE(pressAndWait("caps+num+" + prefix + "shift+t", "replace"));
        // The other style's combinations are free for other applications.
        EXPECT_TRUE(isFree(QString(c.otherPrefix) + "t"));
        EXPECT_FALSE(isFree(prefix + "t"));
    }
    hotkeys->shutdown();
    EXPECT_TRUE(isFree("ctrl+alt+t"));
    EXPECT_TRUE(isFree("ctrl+alt+p"));
}

TEST_F(HotkeysDesktopTest, AHeldCombinationRunsOnceAndAgainOnlyAfterItsRelease)
{
    // The application in front gets the keys the hot keys leave to it.
    TargetApplication target(TargetApplication::Toolkit::gtk);
    target.show(QStringLiteral("entry"), QStringLiteral("Sounds good"), QStringLiteral("Sounds good"));
    for (const auto &[style, prefix] : {std::pair{ShortcutStyle::option, "alt+"},
                                        std::pair{ShortcutStyle::controlOption, "ctrl+alt+"}}) {
        SCOPED_TRACE(prefix);
        ASSERT_TRUE(hotkeys->registerStyle(style));
        pressed.clear();
        target.receivedKeys();
        // Held well past the server's repeat delay (660 ms on the test
        // desktop), so X repeats the key some twenty times.
        OtherXClient::hold(QString(prefix) + "t", 1500);
        settle();
        EXPECT_EQ(pressed, std::vector<QString>{"read"});
        // One Control tap for the press (see X11HotkeyService), none per
        // repeat: a stream of them kept the copy that follows from working.
        if (style == ShortcutStyle::option) {
            EXPECT_EQ(target.receivedKeys().count(QStringLiteral("Control_L")), 1);
        }
        EXPECT_TRUE(pressAndWait(QString(prefix) + "t", "read")) << "a new press after the release";
    }
}

TEST_F(HotkeysDesktopTest, ATakenTranslationShortcutLeavesNothingRegistered)
{
    for (const char *taken : {"alt+t", "alt+shift+t"}) {
        SCOPED_TRACE(taken);
        OtherXClient owner{QString(taken)};
        ASSERT_TRUE(owner.holdsGrab());
        EXPECT_FALSE(hotkeys->registerStyle(ShortcutStyle::option));
        EXPECT_TRUE(hotkeys->references().empty());
        EXPECT_FALSE(hotkeys->proofreadingAvailable());
        for (const char *combination : {"alt+t", "alt+shift+t", "alt+p"}) {
            if (QString(combination) != taken) {
                EXPECT_TRUE(isFree(combination)) << combination;
            }
        }
    }
    EXPECT_TRUE(hotkeys->registerStyle(ShortcutStyle::option));
}

TEST_F(HotkeysDesktopTest, ATakenProofreadingShortcutKeepsTranslation)
{
    OtherXClient owner{QStringLiteral("alt+p")};
    ASSERT_TRUE(owner.holdsGrab());
    EXPECT_TRUE(hotkeys->registerStyle(ShortcutStyle::option));
    EXPECT_FALSE(hotkeys->proofreadingAvailable());
    EXPECT_EQ(hotkeys->references(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(pressAndWait("alt+t", "read"));
}

} // namespace
