#include "tests/QtPrinters.h"
#include "platform/linux/atspi/AtspiTree.h"

#include "platform/linux/atspi/AtspiElement.h"
#include "tools/test-desktop/TargetApplication.h"
#include "tools/test-desktop/TestDesktop.h"
#include "tools/test-desktop/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <memory>

namespace {

using Toolkit = TargetApplication::Toolkit;

// Reading and editing another application's text through accessibility
// alone, the way Velmora works where its keys reach no other window: run in
// a native Wayland session and on X11, against GTK 3, GTK 4 and Qt 6.
class AtspiEditingDesktopTest : public testing::TestWithParam<Toolkit> {
protected:
    void SetUp() override
    {
        if (const auto reason = missingTestDesktop())
            GTEST_SKIP() << reason->toStdString();
        atspi_init();
        m_target = std::make_unique<TargetApplication>(GetParam());
    }

    TargetApplication &target() { return *m_target; }

    // The target's focused element once it shows `text`.
    std::shared_ptr<AtspiElement> show(const QString &widget, const QString &text, const QString &selected)
    {
        target().show(widget, text, selected);
        std::shared_ptr<AtspiElement> found;
        waitUntil([&] {
            found = focusedElement();
            return found && (widget == "password" || found->value() == text);
        });
        return found;
    }

private:
    std::shared_ptr<AtspiElement> focusedElement() const
    {
        AccessiblePtr desktop = AccessiblePtr::adopt(atspi_get_desktop(0));
        for (AccessiblePtr &root : AtspiTree::children(desktop.get())) {
            if (AtspiTree::processId(root.get()) != m_target->processId())
                continue;
            AccessiblePtr window = AtspiTree::activeWindow(root.get());
            AccessiblePtr focused =
                window ? AtspiTree::focusedDescendant(window.get(), QDeadlineTimer(500)) : AccessiblePtr();
            return focused ? std::make_shared<AtspiElement>(std::move(focused)) : nullptr;
        }
        return nullptr;
    }

    std::unique_ptr<TargetApplication> m_target;
};

TEST_P(AtspiEditingDesktopTest, ReadsTheSelectionInUtf16)
{
    const QString text = QStringLiteral("Hello мир \U0001F600 end");
    for (const char *widget : {"entry", "text"}) {
        SCOPED_TRACE(widget);
        const auto field = show(widget, text, QStringLiteral("мир \U0001F600"));
        ASSERT_TRUE(field) << "the field never had the focus";
        EXPECT_EQ(field->selectedRange(), (TextRange{6, 6}));
        EXPECT_EQ(field->selectedText(), QStringLiteral("мир \U0001F600"));
        EXPECT_TRUE(field->canEditText());
        const std::optional<QRectF> bounds = field->boundsForRange(TextRange{6, 6});
        // GTK 4.8 tells nobody where its text is; the popup then goes elsewhere.
        ASSERT_EQ(bounds.has_value(), GetParam() != Toolkit::gtk4);
        if (bounds) {
            EXPECT_GT(bounds->width(), 0);
        }
    }
}

TEST_P(AtspiEditingDesktopTest, ReplacesARangeWithTextOfEveryWidth)
{
    // Qt reads the insertion's length in UTF-16 units, GTK in UTF-8 bytes; a
    // wrong one cuts the text short or pads it with zero characters.
    struct Case {
        const char *widget;
        QString text;
        TextRange range;
        QString replacement;
        QString expected;
    };
    const Case cases[] = {
        {"entry", "Say hello to the world.", {4, 5}, "grüne", "Say grüne to the world."},
        {"text", "Say hello to the world.", {4, 5}, "привет \U0001F600", "Say привет \U0001F600 to the world."},
        {"entry", "\U0001F600 smile \U0001F600 wide", {3, 5}, "лыбу", "\U0001F600 лыбу \U0001F600 wide"},
        {"text", "Drop this word.", {4, 5}, "", "Drop word."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        const auto field = show(c.widget, c.text, c.text.mid(c.range.location, c.range.length));
        ASSERT_TRUE(field) << "the field never had the focus";
        EXPECT_TRUE(field->deleteText(c.range));
        EXPECT_TRUE(field->insertText(c.range.location, c.replacement));
        EXPECT_EQ(target().value(c.widget), c.expected);
    }
}

TEST_P(AtspiEditingDesktopTest, ReadOnlyAndPasswordFields)
{
    const auto readOnly = show("readonly", "Fixed text here", "text");
    ASSERT_TRUE(readOnly);
    // Both toolkits offer the editing interface on read-only views too.
    EXPECT_FALSE(readOnly->canEditText());
    EXPECT_EQ(readOnly->selectedText(), "text");

    const auto password = show("password", "secret words", "secret");
    ASSERT_TRUE(password);
    EXPECT_TRUE(password->isSecureTextField());
}

INSTANTIATE_TEST_SUITE_P(Toolkits, AtspiEditingDesktopTest, testing::Values(Toolkit::gtk, Toolkit::gtk4, Toolkit::qt),
                         [](const testing::TestParamInfo<Toolkit> &info) {
                             return std::string(TargetApplication::name(info.param));
                         });

} // namespace
