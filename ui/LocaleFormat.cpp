/*
 * Formats percentages, byte counts and long dates for a locale. The Qt locale is turned into an
 * ICU locale through its BCP 47 tag, and wherever ICU reports a failure the functions fall back to
 * Qt's own formatting.
 */
#include "LocaleFormat.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace LocaleFormat {

namespace {

icu::Locale icuLocale(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale converted = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    // A tag that ICU rejects maps to the root locale, so formatting still goes ahead with neutral
    // conventions.
    return U_SUCCESS(status) ? converted : icu::Locale::getRoot();
}

QString fromIcu(const icu::UnicodeString &text)
{
    // QString and icu::UnicodeString both hold UTF-16 code units, so the buffer is copied over
    // with its explicit length and needs no terminating null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString percent(double fraction, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icuLocale(locale), status));
    if (U_FAILURE(status))
        return locale.toString(std::lround(fraction * 100)) + locale.percent();
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(fraction, text);
    return fromIcu(text);
}

QString byteCount(qint64 bytes, const QLocale &locale)
{
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}

QString longDate(const QDateTime &moment, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return locale.toString(moment.toLocalTime().date(), QLocale::LongFormat);
    // The skeleton asks for the day, the full month name and the year, and the generator returns
    // the locale's pattern with its own order and literals.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"dMMMMy"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status))
        return locale.toString(moment.toLocalTime().date(), QLocale::LongFormat);
    icu::UnicodeString text;
    // UDate counts milliseconds since the epoch, so the value passes over unchanged. The formatter
    // uses ICU's default time zone.
    format.format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

} // namespace LocaleFormat
