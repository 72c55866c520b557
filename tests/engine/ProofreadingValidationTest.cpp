/*
 * Table tests for two Proofreading helpers. validate takes the original text and the model's
 * correction, then either returns the accepted text or throws a proofreadingUnavailable error.
 * numbers lists the number runs of a text. The validate cases show that the accepted text is
 * trimmed and that a lone JSON object with one string text member is unwrapped, unless the
 * original itself looks like JSON. Fences, lists, blank output and any change to the ordered list
 * of number runs are rejected.
 */
#include "engine/features/Proofreading.h"

#include "state/VelmoraError.h"

#include <gtest/gtest.h>

namespace {

struct ValidateCase {
    const char *name;
    QString original;
    QString corrected;
    std::optional<QString> accepted; // none: rejected
};

void PrintTo(const ValidateCase &c, std::ostream *out) { *out << c.name; }

class ProofreadingValidate : public testing::TestWithParam<ValidateCase> {};

TEST_P(ProofreadingValidate, AcceptsOnlySafeCorrections)
{
    const ValidateCase &c = GetParam();
    // An accepted case compares the returned text. A rejected case must throw a VelmoraError of
    // kind proofreadingUnavailable, and any other exception type escapes and fails the test.
    if (c.accepted) {
        EXPECT_EQ(Proofreading::validate(c.original, c.corrected), *c.accepted);
        return;
    }
    try {
        const QString result = Proofreading::validate(c.original, c.corrected);
        FAIL() << "accepted: " << result.toStdString();
    } catch (const VelmoraError &error) {
        EXPECT_EQ(error.kind(), VelmoraError::Kind::proofreadingUnavailable);
    }
}

const QString apple = QStringLiteral("I have an apple.");

// Numbers are compared as whole runs, in order. So "1,000" against "1000", "12.05.2024" against
// "12/05/2024", swapped rooms, and an added or repeated number are all rejected, while "5 pm"
// becoming "5 p.m." keeps the runs 25 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProofreadingValidate,
    testing::Values(
        ValidateCase{"Trimmed", QStringLiteral("I has a apple."), QStringLiteral("\n  I have an apple. \n"), apple},
        ValidateCase{"JsonTextUnwrapped", QStringLiteral("I has a apple."),
                     QStringLiteral("{\"text\": \" I have an apple.\"}"), apple},
        ValidateCase{"JsonSecondMember", QStringLiteral("I has a apple."),
                     QStringLiteral("{\"text\": \"I have an apple.\", \"note\": \"fixed\"}"), std::nullopt},
        ValidateCase{"JsonNumberValue", QStringLiteral("I has a apple."), QStringLiteral("{\"text\": 5}"), std::nullopt},
        ValidateCase{"JsonOtherKey", QStringLiteral("I has a apple."),
                     QStringLiteral("{\"corrected\": \"I have an apple.\"}"), std::nullopt},
        ValidateCase{"NotJson", QStringLiteral("I has a apple."), QStringLiteral("{I have an apple.}"), std::nullopt},
        ValidateCase{"JsonWithTrailingText", QStringLiteral("I has a apple."),
                     QStringLiteral("{\"text\": \"I have an apple.\"} done"), std::nullopt},
        ValidateCase{"JsonEmptyText", QStringLiteral("I has a apple."), QStringLiteral("{\"text\": \"  \"}"),
                     std::nullopt},
        ValidateCase{"OriginalIsJsonSoNoUnwrap", QStringLiteral("  {\"text\": \"hi\"}"),
                     QStringLiteral("{\"text\": \"hi\", \"x\": \"y\"}"),
                     QStringLiteral("{\"text\": \"hi\", \"x\": \"y\"}")},
        ValidateCase{"Fence", QStringLiteral("I has a apple."), QStringLiteral("```\nI have an apple.\n```"),
                     std::nullopt},
        ValidateCase{"UnwrappedFence", QStringLiteral("I has a apple."), QStringLiteral("{\"text\": \"```x```\"}"),
                     std::nullopt},
        ValidateCase{"List", QStringLiteral("I has a apple."), QStringLiteral("[\"I have an apple.\"]"), std::nullopt},
        ValidateCase{"Empty", QStringLiteral("I has a apple."), QStringLiteral(" \n\t"), std::nullopt},
        ValidateCase{"NumbersKept", QStringLiteral("on 25 November at 5 pm"),
                     QStringLiteral("On 25 November at 5 p.m."), QStringLiteral("On 25 November at 5 p.m.")},
        ValidateCase{"DateSeparatorChanged", QStringLiteral("Due 12.05.2024."), QStringLiteral("Due 12/05/2024."),
                     std::nullopt},
        ValidateCase{"ThousandsSeparatorDropped", QStringLiteral("It costs 1,000 dollars."),
                     QStringLiteral("It costs 1000 dollars."), std::nullopt},
        ValidateCase{"NumberSpelledOut", QStringLiteral("I has 3 apples."), QStringLiteral("I have three apples."),
                     std::nullopt},
        ValidateCase{"NumbersReordered", QStringLiteral("Rooms 5 and 7 is free."),
                     QStringLiteral("Rooms 7 and 5 are free."), std::nullopt},
        ValidateCase{"NumberAdded", QStringLiteral("I has apples."), QStringLiteral("I have 2 apples."),
                     std::nullopt},
        ValidateCase{"NumberDuplicated", QStringLiteral("Call 5 time."), QStringLiteral("Call 5 times, 5 times."),
                     std::nullopt}),
    [](const testing::TestParamInfo<ValidateCase> &info) { return info.param.name; });

struct NumbersCase {
    const char *name;
    QString text;
    QStringList numbers;
};

void PrintTo(const NumbersCase &c, std::ostream *out) { *out << c.name; }

class ProofreadingNumbers : public testing::TestWithParam<NumbersCase> {};

TEST_P(ProofreadingNumbers, FindsNumberRunsWithInnerSeparators)
{
    EXPECT_EQ(Proofreading::numbers(GetParam().text), GetParam().numbers);
}

// A separator counts only between two digits: a trailing "." or "," ends the run, and "1..2"
// splits into two runs. Any character of the Unicode number class counts, including Arabic-Indic
// digits, fractions, Roman numeral signs and superscripts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProofreadingNumbers,
    testing::Values(
        NumbersCase{"None", QStringLiteral("no numbers here"), {}},
        NumbersCase{"Separators", QStringLiteral("12.05.2024 at 10:30, 1,000 or 3/4 and 2-3"),
                    {QStringLiteral("12.05.2024"), QStringLiteral("10:30"), QStringLiteral("1,000"),
                     QStringLiteral("3/4"), QStringLiteral("2-3")}},
        NumbersCase{"TrailingSeparatorNotPart", QStringLiteral("at 5. Then 6, 7"),
                    {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}},
        NumbersCase{"DoubleSeparatorSplits", QStringLiteral("1..2"), {QStringLiteral("1"), QStringLiteral("2")}},
        NumbersCase{"UnicodeNumberClass", QStringLiteral("٣ apples, ½ cup, Ⅻ, ²"),
                    {QStringLiteral("٣"), QStringLiteral("½"), QStringLiteral("Ⅻ"), QStringLiteral("²")}}),
    [](const testing::TestParamInfo<NumbersCase> &info) { return info.param.name; });

} // namespace
