/*
 * Tests EditShortcut::matches against key bindings as GTK and Qt report them through
 * accessibility. A binding is expected to match only Control with C for copy or V for paste, and
 * no other modifier. Each case is named by bindingName and printed by PrintTo.
 */
#include "tests/QtPrinters.h"
#include "selection/EditShortcut.h"

#include <gtest/gtest.h>

namespace {

// copy and paste hold the expected results of matching the binding against the copy and the paste
// command.
struct BindingCase {
    std::optional<QString> binding;
    bool copy;
    bool paste;
};

// Lets gtest print a case as its quoted binding, or as "no binding" when it has none.
void PrintTo(const BindingCase &c, std::ostream *out)
{
    *out << (c.binding ? '"' + c.binding->toStdString() + '"' : std::string("no binding"));
}

// Bindings differ only in case and punctuation, so the name keeps every
// letter's case and spells the rest out.
std::string bindingName(const testing::TestParamInfo<BindingCase> &info)
{
    // Null and empty bindings need distinct non-empty names, since gtest rejects empty or
    // duplicate parameter names.
    if (!info.param.binding)
        return "NoBinding";
    if (info.param.binding->isEmpty())
        return "Empty";
    std::string name;
    for (const QChar c : *info.param.binding) {
        // Letters keep their case, so "<Primary>c" and "<Primary>C" get distinct names; any other
        // character becomes a word or an underscore, because gtest names allow only letters,
        // digits and underscores.
        if (c.isLetterOrNumber())
            name += char(c.unicode());
        else if (c == u'+')
            name += "Plus";
        else if (c == u'<')
            name += "Lt";
        else if (c == u'>')
            name += "Gt";
        else
            name += '_';
    }
    return name;
}

class EditShortcutBinding : public testing::TestWithParam<BindingCase> {};

} // namespace

// Each binding is matched against both commands, so a copy binding must also fail as paste, and
// the other way round.
TEST_P(EditShortcutBinding, MatchesControlAndTheKeyAlone)
{
    const BindingCase &c = GetParam();
    EXPECT_EQ(EditShortcut::matches(c.binding, CommandKey::copy), c.copy);
    EXPECT_EQ(EditShortcut::matches(c.binding, CommandKey::paste), c.paste);
}

// GTK bindings that carry a mnemonic and a menu path are expected to match by their accelerator
// alone. An empty accelerator, an extra modifier, another key or an unclosed bracket must not
// match. For Qt, a second chord, Shift, Alt, Meta, Ins, a plus key or a bare key must not match
// either.
INSTANTIATE_TEST_SUITE_P(
    Bindings, EditShortcutBinding,
    testing::ValuesIn(std::vector<BindingCase>{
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
    }),
    bindingName);
