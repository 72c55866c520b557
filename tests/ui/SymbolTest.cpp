/*
 * Checks the named symbol set that the interface uses. Each name must exist, appear in
 * Symbol::names(), and render at twice the device scale as a partly covered image in only the tint
 * colour. It also checks that a disabled icon is fainter and that unknown or empty names give
 * nothing. coverageOf walks every pixel, counting non-transparent ones and flagging any clearly
 * opaque pixel whose colour strays from the tint.
 */
#include "ui/Symbol.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Every symbol the popup, the home window and the dictionary show.
const QStringList usedSymbols = {
    "bookmark", "bookmark.fill", "doc.on.doc", "checkmark", "xmark", "arrow.right", "text.bubble", "sparkle",
    "chevron.down", "chevron.up", "character.bubble.fill", "text.magnifyingglass", "arrow.triangle.2.circlepath",
    "text.badge.checkmark", "checkmark.circle.fill", "hand.raised.circle", "chevron.backward", "trash",
};

struct Coverage {
    int painted = 0;
    bool onlyInTint = true;
};

Coverage coverageOf(const QImage &image, QRgb tint)
{
    Coverage coverage;
    // ARGB32 is not premultiplied, so the colour channels compare directly with the tint's.
    QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            QRgb pixel = plain.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ++coverage.painted;
            // Anti-aliased edges round a little when unpremultiplied.
            if (qAlpha(pixel) > 64 && (qAbs(qRed(pixel) - qRed(tint)) > 3 || qAbs(qGreen(pixel) - qGreen(tint)) > 3 ||
                                       qAbs(qBlue(pixel) - qBlue(tint)) > 3))
                coverage.onlyInTint = false;
        }
    }
    return coverage;
}

TEST(SymbolTest, EverySymbolIsDrawnInTheColourOfItsPlace)
{
    const QColor tint(0x30, 0x66, 0x57);
    for (const QString &name : usedSymbols) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Symbol::exists(name));
        EXPECT_TRUE(Symbol::names().contains(name));
        // A 24×24 logical size at device ratio 2.0 must give 48×48 physical pixels.
        QImage image = Symbol::pixmap(name, QSize(24, 24), tint, 2.0).toImage();
        EXPECT_EQ(image.size(), QSize(48, 48));
        Coverage coverage = coverageOf(image, tint.rgb());
        // More than 2304 / 20 = 115 painted pixels, so the symbol is not near-empty, and fewer
        // than all 2304, so it is not a filled square.
        EXPECT_GT(coverage.painted, 48 * 48 / 20);
        EXPECT_LT(coverage.painted, 48 * 48);
        EXPECT_TRUE(coverage.onlyInTint);
    }
}

TEST(SymbolTest, DisabledIconsAreFainterAndUnknownNamesGiveNoIcon)
{
    QIcon icon = Symbol::icon("xmark", Qt::black);
    QImage normal = icon.pixmap(QSize(20, 20), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage disabled =
        icon.pixmap(QSize(20, 20), 1.0, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    // The centre of the cross.
    EXPECT_GT(qAlpha(normal.pixel(10, 10)), 200);
    // At the same centre pixel, the disabled mode must keep less than half of the normal alpha.
    EXPECT_LT(qAlpha(disabled.pixel(10, 10)), qAlpha(normal.pixel(10, 10)) / 2);

    EXPECT_FALSE(Symbol::exists("no.such.symbol"));
    EXPECT_TRUE(Symbol::icon("no.such.symbol", Qt::black).isNull());
    EXPECT_FALSE(Symbol::exists(""));
}

} // namespace
