#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A grammar topic whose name the user may select instead of an expression.
// Its examples must demonstrate the construction itself.
class GrammarConstruction {
public:
    enum Case { passiveInfinitive, passiveGerund, causative };

    constexpr GrammarConstruction(Case value) : m_case(value) {}

    // Lower-cased, trimmed, with ":" and "." stripped from both ends and
    // trimmed again, then matched exactly against the known headings.
    static std::optional<GrammarConstruction> fromHeading(const QString &heading);

    Case value() const { return m_case; }
    // The line added to the examples prompt.
    QString instruction() const;
    // True when every sentence shows the construction's pattern
    // (case-insensitive); a case without a pattern accepts everything.
    bool accepts(const QStringList &sentences) const;

    friend constexpr bool operator==(GrammarConstruction a, GrammarConstruction b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
