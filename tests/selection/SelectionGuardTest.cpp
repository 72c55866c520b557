/*
 * Checks the SelectionGuard helpers that a selection edit relies on. validatedRange confirms that
 * a reported range holds the copied text, and matches decides whether a captured selection still
 * stands. replacing builds the value an edit should leave, isPasteCutShort spots a paste the field
 * truncated, and editBetween finds the edit that turns one value into another. Each test loops
 * over a table of cases and streams the case name into failures. Ranges count UTF-16 units, and
 * validatedRange and matches compare text up to canonical equivalence.
 */
#include "tests/QtPrinters.h"
#include "selection/SelectionGuard.h"

#include <gtest/gtest.h>

namespace {

using Range = std::optional<TextRange>;
using Text = std::optional<QString>;

// The same word composed and decomposed: 4 UTF-16 units against 5, yet the tests treat them as the
// same text.
const QString composedCafe = QStringLiteral("caf\u00e9");
const QString decomposedCafe = QStringLiteral("cafe\u0301");

} // namespace

namespace SelectionGuard {
// Declared inside SelectionGuard so GoogleTest finds it by argument-dependent lookup and prints a
// FieldEdit as location+length "text".
void PrintTo(const FieldEdit &edit, std::ostream *out)
{
    *out << edit.range.location << '+' << edit.range.length << " \"" << edit.text.toStdString() << '"';
}
} // namespace SelectionGuard

// validatedRange returns the range only when it is non-empty, lies wholly inside the value and
// holds text canonically equal to the copy. An unknown value or range gives nullopt.
TEST(SelectionGuard, ValidatedRange)
{
    struct Case {
        const char *name;
        Text value;
        Range range;
        QString copied;
        Range expected;
    };
    const QString hello = QStringLiteral("Hello world");
    const QString waving = QStringLiteral("Hi \U0001F44B\U0001F3FD there"); // wave + skin tone, 4 units
    // In the canonical case the value's 4-unit range is kept even though the decomposed copy is 5
    // units long. The huge-location case checks that location + length cannot wrap around and pass
    // the bounds check.
    const Case cases[] = {
        {"inside", hello, TextRange{6, 5}, QStringLiteral("world"), TextRange{6, 5}},
        {"whole value", hello, TextRange{0, 11}, hello, TextRange{0, 11}},
        {"empty range never confirms", hello, TextRange{6, 0}, QString(), std::nullopt},
        {"location past the end", hello, TextRange{12, 1}, QStringLiteral("d"), std::nullopt},
        {"length past the end", hello, TextRange{6, 6}, QStringLiteral("world"), std::nullopt},
        {"negative location", hello, TextRange{-1, 3}, QStringLiteral("Hel"), std::nullopt},
        {"huge location does not overflow", hello, TextRange{std::numeric_limits<qint64>::max() - 2, 5},
         QStringLiteral("world"), std::nullopt},
        {"other text at the range", hello, TextRange{0, 5}, QStringLiteral("world"), std::nullopt},
        {"copy added a character", hello, TextRange{6, 5}, QStringLiteral("world\n"), std::nullopt},
        {"no value", std::nullopt, TextRange{0, 1}, QStringLiteral("H"), std::nullopt},
        {"no range", hello, std::nullopt, QStringLiteral("Hello"), std::nullopt},
        {"canonically equivalent", QStringLiteral("Un ") + composedCafe, TextRange{3, 4}, decomposedCafe,
         TextRange{3, 4}},
        {"emoji in UTF-16 units", waving, TextRange{3, 4}, QStringLiteral("\U0001F44B\U0001F3FD"), TextRange{3, 4}},
        {"emoji after the selection", waving, TextRange{0, 2}, QStringLiteral("Hi"), TextRange{0, 2}},
        {"text after the emoji", waving, TextRange{8, 5}, QStringLiteral("there"), TextRange{8, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelectionGuard::validatedRange(c.value, c.range, c.copied), c.expected) << c.name;
}

// matches takes the captured text, then the current text, then captured and current range and
// captured and current value. A range or value pair only counts against a match when both sides
// are known; the text must always be canonically equal.
TEST(SelectionGuard, Matches)
{
    struct Case {
        const char *name;
        QString current;
        Range originalRange, currentRange;
        Text originalValue, currentValue;
        bool expected;
    };
    const QString value = QStringLiteral("Un café noir");
    const Case cases[] = {
        {"all equal", composedCafe, TextRange{3, 4}, TextRange{3, 4}, value, value, true},
        {"text canonically equal", decomposedCafe, TextRange{3, 4}, TextRange{3, 4}, value, value, true},
        {"text differs", QStringLiteral("noir"), TextRange{3, 4}, TextRange{3, 4}, value, value, false},
        {"range moved", composedCafe, TextRange{3, 4}, TextRange{4, 4}, value, value, false},
        {"range length differs", composedCafe, TextRange{3, 4}, TextRange{3, 5}, value, value, false},
        {"captured range unknown", composedCafe, std::nullopt, TextRange{8, 4}, value, value, true},
        {"current range unknown", composedCafe, TextRange{3, 4}, std::nullopt, value, value, true},
        {"value edited elsewhere", composedCafe, TextRange{3, 4}, TextRange{3, 4}, value,
         QStringLiteral("Un café noir!"), false},
        {"value unknown now", composedCafe, TextRange{3, 4}, TextRange{3, 4}, value, std::nullopt, true},
        {"nothing but text known", composedCafe, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelectionGuard::matches(composedCafe, c.current, c.originalRange, c.currentRange, c.originalValue,
                                          c.currentValue),
                  c.expected)
            << c.name;
}

// replacing puts text in place of the range only when `original` sits at that range. Unlike
// validatedRange it accepts an empty range, so an insertion at 5, or at 11, the very end, works.
TEST(SelectionGuard, Replacing)
{
    struct Case {
        const char *name;
        Text value;
        Range range;
        QString original;
        QString text;
        Text expected;
    };
    const QString hello = QStringLiteral("Hello world");
    // In "\U0001F44D ok" the emoji takes units 0 and 1 and the space unit 2, so the range at 3
    // leaves the emoji whole.
    const Case cases[] = {
        {"middle", hello, TextRange{6, 5}, QStringLiteral("world"), QStringLiteral("there"),
         QStringLiteral("Hello there")},
        {"start", hello, TextRange{0, 5}, QStringLiteral("Hello"), QStringLiteral("Привет"),
         QStringLiteral("Привет world")},
        {"insertion at an empty range", hello, TextRange{5, 0}, QString(), QStringLiteral(","),
         QStringLiteral("Hello, world")},
        {"at the very end", hello, TextRange{11, 0}, QString(), QStringLiteral("!"), QStringLiteral("Hello world!")},
        {"emoji before the range stays whole", QStringLiteral("\U0001F44D ok"), TextRange{3, 2}, QStringLiteral("ok"),
         QStringLiteral("fine"), QStringLiteral("\U0001F44D fine")},
        {"combining mark after the range stays", QStringLiteral("ab e\u0301"), TextRange{0, 2}, QStringLiteral("ab"),
         QStringLiteral("x"), QStringLiteral("x e\u0301")},
        {"original is not at the range", hello, TextRange{0, 5}, QStringLiteral("world"), QStringLiteral("x"),
         std::nullopt},
        {"range past the end", hello, TextRange{8, 5}, QStringLiteral("rld"), QStringLiteral("x"), std::nullopt},
        {"negative length", hello, TextRange{6, -1}, QString(), QStringLiteral("x"), std::nullopt},
        {"no value", std::nullopt, TextRange{0, 0}, QString(), QStringLiteral("x"), std::nullopt},
        {"no range", hello, std::nullopt, QStringLiteral("Hello"), QStringLiteral("x"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelectionGuard::replacing(c.value, c.range, c.original, c.text), c.expected) << c.name;
}

// isPasteCutShort is true only when the text before and after the replaced range is unchanged and
// what lies between is a strict prefix of the paste, nothing included. So "hello", "пока" or a
// longer word between gives false.
TEST(SelectionGuard, IsPasteCutShort)
{
    struct Case {
        const char *name;
        QString current;
        bool expected;
    };
    // "Say hello to all." with "hello" replaced by a paste of "привет".
    const Case cases[] = {
        {"cut after three letters", "Say при to all.", true},
        {"nothing pasted but the selection gone", "Say  to all.", true},
        {"the whole paste", "Say привет to all.", false},
        {"unchanged", "Say hello to all.", false},
        {"something else pasted", "Say пока to all.", false},
        {"the end of the field gone too", "Say при to", false},
        {"the start of the field changed", "Now при to all.", false},
        {"longer than the paste", "Say приветик to all.", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelectionGuard::isPasteCutShort(c.current, "Say hello to all.", TextRange{4, 5}, "привет"), c.expected)
            << c.name;
    // A range running past the end of the value gives false.
    EXPECT_FALSE(SelectionGuard::isPasteCutShort("Say", "Say", TextRange{2, 5}, "x")) << "range outside the value";
}

// editBetween strips the longest common prefix, then the longest common suffix of what remains,
// and returns the range in `from` with `to`'s text between them. E.g. "Say при to all." against
// "Say hello to all." keeps "Say " and " to all." and gives {4, 3} "hello".
TEST(SelectionGuard, EditBetween)
{
    struct Case {
        const char *name;
        QString from, to;
        SelectionGuard::FieldEdit expected;
    };
    // In "end cut off" no suffix is shared, so the edit runs from 4 to the end of `from` (6 + 3 =
    // 9 units). For "aa" to "aaa" the suffix may not reuse letters the prefix took. In the emoji
    // cases the edit covers both surrogates even where one half matches.
    const Case cases[] = {
        {"insertion refused after the deletion", "Say  to all.", "Say hello to all.", {{4, 0}, "hello"}},
        {"insertion cut short", "Say при to all.", "Say hello to all.", {{4, 3}, "hello"}},
        {"end cut off", "Say привет to", "Say hello to all.", {{4, 9}, "hello to all."}},
        {"same text", "Same", "Same", {{4, 0}, ""}},
        {"everything differs", "abc", "xyz", {{0, 3}, "xyz"}},
        {"repeated letters are not counted twice", "aa", "aaa", {{2, 0}, "a"}},
        // U+1F600 and U+1F601 share their high surrogate, U+1F600 and
        // U+1F200 their low one.
        {"emoji differing in the low surrogate", "x\U0001F600y", "x\U0001F601y", {{1, 2}, "\U0001F601"}},
        {"emoji differing in the high surrogate", "x\U0001F600y", "x\U0001F200y", {{1, 2}, "\U0001F200"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SelectionGuard::editBetween(c.from, c.to), c.expected) << c.name;
}
