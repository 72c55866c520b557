#include "state/PopupState.h"
#include "tests/fakes/FakeAccessibilityTrust.h"
#include "tests/ui/CutTexts.h"
#include "tests/ui/PopupPreviews.h"
#include "tests/ui/PreviewFonts.h"
#include "ui/BusyIndicator.h"
#include "ui/PopupView.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// A card laid out and shown at the height it reports.
class ShownCard {
public:
    ShownCard(PopupState &state, FakeAccessibilityTrust &trust)
        : view(state, trust, none, none, none, none, none, none, none, none, [this](double height) { reported = height; })
    {
        view.show();
    }

    // The card as it shows now, on a background of the palette's kind.
    QImage picture(bool dark)
    {
        view.sync();
        view.resize(PopupView::cardWidth, int(std::ceil(reported)));
        QApplication::processEvents();
        QImage image(PopupView::cardWidth + 2 * margin, int(reported) + 2 * margin, QImage::Format_ARGB32);
        image.fill(dark ? QColor(0x1b, 0x1d, 0x21) : QColor(0xd5, 0xda, 0xe0));
        QPainter painter(&image);
        view.render(&painter, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // The picture with its spinners, caught at any point of their turn, blanked out.
    QImage pictureAtRest(bool dark)
    {
        QImage image = picture(dark);
        QPainter painter(&image);
        for (const BusyIndicator *spinner : view.findChildren<BusyIndicator *>())
            if (spinner->isVisibleTo(&view))
                painter.fillRect(QRect(spinner->mapTo(&view, QPoint(margin, margin)), spinner->size()), Qt::magenta);
        return image;
    }

    static constexpr int margin = 24;
    static void none() {}
    double reported = 180;
    PopupView view;
};

// Renders every state of the card, in a light and a dark palette, as PNG
// files in the build folder (previews/ beside this test), so the card can be
// looked at without running the application. Each picture also checks that
// the height the card reported is the height it lays out at.
class PopupPreviewTest : public testing::TestWithParam<PopupPreviews::Sample> {};

TEST_P(PopupPreviewTest, RendersAtTheHeightItReports)
{
    const PopupPreviews::Sample &sample = GetParam();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/previews");
    QDir().mkpath(folder);
    for (const QString &family : previewFonts()) {
        const InterfaceFont font(family);
        for (bool dark : {false, true}) {
            QApplication::setPalette(PopupPreviews::palette(dark));
            PopupState state;
            FakeAccessibilityTrust trust;
            sample.prepare(state, trust);
            ShownCard card(state, trust);
            QImage image = card.picture(dark);
            // The rows end one inset above the bottom of the reported height.
            EXPECT_EQ(card.view.childrenRect().bottom() + 1 + 16, card.reported);

            const QString name = QStringLiteral("%1/popup-%2-%3-%4%5.png")
                                     .arg(folder, QString::fromLatin1(sample.name), dark ? "dark" : "light",
                                          fontTag(family), scaleTag());
            EXPECT_TRUE(image.save(name)) << name.toStdString();
            const QStringList cut = cutTexts(&card.view);
            EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << '\n' << cut.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// The card lives as long as the application and follows the state from
// workflow to workflow. Going through every state twice, it looks in each
// exactly as a card made for that state alone, and the second time round it
// shows them all with the widgets it made the first time: each new widget
// would be a new object on the accessibility bus, which the bus's clients
// (our own process's among them) keep for good.
TEST(PopupReuseTest, ACardFollowingTheStateLooksAsAFreshOneAndKeepsItsWidgets)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(PopupPreviews::palette(dark));
        PopupState state;
        FakeAccessibilityTrust trust;
        ShownCard kept(state, trust);
        QList<QPointer<QWidget>> firstRound;
        for (int round = 0; round < 2; ++round) {
            for (const PopupPreviews::Sample &sample : PopupPreviews::samples()) {
                SCOPED_TRACE(sample.name);
                trust.trusted = true;
                sample.prepare(state, trust);
                PopupState freshState;
                FakeAccessibilityTrust freshTrust;
                sample.prepare(freshState, freshTrust);
                ShownCard fresh(freshState, freshTrust);
                EXPECT_EQ(kept.pictureAtRest(dark), fresh.pictureAtRest(dark));
            }
            if (round == 0) {
                for (QWidget *widget : kept.view.findChildren<QWidget *>())
                    firstRound.append(widget);
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(kept.view.findChildren<QWidget *>().size(), firstRound.size());
        EXPECT_FALSE(firstRound.contains(nullptr)) << "widgets of the first round were deleted";
    }
}

INSTANTIATE_TEST_SUITE_P(States, PopupPreviewTest, testing::ValuesIn(PopupPreviews::samples()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
