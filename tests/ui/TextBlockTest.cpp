#include "ui/TextBlock.h"
#include "ui/UiFont.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What the text's own menu copies after `select` chose a part of it.
QString copiedThroughTheMenu(TextBlock &block, const std::function<void(TextBlock &)> &select)
{
    select(block);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), block.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&block, &event);
    auto *menu = block.findChild<QMenu *>();
    if (!menu)
        return QStringLiteral("no menu");
    QGuiApplication::clipboard()->clear();
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Скопировать"))
            action->trigger();
    delete menu;
    return QGuiApplication::clipboard()->text();
}

// A text cut to a few lines ends in an ellipsis; copying it must give the
// text the user selected in, not the ellipsis.
TEST(TextBlockTest, CopyingACutTextCopiesWhatTheEllipsisStandsFor)
{
    const QString sentence = QStringLiteral("We can't afford to cut corners on safety, even with the deadline this close.");
    const QString longText = sentence + QLatin1Char('\n') + sentence + QLatin1Char(' ') + sentence;
    struct Case {
        const char *name;
        QString text;
        std::function<void(TextBlock &)> select;
        QString copied;
    };
    const auto all = [](TextBlock &block) { block.setSelection(0, int(block.text().size())); };
    const Case cases[] = {
        {"all of a cut text, line breaks kept", longText, all, longText},
        {"the start of a cut text", longText, [](TextBlock &block) { block.setSelection(0, 6); }, "We can"},
        {"from inside through the ellipsis", longText,
         [](TextBlock &block) { block.setSelection(9, int(block.text().size()) - 9); }, longText.mid(9)},
        {"a text short enough to show whole", "to cut corners", all, "to cut corners"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextBlock block(c.text, uiFont(12), Qt::black);
        block.setSelectable(true);
        block.limitLines(2, 200);
        block.resize(200, 40);
        ASSERT_EQ(block.text().endsWith(QChar(0x2026)), c.text == longText) << "the fixture's cut is not as meant";
        EXPECT_EQ(copiedThroughTheMenu(block, c.select).toStdString(), c.copied.toStdString());
    }
}

// The popup keeps its texts from one workflow to the next; the next one
// shows them unselected.
TEST(TextBlockTest, ATextHiddenAndShownAgainIsUnselected)
{
    TextBlock block(QStringLiteral("to cut corners"), uiFont(12), Qt::black);
    block.setSelectable(true);
    block.show();
    block.setSelection(0, 6);
    ASSERT_EQ(block.selectedText(), QStringLiteral("to cut"));
    block.hide();
    block.show();
    EXPECT_FALSE(block.hasSelectedText());
}

} // namespace
