/*
 * Checks LanguageRecognizer::dominantLanguage against short sentences in six languages, a mostly
 * Russian sentence that contains one Latin-script word, and inputs with no letters at all. Each
 * case pairs a text with the tag it should yield. Text made only of digits, punctuation or nothing
 * is expected to give "und".
 */
#include "engine/LanguageRecognizer.h"

#include <gtest/gtest.h>

namespace {

struct LanguageCase {
    const char *name;
    QString text;
    QString tag;
};

// Makes gtest print only the case name when it reports a failing parameter, instead of the raw
// bytes of the struct. gtest finds this overload by argument-dependent lookup in this namespace.
void PrintTo(const LanguageCase &c, std::ostream *out) { *out << c.name; }

class LanguageRecognizerCases : public testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageRecognizerCases, GivesTheDominantLanguageTag)
{
    EXPECT_EQ(LanguageRecognizer::dominantLanguage(GetParam().text), GetParam().tag);
}

// The last argument names each instance after its case. The names must therefore be unique and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageRecognizerCases,
    testing::Values(
        LanguageCase{"English", QStringLiteral("She frantically searched for her keys because she was late."),
                     QStringLiteral("en")},
        LanguageCase{"Russian", QStringLiteral("Давай перенесём встречу на завтра, я пока не готов."),
                     QStringLiteral("ru")},
        LanguageCase{"German", QStringLiteral("Ich habe heute keine Zeit, weil ich noch arbeiten muss."),
                     QStringLiteral("de")},
        LanguageCase{"Ukrainian", QStringLiteral("Дякую за допомогу, я відповім тобі завтра ввечері."),
                     QStringLiteral("uk")},
        LanguageCase{"Japanese", QStringLiteral("今日はとても良い天気ですね。散歩に行きましょう。"), QStringLiteral("ja")},
        LanguageCase{"Chinese", QStringLiteral("我们明天下午在公司开会讨论这个项目的计划。"), QStringLiteral("zh")},
        LanguageCase{"MostlyRussian", QStringLiteral("Я купил новый ноутбук MacBook вчера вечером в магазине."),
                     QStringLiteral("ru")},
        LanguageCase{"Empty", QString(), QStringLiteral("und")},
        LanguageCase{"Digits", QStringLiteral("12345 678"), QStringLiteral("und")},
        LanguageCase{"Punctuation", QStringLiteral("?!... --- ..."), QStringLiteral("und")}),
    [](const testing::TestParamInfo<LanguageCase> &info) { return info.param.name; });

} // namespace
