#include "state/PopupState.h"
#include "tests/desktop/DesktopTest.h"
#include "tools/test-desktop/WaitUntil.h"
#include "ui/PopupController.h"
#include "ui/PopupView.h"
#include "ui/TranslationPanel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QProcess>
#include <QWindow>

namespace {

// The height the card's content asks for at its fixed width.
int contentHeight(const PopupView &card)
{
    const QLayout *layout = card.layout();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(PopupView::cardWidth) : layout->sizeHint().height();
}

// sway's view of a window by its title: "floating_con" once it floats.
QString swayNodeType(const QString &title)
{
    QProcess tree;
    tree.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!tree.waitForFinished(5000))
        return {};
    std::function<QString(const QJsonObject &)> find = [&](const QJsonObject &node) -> QString {
        if (node.value(QStringLiteral("name")).toString() == title)
            return node.value(QStringLiteral("type")).toString();
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                if (QString type = find(child.toObject()); !type.isEmpty())
                    return type;
        return {};
    };
    return find(QJsonDocument::fromJson(tree.readAllStandardOutput()).object());
}

class PopupWaylandTest : public DesktopTest {};

// Compositors place and activate the popup themselves; it must still float
// and be as high as its card, also after it grows while being activated.
TEST_F(PopupWaylandTest, FloatsAtTheHeightOfItsCard)
{
    PopupState state;
    PopupController controller(state, platform(), {}, {}, {}, {}, {}, {}, {});
    state.reset(QStringLiteral("to cut corners"), AppLanguage::russian, false);
    controller.show(std::nullopt, false, true);
    QWindow *window = controller.panel().windowHandle();
    ASSERT_TRUE(waitUntil([&] { return window && window->isExposed(); }));
    const int loadingHeight = controller.panel().cardGeometry().height();

    state.setTranslation(QStringLiteral("халтурить"));
    state.setPhase(PopupState::Phase::makeReady());
    state.setExpanded(true);
    state.setExamples({{"One.", "Один."}, {"Two.", "Два."}, {"Three.", "Три."}});
    const PopupView &card = *controller.panel().card();
    EXPECT_TRUE(waitUntil([&] { return controller.panel().cardRect().height() == contentHeight(card); }));
    settle(1000); // the compositor's late answers to the sizes asked on the way
    EXPECT_EQ(controller.panel().cardRect().height(), contentHeight(card));
    EXPECT_GT(controller.panel().cardRect().height(), loadingHeight + 100);
    EXPECT_EQ(card.geometry(), controller.panel().cardRect());

    if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) {
        EXPECT_EQ(swayNodeType(controller.panel().windowTitle()).toStdString(), "floating_con");
    }
}

} // namespace
