#include "tests/QtPrinters.h"
#include "selection/EditShortcut.h"

#include <gtest/gtest.h>

TEST(EditShortcut, MatchesControlAndTheKeyAlone)
{
    struct Case {
        std::optional<QString> binding;
        bool copy;
        bool paste;
    };
    const Case cases[] = {
        // GTK: mnemonic; path; accelerator
        {QStringLiteral("c;<Alt>e:c;<Primary>c"), true, false},
        {QStringLiteral("p;<Alt>e:p;<Primary>v"), false, true},
        {QStringLiteral("c;<Alt>e:c;"), false, false},
        {QStringLiteral("c;<Alt>e:c;<Primary><Shift>c"), false, false},
        {QStringLiteral("<Primary>c"), true, false},
        {QStringLiteral("<Control>c"), true, false},
        {QStringLiteral("<Ctrl>v"), false, true},
        {QStringLiteral("<Primary>C"), true, false},
        {QStringLiteral("<Alt>c"), false, false},
        {QStringLiteral("<Primary><Alt>c"), false, false},
        {QStringLiteral("<Super>c"), false, false},
        {QStringLiteral("<Primary>Insert"), false, false},
        {QStringLiteral("<Primary"), false, false},
        // Qt
        {QStringLiteral("Ctrl+C"), true, false},
        {QStringLiteral("Ctrl+V"), false, true},
        {QStringLiteral("ctrl+c"), true, false},
        {QStringLiteral("Ctrl+Shift+C"), false, false},
        {QStringLiteral("Shift+Ctrl+V"), false, false},
        {QStringLiteral("Alt+C"), false, false},
        {QStringLiteral("Meta+C"), false, false},
        {QStringLiteral("Ctrl+Alt+V"), false, false},
        {QStringLiteral("Ctrl+C, Ctrl+D"), false, false},
        {QStringLiteral("Ctrl+Ins"), false, false},
        {QStringLiteral("Ctrl++"), false, false},
        {QStringLiteral("C"), false, false},
        {QStringLiteral("c"), false, false},
        {QString(), false, false},
        {std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        const std::string name = c.binding ? c.binding->toStdString() : "(none)";
        EXPECT_EQ(EditShortcut::matches(c.binding, CommandKey::copy), c.copy) << name;
        EXPECT_EQ(EditShortcut::matches(c.binding, CommandKey::paste), c.paste) << name;
    }
}
