/*
 * Checks that LocaleFormat writes a percentage, a byte count and a long date the way the Russian,
 * US English and German locales each do.
 */
#include "ui/LocaleFormat.h"

#include "tests/QtPrinters.h"

#include <gtest/gtest.h>

TEST(LocaleFormat, WritesNumbersAndDatesTheWayEachLocaleDoes)
{
    // Noon UTC falls on the same calendar day in time zones up to eleven hours from UTC, so the
    // expected dates hold there.
    const QDateTime saved = QDateTime::fromString(QStringLiteral("2026-11-28T12:00:00Z"), Qt::ISODate);
    const struct {
        QLocale locale;
        QString half;
        QString bytes;
        QString date;
    } cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("50\u00a0%"), QStringLiteral("1,14 ГБ"),
         QStringLiteral("28 ноября 2026\u202fг.")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("50%"), QStringLiteral("1.14 GB"),
         QStringLiteral("November 28, 2026")},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("50\u00a0%"), QStringLiteral("1,14 GB"),
         QStringLiteral("28. November 2026")},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.locale.name().toStdString());
        EXPECT_EQ(LocaleFormat::percent(0.5, test.locale), test.half);
        // The figure is in decimal units: 1139484848 / 10^9 rounds to 1.14. Binary units would
        // have given 1.06.
        EXPECT_EQ(LocaleFormat::byteCount(1139484848, test.locale), test.bytes);
        EXPECT_EQ(LocaleFormat::longDate(saved, test.locale), test.date);
    }
}

TEST(LocaleFormat, PercentagesHaveNoDecimals)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(LocaleFormat::percent(0.0, english), QStringLiteral("0%"));
    // 0.374 rounds to 37, with no decimals shown.
    EXPECT_EQ(LocaleFormat::percent(0.374, english), QStringLiteral("37%"));
    EXPECT_EQ(LocaleFormat::percent(1.0, english), QStringLiteral("100%"));
}
