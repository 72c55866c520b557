/*
 * Maps each of the two shortcut styles to its stored raw value and its display labels; every
 * mapping is a two-way choice on the case.
 */
#include "ShortcutStyle.h"

std::optional<ShortcutStyle> ShortcutStyle::fromRawValue(const QString &rawValue)
{
    // A linear scan over both styles, comparing rawValue exactly.
    for (ShortcutStyle style : allCases()) {
        if (style.rawValue() == rawValue)
            return style;
    }
    return std::nullopt;
}

const std::array<ShortcutStyle, 2> &ShortcutStyle::allCases()
{
    static const std::array<ShortcutStyle, 2> all{option, controlOption};
    return all;
}

QString ShortcutStyle::rawValue() const
{
    return m_case == option ? QStringLiteral("option") : QStringLiteral("controlOption");
}

QString ShortcutStyle::readLabel() const
{
    return m_case == option ? QStringLiteral("Alt+T") : QStringLiteral("Ctrl+Alt+T");
}

QString ShortcutStyle::writeLabel() const
{
    return m_case == option ? QStringLiteral("Alt+Shift+T") : QStringLiteral("Ctrl+Alt+Shift+T");
}

QString ShortcutStyle::proofreadingLabel() const
{
    return m_case == option ? QStringLiteral("Alt+P") : QStringLiteral("Ctrl+Alt+P");
}

QString ShortcutStyle::label() const
{
    // For option this gives "Alt+T  /  Alt+Shift+T".
    return readLabel() + QStringLiteral("  /  ") + writeLabel();
}
