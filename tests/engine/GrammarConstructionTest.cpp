/*
 * Tests GrammarConstruction in two parameterised suites. fromHeading maps a heading to one of
 * three constructions after tolerating case, surrounding whitespace, line breaks, and leading or
 * trailing full stops and colons, yet matches exactly after that. accepts reports whether a list
 * of sentences all show the construction's pattern. Each case carries a name that PrintTo prints
 * and that becomes the test-name suffix.
 */
#include "engine/GrammarConstruction.h"

#include <gtest/gtest.h>

namespace {

struct HeadingCase {
    const char *name;
    QString heading;
    // std::nullopt when the heading names no construction.
    std::optional<GrammarConstruction> expected;
};

// Prints only the name, so gtest reports the case instead of dumping the struct's bytes.
void PrintTo(const HeadingCase &c, std::ostream *out) { *out << c.name; }

class GrammarHeading : public testing::TestWithParam<HeadingCase> {};

TEST_P(GrammarHeading, NormalisesThenMatchesExactly)
{
    const HeadingCase &c = GetParam();
    // Failure messages add the heading itself.
    EXPECT_EQ(GrammarConstruction::fromHeading(c.heading), c.expected) << c.heading.toStdString();
}

using G = GrammarConstruction;

// A leading "the", a space before the colon, "-ing" with or without the hyphen, and either "have"
// or "get" all still match. A doubled inner space, a "!" or unrelated text give std::nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrammarHeading,
    testing::Values(
        HeadingCase{"CapitalisedWithFullStop", QStringLiteral("Passive Infinitive."), G::passiveInfinitive},
        HeadingCase{"SpacesAndColon", QStringLiteral("  the passive infinitive:  "), G::passiveInfinitive},
        HeadingCase{"SpaceBeforeColon", QStringLiteral(" passive infinitive : "), G::passiveInfinitive},
        HeadingCase{"LineBreaks", QStringLiteral("\npassive infinitive\n"), G::passiveInfinitive},
        HeadingCase{"SeveralStops", QStringLiteral("..passive gerund::"), G::passiveGerund},
        HeadingCase{"IngForm", QStringLiteral("Passive -ing form"), G::passiveGerund},
        HeadingCase{"IngFormWithoutHyphen", QStringLiteral("passive ing form"), G::passiveGerund},
        HeadingCase{"Causative", QStringLiteral("have/get something done"), G::causative},
        HeadingCase{"CausativeHave", QStringLiteral("Have something done."), G::causative},
        HeadingCase{"CausativeGet", QStringLiteral("GET SOMETHING DONE"), G::causative},
        HeadingCase{"InnerSpacesCount", QStringLiteral("passive  infinitive"), std::nullopt},
        HeadingCase{"OtherPunctuation", QStringLiteral("passive infinitive!"), std::nullopt},
        HeadingCase{"PlainWord", QStringLiteral("frantically"), std::nullopt},
        HeadingCase{"UsageOfTopic", QStringLiteral("I need to be invited"), std::nullopt}),
    [](const testing::TestParamInfo<HeadingCase> &info) { return info.param.name; });

struct AcceptCase {
    const char *name;
    GrammarConstruction construction;
    QStringList sentences;
    // Expected result for the whole list of sentences.
    bool accepted;
};

void PrintTo(const AcceptCase &c, std::ostream *out) { *out << c.name; }

class GrammarAccepts : public testing::TestWithParam<AcceptCase> {};

TEST_P(GrammarAccepts, EverySentenceMustShowThePattern)
{
    const AcceptCase &c = GetParam();
    // A single sentence without the pattern rejects the list, as InfinitiveOneMissing shows.
    EXPECT_EQ(c.construction.accepts(c.sentences), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrammarAccepts,
    testing::Values(
        AcceptCase{"InfinitiveAll", G::passiveInfinitive,
                   {QStringLiteral("It needs to be checked."), QStringLiteral("TO  BE done"),
                    QStringLiteral("The car is to\tbe repaired.")},
                   true},
        AcceptCase{"InfinitiveOneMissing", G::passiveInfinitive,
                   {QStringLiteral("It needs to be checked."), QStringLiteral("It was checked."),
                    QStringLiteral("It has to be done.")},
                   false},
        AcceptCase{"InfinitiveNeedsWordBoundary", G::passiveInfinitive, {QStringLiteral("Pluto be seen")}, false},
        AcceptCase{"InfinitiveNeedsFollowingWord", G::passiveInfinitive, {QStringLiteral("I want to be.")}, false},
        AcceptCase{"GerundAll", G::passiveGerund,
                   {QStringLiteral("She dislikes being interrupted."), QStringLiteral("Being asked is nice.")}, true},
        AcceptCase{"GerundMissing", G::passiveGerund, {QStringLiteral("She dislikes interruptions.")}, false},
        AcceptCase{"CausativeAcceptsAnything", G::causative, {QStringLiteral("Nothing relevant.")}, true}),
    [](const testing::TestParamInfo<AcceptCase> &info) { return info.param.name; });

} // namespace
