#pragma once

#include <QString>

#include <array>
#include <optional>

// The two schemes of global shortcuts the user can choose between, with the
// labels the menus and the settings window show.
class ShortcutStyle {
public:
    enum Case { option, controlOption };

    constexpr ShortcutStyle(Case value) : m_case(value) {}

    // Exact, case-sensitive match on the raw value; anything else is absent.
    static std::optional<ShortcutStyle> fromRawValue(const QString &rawValue);
    // The styles offered to the user, in the order they are listed.
    static const std::array<ShortcutStyle, 2> &allCases();

    Case value() const { return m_case; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString readLabel() const;
    QString writeLabel() const;
    QString proofreadingLabel() const;
    // The read and write labels joined by "  /  ".
    QString label() const;

    friend constexpr bool operator==(ShortcutStyle a, ShortcutStyle b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
