#include "tests/ui/Contrast.h"
#include "ui/Branding.h"
#include "ui/Symbol.h"

#include <QImage>
#include <QSet>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

QImage imageOf(const QIcon &icon, int size)
{
    return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(BrandingTest, IconIsTheColouredMascot)
{
    QImage image = imageOf(Branding::icon(), 64);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    // Face, body and shading, not a one-colour symbol.
    EXPECT_GT(colours.size(), 10);
    EXPECT_EQ(&Branding::icon(), &Branding::icon());
}

TEST(BrandingTest, MissingOrUnreadableMascotFallsBackToTheBubbleSymbol)
{
    QTemporaryFile garbage;
    ASSERT_TRUE(garbage.open());
    garbage.write("not a picture");
    garbage.close();

    QImage bubble = imageOf(Symbol::icon("character.bubble.fill", QColor::fromRgbF(0.19f, 0.40f, 0.34f)), 32);
    for (const QString &path : {QStringLiteral("/nonexistent/Mascot.svg"), garbage.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        QIcon icon = Branding::loadIcon(path);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(imageOf(icon, 32), bubble);
    }
}

TEST(BrandingTest, MenuIconIsABubbleWithItsFaceCutOutVisibleOnLightAndDarkPanels)
{
    QIcon icon = Branding::menuIcon();
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(18, 18)});
    QImage image = imageOf(icon, 18);
    ASSERT_EQ(image.size(), QSize(18, 18));
    // Body of the bubble (forehead), in the ink.
    EXPECT_EQ(image.pixel(9, 3), Branding::menuInk.rgb());
    // The eyes are holes, and so is the space around the bubble.
    EXPECT_EQ(qAlpha(image.pixel(5, 7)), 0);
    EXPECT_EQ(qAlpha(image.pixel(12, 7)), 0);
    EXPECT_EQ(qAlpha(image.pixel(17, 17)), 0);
    // The tail reaches down at the lower left.
    EXPECT_GT(qAlpha(image.pixel(3, 15)), 128);
    // Drawn anew each time: two calls give distinct icons.
    EXPECT_NE(Branding::menuIcon().cacheKey(), Branding::menuIcon().cacheKey());

    // White and black, and the panels of common light and dark themes.
    for (const QColor panel : {QColor(Qt::white), QColor(Qt::black)})
        EXPECT_GE(contrastRatio(Branding::menuInk, panel), 4.0) << panel.name().toStdString();
    for (const QColor panel : {QColor(0xf6, 0xf5, 0xf4), QColor(0xeb, 0xeb, 0xeb), QColor(0x24, 0x24, 0x24),
                               QColor(0x30, 0x30, 0x30)})
        EXPECT_GE(contrastRatio(Branding::menuInk, panel), 3.0) << panel.name().toStdString();
}

} // namespace
