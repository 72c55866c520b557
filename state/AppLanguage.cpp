/*
 * Holds the twelve languages as one table row each: code, Russian name and English name. Lookup by
 * case indexes the table directly. fromRawValue scans the table for a matching code, and allCases
 * returns a fixed, shared array.
 */
#include "AppLanguage.h"

namespace {

struct LanguageRow {
    AppLanguage::Case value;
    const char *rawValue;
    const char *name;
    const char *englishName;
};

// rowOf indexes this array by the case's integer value. Row i must therefore describe the case
// whose value is i, and reordering the rows or the enum breaks every accessor.
constexpr LanguageRow rows[] = {
    {AppLanguage::russian, "ru", "Русский", "Russian"},
    {AppLanguage::english, "en", "Английский", "English"},
    {AppLanguage::german, "de", "Немецкий", "German"},
    {AppLanguage::french, "fr", "Французский", "French"},
    {AppLanguage::spanish, "es", "Испанский", "Spanish"},
    {AppLanguage::italian, "it", "Итальянский", "Italian"},
    {AppLanguage::portuguese, "pt", "Португальский", "Portuguese"},
    {AppLanguage::chinese, "zh", "Китайский", "Chinese"},
    {AppLanguage::japanese, "ja", "Японский", "Japanese"},
    {AppLanguage::korean, "ko", "Корейский", "Korean"},
    {AppLanguage::turkish, "tr", "Турецкий", "Turkish"},
    {AppLanguage::ukrainian, "uk", "Украинский", "Ukrainian"},
};

// There is no bounds check, so a value outside 0 to 11 reads past the table.
const LanguageRow &rowOf(AppLanguage::Case value) { return rows[static_cast<int>(value)]; }

} // namespace

// This is a linear, case-sensitive search. "ru" yields russian, while "RU" or "" yields nullopt.
std::optional<AppLanguage> AppLanguage::fromRawValue(const QString &rawValue)
{
    for (const LanguageRow &row : rows) {
        if (rawValue == QLatin1String(row.rawValue))
            return AppLanguage(row.value);
    }
    return std::nullopt;
}

const std::array<AppLanguage, 12> &AppLanguage::allCases()
{
    // This list repeats the table order, so allCases()[i] and rows[i] describe the same language.
    static const std::array<AppLanguage, 12> all = {russian, english, german, french, spanish, italian,
                                                    portuguese, chinese, japanese, korean, turkish, ukrainian};
    return all;
}

QString AppLanguage::rawValue() const { return QString::fromLatin1(rowOf(m_case).rawValue); }
// Names use UTF-8 decoding because they are Cyrillic. Codes and English names are ASCII, so
// Latin-1 suffices for them.
QString AppLanguage::name() const { return QString::fromUtf8(rowOf(m_case).name); }
QString AppLanguage::englishName() const { return QString::fromLatin1(rowOf(m_case).englishName); }
