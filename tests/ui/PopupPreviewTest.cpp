#include "state/PopupState.h"
#include "tests/fakes/FakeAccessibilityTrust.h"
#include "tests/ui/PopupPreviews.h"
#include "ui/PopupView.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Renders every state of the card, in a light and a dark palette, as PNG
// files in the build folder (previews/ beside this test), so the card can be
// looked at without running the application. Each picture also checks that
// the height the card reported is the height it lays out at.
class PopupPreviewTest : public testing::TestWithParam<PopupPreviews::Sample> {};

QImage render(PopupView &view, double height, bool dark)
{
    constexpr int margin = 24;
    QImage image(PopupView::cardWidth + 2 * margin, int(height) + 2 * margin, QImage::Format_ARGB32);
    image.fill(dark ? QColor(0x1b, 0x1d, 0x21) : QColor(0xd5, 0xda, 0xe0));
    QPainter painter(&image);
    view.render(&painter, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_P(PopupPreviewTest, RendersAtTheHeightItReports)
{
    const PopupPreviews::Sample &sample = GetParam();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/previews");
    QDir().mkpath(folder);
    for (bool dark : {false, true}) {
        QApplication::setPalette(PopupPreviews::palette(dark));
        PopupState state;
        FakeAccessibilityTrust trust;
        sample.prepare(state, trust);
        double reported = 180;
        const auto none = [] {};
        PopupView view(state, trust, none, none, none, none, none, none, none, none,
                       [&](double height) { reported = height; });
        view.sync();
        view.resize(PopupView::cardWidth, int(std::ceil(reported)));
        view.show();
        QApplication::processEvents();
        // The rows end one inset above the bottom of the reported height.
        EXPECT_EQ(view.childrenRect().bottom() + 1 + 16, reported);

        QImage image = render(view, reported, dark);
        const QString name = QStringLiteral("%1/popup-%2-%3.png")
                                 .arg(folder, QString::fromLatin1(sample.name), dark ? "dark" : "light");
        EXPECT_TRUE(image.save(name)) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(States, PopupPreviewTest, testing::ValuesIn(PopupPreviews::samples()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
