/*
 * Table-driven check of UsageExamples::parse. Each case gives raw model output and either the
 * three sentences it must yield or, when the list is empty, a required VelmoraError of kind
 * examplesUnavailable.
 */
#include "engine/features/UsageExamples.h"

#include "state/VelmoraError.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char *name;
    QString output;
    QStringList sentences; // empty: must fail
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ParseCase &c, std::ostream *out) { *out << c.name; }

class UsageExamplesParse : public testing::TestWithParam<ParseCase> {};

TEST_P(UsageExamplesParse, ReadsOnlyThreeNumberedDistinctLines)
{
    const ParseCase &c = GetParam();
    if (c.sentences.isEmpty()) {
        try {
            UsageExamples::parse(c.output);
            FAIL() << "accepted: " << c.output.toStdString();
        } catch (const VelmoraError &error) {
            EXPECT_EQ(error.kind(), VelmoraError::Kind::examplesUnavailable);
        }
    } else {
        EXPECT_EQ(UsageExamples::parse(c.output), c.sentences);
    }
}

const QStringList abc = {QStringLiteral("A cat."), QStringLiteral("A dog."), QStringLiteral("A bird.")};

// Accepted: blank lines, padding, CRLF, and Unicode line and paragraph separators, NEL and
// vertical tab as breaks. Rejected: no space after the point, ")" numbering, more or fewer than
// three lines, numbering out of order, an empty sentence, lines equal up to case or accents, and a
// heading line. Each generated test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageExamplesParse,
    testing::Values(
        ParseCase{"Plain", QStringLiteral("1. A cat.\n2. A dog.\n3. A bird."), abc},
        ParseCase{"BlankLinesAndPaddingDropped", QStringLiteral("\n  1. A cat.  \n\n2.  A dog.\r\n3. A bird.\n\n"), abc},
        ParseCase{"UnicodeLineBreaks", QStringLiteral("1. A cat.\u20282. A dog.\u00853. A bird."), abc},
        ParseCase{"ParagraphSeparatorAndVerticalTab", QStringLiteral("1. A cat.\u20292. A dog.\u000B3. A bird."), abc},
        ParseCase{"NoSpaceAfterPoint", QStringLiteral("1.A cat.\n2. A dog.\n3. A bird."), {}},
        ParseCase{"ParenthesisNumbering", QStringLiteral("1) A cat.\n2) A dog.\n3) A bird."), {}},
        ParseCase{"FourLines", QStringLiteral("1. A cat.\n2. A dog.\n3. A bird.\n4. A fish."), {}},
        ParseCase{"TwoLines", QStringLiteral("1. A cat.\n2. A dog."), {}},
        ParseCase{"Empty", QString(), {}},
        ParseCase{"FirstNumberedTwo", QStringLiteral("2. A cat.\n2. A dog.\n3. A bird."), {}},
        ParseCase{"OutOfOrder", QStringLiteral("1. A cat.\n3. A dog.\n2. A bird."), {}},
        ParseCase{"EmptySentenceAfterNumber", QStringLiteral("1. A cat.\n2.  \t\n3. A bird."), {}},
        ParseCase{"SameUpToCase", QStringLiteral("1. A cat.\n2. a CAT.\n3. A bird."), {}},
        ParseCase{"SameUpToAccents", QStringLiteral("1. Un café.\n2. Un cafe.\n3. Un thé."), {}},
        ParseCase{"HeadingLine", QStringLiteral("Examples:\n1. A cat.\n2. A dog.\n3. A bird."), {}}),
    [](const testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

} // namespace
