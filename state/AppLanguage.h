#pragma once

#include <QString>

#include <array>
#include <optional>

// One of the twelve languages the user can choose. The raw value is the
// ISO 639-1 code, used in preferences and JSON files.
class AppLanguage {
public:
    enum Case { russian, english, german, french, spanish, italian, portuguese, chinese, japanese, korean, turkish, ukrainian };

    constexpr AppLanguage(Case value) : m_case(value) {}

    // Exact, case-sensitive match on the raw value; anything else is absent.
    static std::optional<AppLanguage> fromRawValue(const QString &rawValue);
    // Every language, in the order every list shows them.
    static const std::array<AppLanguage, 12> &allCases();

    Case value() const { return m_case; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString name() const;
    QString englishName() const;

    friend constexpr bool operator==(AppLanguage a, AppLanguage b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
