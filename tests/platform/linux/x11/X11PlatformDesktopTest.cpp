/*
 * Drives the platform layer on X11 against a target application of each toolkit, GTK and Qt. It
 * checks the focused field's value, selection and bounds in UTF-16, how password and read-only
 * fields are told apart, and copying through the Edit menu and through synthetic keys. It also
 * checks clipboard exchange in both directions byte for byte, workspace activation, and that trust
 * follows the desktop's accessibility switch. SetUp starts a fresh target and waits until it is
 * frontmost, so every case can assume the target's window has the focus. Focus, clipboard and
 * activation change asynchronously, so each check polls with waitUntil.
 */
#include "tests/desktop/DesktopTest.h"
#include "tools/test-desktop/TargetApplication.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <memory>

namespace {

using Toolkit = TargetApplication::Toolkit;

// Mixes ASCII, Cyrillic and an astral emoji, so UTF-8, code-point and UTF-16 offsets all differ.
const QString mixedText = QStringLiteral("Hello мир \U0001F600 end");
const QString mixedSelection = QStringLiteral("мир \U0001F600");
// "Hello " and "мир 😀" in UTF-16 units.
const TextRange mixedRange{6, 6};

// platform() comes from DesktopTest; the toolkit parameter chooses which target application
// starts.
class X11PlatformDesktopTest : public DesktopTest, public testing::WithParamInterface<Toolkit> {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // A skip inside the base SetUp returns only from that call, so this override must return
        // itself before it starts a target.
        if (IsSkipped())
            return;
        m_target = std::make_unique<TargetApplication>(GetParam());
        // Later steps read the desktop-wide focused element, which belongs to the target only once
        // its window is active.
        ASSERT_TRUE(waitUntilFrontmost(m_target->processId())) << "the target never became the active window";
    }

    TargetApplication &target() { return *m_target; }

    // The focused element once it is the target's.
    AccessibilityElementPtr focusedIn(const QString &widget)
    {
        AccessibilityElementPtr found;
        // Polls until the focused element belongs to the target and has a value. The value must be
        // non-empty for every field except the password field, whose value may read back empty.
        waitUntil([&] {
            found = platform().accessibility.focusedElement();
            return found && found->processId() == target().processId() && found->value().has_value() &&
                   (widget == "password" || !found->value()->isEmpty());
        });
        return found;
    }

    // Waits for the clipboard to change after `count`.
    bool clipboardChangedSince(quint64 count)
    {
        // Any difference from the count taken before the action counts as a change; the wait gives
        // up after 5000 ms.
        return waitUntil([&] { return platform().clipboard.changeCount() != count; }, 5000);
    }

private:
    std::unique_ptr<TargetApplication> m_target;
};

TEST_P(X11PlatformDesktopTest, FocusedFieldGivesValueRangeAndBoundsInUtf16)
{
    struct Case {
        const char *widget;
        AccessibilityRole role;
    };
    // The single-line entry must report the text-field role and the multi-line text view the
    // text-area role.
    for (const Case &c : {Case{"entry", AccessibilityRole::textField}, Case{"text", AccessibilityRole::textArea}}) {
        SCOPED_TRACE(c.widget);
        target().show(c.widget, mixedText, mixedSelection);
        AccessibilityElementPtr field = focusedIn(c.widget);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->role(), c.role);
        EXPECT_FALSE(field->isSecureTextField());
        EXPECT_TRUE(field->isValueSettable());
        EXPECT_EQ(field->value(), mixedText);
        EXPECT_EQ(field->selectedRange(), mixedRange);
        EXPECT_EQ(field->selectedText(), mixedSelection);
        const std::optional<QRectF> bounds = field->boundsForRange(mixedRange);
        ASSERT_TRUE(bounds);
        EXPECT_GT(bounds->width(), 0);
        // The bounds must lie inside a 1280 by 1024 area starting at the origin, not merely be
        // non-empty.
        EXPECT_TRUE(QRectF(0, 0, 1280, 1024).contains(*bounds));
        // The target's own application object must give the same element as the desktop-wide
        // focus, and it must also have a focused window.
        AccessibilityApplicationPtr application = platform().accessibility.application(target().processId());
        ASSERT_TRUE(application);
        AccessibilityElementPtr own = application->focusedElement();
        ASSERT_TRUE(own);
        EXPECT_TRUE(own->isSameElement(*field));
        EXPECT_TRUE(application->focusedWindow());
    }
}

TEST_P(X11PlatformDesktopTest, PasswordAndReadOnlyFieldsAreRecognised)
{
    target().show("password", "secret words", "secret");
    AccessibilityElementPtr password = focusedIn("password");
    ASSERT_TRUE(password);
    EXPECT_TRUE(password->isSecureTextField());

    target().show("readonly", "Fixed text here", "text");
    AccessibilityElementPtr readOnly = focusedIn("readonly");
    ASSERT_TRUE(readOnly);
    EXPECT_FALSE(readOnly->isSecureTextField());
    EXPECT_FALSE(readOnly->isValueSettable());
    // A read-only view reports the role other, not text field or text area, even though its
    // selection can still be read.
    EXPECT_EQ(readOnly->role(), AccessibilityRole::other);
    EXPECT_EQ(readOnly->selectedText(), "text");
}

TEST_P(X11PlatformDesktopTest, EditMenuItemCopiesTheSelection)
{
    target().show("entry", mixedText, mixedSelection);
    const AccessibilityElementPtr field = focusedIn("entry");
    ASSERT_TRUE(field);
    AccessibilityApplicationPtr application = platform().accessibility.application(target().processId());
    ASSERT_TRUE(application);
    AccessibilityElementPtr copy;
    // Looks for a Copy item by its key binding: GTK reports an accelerator ending in <Primary>c,
    // Qt reports Ctrl+C. The callback returns false once such an item is found.
    application->forEachMenuItem([&](const AccessibilityElementPtr &item) {
        const QString binding = item->keyBinding().value_or(QString());
        if (binding.endsWith("<Primary>c") || binding == "Ctrl+C")
            copy = item;
        return !copy;
    });
    ASSERT_TRUE(copy) << "no Copy item in the Edit menu";
    EXPECT_EQ(copy->isEnabled(), true);
    // The count is taken before the press so that the wait can detect the copy.
    const quint64 before = platform().clipboard.changeCount();
    ASSERT_TRUE(copy->press());
    ASSERT_TRUE(clipboardChangedSince(before));
    EXPECT_EQ(platform().clipboard.plainText(), mixedSelection);
    // The field keeps the focus, as far as the desktop can tell, after its
    // application's menu was used.
    const AccessibilityElementPtr after = platform().accessibility.focusedElement();
    ASSERT_TRUE(after);
    // The desktop's focus after the menu press must still be the same field, with the same
    // selection.
    EXPECT_TRUE(after->isSameElement(*field));
    EXPECT_EQ(after->selectedText(), mixedSelection);
}

TEST_P(X11PlatformDesktopTest, SyntheticKeysCopyAndPaste)
{
    target().show("text", mixedText, mixedSelection);
    ASSERT_TRUE(focusedIn("text"));
    // deliveries counts how often other clients took what this process owns on the clipboard; the
    // paste check below depends on it.
    const std::optional<quint64> deliveredBefore = platform().clipboard.deliveries();
    ASSERT_TRUE(deliveredBefore) << "the X server tells when other clients take what we own";
    const quint64 before = platform().clipboard.changeCount();
    platform().keyboard.postCommand(CommandKey::copy);
    ASSERT_TRUE(clipboardChangedSince(before));
    EXPECT_EQ(platform().clipboard.plainText(), mixedSelection);
    // No modifier may stay held after the synthetic shortcut, or later keys reaching the target
    // would be modified.
    EXPECT_EQ(platform().keyboard.heldModifiers(), Qt::NoModifier);
    // The target's copy makes it the clipboard's owner, so reading that copy delivers nothing from
    // this process.
    EXPECT_EQ(platform().clipboard.deliveries(), deliveredBefore) << "reading another's copy delivers nothing";

    // This process now owns plain text, and the paste replaces the selected "мир 😀", leaving
    // "Hello Привет end".
    platform().clipboard.write({{{ClipboardFormat::plainText, QStringLiteral("Привет").toUtf8()}}});
    platform().keyboard.postCommand(CommandKey::paste);
    EXPECT_TRUE(waitUntil([&] { return target().value("text") == "Hello Привет end"; }))
        << target().value("text").toStdString();
    // The paste must have taken the text from this process.
    EXPECT_GT(platform().clipboard.deliveries(), deliveredBefore) << "the paste took the text";
}

TEST_P(X11PlatformDesktopTest, ClipboardRoundTripsEveryFormatByteForByte)
{
    // Covers HTML with UTF-8, an opaque type holding a NUL and a 0xFF byte, and UTF-8 plain text,
    // so any re-encoding or cut at a NUL shows up.
    const ClipboardItem rich{
        {"text/html", QByteArray("<b>Grüße</b> \xF0\x9F\x98\x80")},
        {"application/x-velmora-test", QByteArray("\x00\x01\xFFraw", 6)},
        {"text/plain;charset=utf-8", QStringLiteral("Grüße \U0001F600").toUtf8()},
    };
    // Written by another application, read here.
    const quint64 before = platform().clipboard.changeCount();
    // A second, Qt target owns the clipboard, so the read goes through another process.
    TargetApplication owner(Toolkit::qt);
    owner.setClipboard(rich);
    ASSERT_TRUE(clipboardChangedSince(before));
    // Three formats written by one owner must come back as a single item.
    const std::vector<ClipboardItem> items = platform().clipboard.items();
    ASSERT_EQ(items.size(), 1u);
    for (const auto &[format, bytes] : rich)
        EXPECT_EQ(items[0].at(format), bytes) << format.toStdString();
    EXPECT_EQ(platform().clipboard.plainText(), QStringLiteral("Grüße \U0001F600"));

    // Written here, read by the target.
    const quint64 beforeWrite = platform().clipboard.changeCount();
    // Writing the items back makes this process the owner, and the main target must then read
    // every format unchanged.
    platform().clipboard.write(items);
    // The change count moves as soon as the write returns, without any wait.
    EXPECT_NE(platform().clipboard.changeCount(), beforeWrite);
    const ClipboardItem seen = target().clipboard();
    for (const auto &[format, bytes] : rich) {
        ASSERT_TRUE(seen.count(format)) << format.toStdString();
        EXPECT_EQ(seen.at(format), bytes) << format.toStdString();
    }

    const quint64 beforeClear = platform().clipboard.changeCount();
    // An empty write clears the clipboard and still counts as a change.
    platform().clipboard.write({});
    EXPECT_NE(platform().clipboard.changeCount(), beforeClear);
    EXPECT_TRUE(platform().clipboard.items().empty());
}

TEST_P(X11PlatformDesktopTest, WorkspaceKnowsTheTargetAndActivatesIt)
{
    // The frontmost application is the target started in SetUp, whose parent is this test process.
    const std::optional<RunningApplication> front = platform().workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_FALSE(front->executablePath.isEmpty());
    EXPECT_EQ(platform().workspace.parentProcessId(front->processId), platform().workspace.ownProcessId());
    EXPECT_TRUE(platform().trust.isTrusted());

    std::optional<RunningApplication> activated;
    // Records the latest activation, so the waits below see the other application come up and then
    // the switch back.
    QObject::connect(&platform().workspace, &Workspace::applicationActivated,
                     [&](const RunningApplication &application) { activated = application; });
    // Uses the other toolkit from the target's, so that a distinct application comes to the front.
    TargetApplication other(GetParam() == Toolkit::gtk ? Toolkit::qt : Toolkit::gtk);
    ASSERT_TRUE(waitUntil([&] { return activated && activated->processId == other.processId(); }));
    // activate must bring the original target back, seen both through the signal and through
    // frontmostApplication.
    ASSERT_TRUE(platform().workspace.activate(*front));
    EXPECT_TRUE(waitUntil([&] { return activated && activated->processId == front->processId; }));
    EXPECT_EQ(platform().workspace.frontmostApplication()->processId, front->processId);
}

INSTANTIATE_TEST_SUITE_P(Toolkits, X11PlatformDesktopTest, testing::Values(Toolkit::gtk, Toolkit::qt),
                         [](const testing::TestParamInfo<Toolkit> &info) {
                             return std::string(TargetApplication::name(info.param));
                         });

} // namespace

namespace {

// Sets IsEnabled of org.a11y.Status on the accessibility bus through the session bus; the reply is
// not checked.
void setAccessibilityEnabled(bool enabled)
{
    QDBusMessage set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                      "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(enabled));
    QDBusConnection::sessionBus().call(set);
}

using TrustDesktopTest = DesktopTest;

TEST_F(TrustDesktopTest, TrustFollowsTheDesktopsAccessibilitySwitch)
{
    // The answer follows in the background, one question later.
    setAccessibilityEnabled(false);
    EXPECT_TRUE(waitUntil([&] { return !platform().trust.isTrusted(); }));
    // With the switch left off, trust can come back only through requestTrust.
    platform().trust.requestTrust();
    EXPECT_TRUE(waitUntil([&] { return platform().trust.isTrusted(); }));
}

} // namespace
