#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Numbers and dates written the way the user's locale writes them, for the
// places the windows show them.
namespace LocaleFormat {

// A fraction in [0, 1] as the locale's percentage without decimals
// ("50 %" in Russian, "50%" in English).
QString percent(double fraction, const QLocale &locale = QLocale());

// A byte count in decimal units (1 kB = 1000 bytes) with the locale's
// separators, as desktop file managers show file sizes.
QString byteCount(qint64 bytes, const QLocale &locale = QLocale());

// Day, full month name and year in the locale's own order and calendar
// ("17 декабря 2026 г.", "December 17, 2026"), in local time.
QString longDate(const QDateTime &moment, const QLocale &locale = QLocale());

} // namespace LocaleFormat
