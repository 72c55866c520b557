/*
 * Checks SelectionContext::surrounding, which takes a field's value, the selection's range in
 * UTF-16 units and the selected text, and returns the sentence or sentences the selection touches,
 * or nothing. The table cases build each field from three pieces, so the range always covers
 * exactly the middle piece. The last two table cases build a Field by hand so that the range does
 * not hold the selected text, or holds nothing. Two more tests pin the 1200-character cap on a
 * sentence and the 260-unit window used when no sentence ends.
 */
#include "tests/QtPrinters.h"
#include "selection/SelectionContext.h"
#include "tests/CaseName.h"

#include <gtest/gtest.h>

namespace {

// One input to surrounding: the whole value, a range in it, and the text claimed to be at that
// range, which surrounding checks against the range.
struct Field {
    QString value;
    TextRange range;
    QString selected;
};

// A field showing before + selected + after, with `selected` selected.
Field field(const QString &before, const QString &selected, const QString &after)
{
    // The range counts UTF-16 units, as QString::size does, so an emoji in `before` shifts the
    // location by two; e.g. before "One. Two " gives TextRange{9, 5} for "three".
    return Field{before + selected + after, TextRange{before.size(), selected.size()}, selected};
}

std::optional<QString> contextOf(const Field &f)
{
    return SelectionContext::surrounding(f.value, f.range, f.selected);
}

QString repeated(const QString &piece, qsizetype times)
{
    return piece.repeated(times);
}

struct SentenceCase {
    const char *name;
    Field field;
    // nullopt where no context is wanted, such as a selection that already is its whole sentence.
    std::optional<QString> expected;
};

// Lets GoogleTest print a failing parameter by its name instead of its bytes.
void PrintTo(const SentenceCase &c, std::ostream *out) { *out << c.name; }

class SelectionContextSentence : public testing::TestWithParam<SentenceCase> {};

const QString three = QStringLiteral("First one. The quick brown fox jumps. Last one.");

} // namespace

// surrounding gives nullopt when the selection already is its whole sentence, with or without its
// full stop or trailing space. It also gives nullopt when the text at the range is not the
// selected text, on an empty range, and when a range edge splits one user-perceived character: a
// letter and its accent, an emoji and its skin tone, or a surrogate pair.
TEST_P(SelectionContextSentence, SentenceAroundTheSelection)
{
    EXPECT_EQ(contextOf(GetParam().field), GetParam().expected);
}

// The cases show that leading space belongs to the sentence before, closing quotes to the sentence
// they hold, "?" and "!" end sentences, and a trailing line break is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionContextSentence,
    testing::ValuesIn(std::vector<SentenceCase>{
        {"word in the middle sentence",
         field(QStringLiteral("First one. The "), QStringLiteral("quick"), QStringLiteral(" brown fox jumps. Last one.")),
         QStringLiteral("The quick brown fox jumps.")},
        {"word at the start of the text", field(QString(), QStringLiteral("First"), QStringLiteral(" one. Second.")),
         QStringLiteral("First one.")},
        {"word at the very end", field(QStringLiteral("One. Two "), QStringLiteral("three"), QString()),
         QStringLiteral("Two three")},
        {"selection across two sentences", field(QStringLiteral("First one. The quick brown "), QStringLiteral("fox jumps. Last"),
                                                 QStringLiteral(" one.")),
         QStringLiteral("The quick brown fox jumps. Last one.")},
        {"the whole sentence", field(QStringLiteral("First one. "), QStringLiteral("The quick brown fox jumps."),
                                     QStringLiteral(" Last one.")),
         std::nullopt},
        {"the sentence without its full stop",
         field(QStringLiteral("First one. "), QStringLiteral("The quick brown fox jumps"), QStringLiteral(". Last one.")),
         std::nullopt},
        {"the sentence with its trailing white space",
         field(QStringLiteral("First one. "), QStringLiteral("The quick brown fox jumps. "), QStringLiteral("Last one.")),
         std::nullopt},
        {"leading white space belongs to the sentence before",
         field(QStringLiteral("First one."), QStringLiteral(" The quick"), QStringLiteral(" brown fox jumps. Last one.")),
         QStringLiteral("First one. The quick brown fox jumps.")},
        {"the sentence inside quotes", field(QStringLiteral("Он сказал: «"), QStringLiteral("Привет"), QStringLiteral("»")),
         QStringLiteral("Он сказал: «Привет»")},
        {"a quoted sentence alone", field(QStringLiteral("«"), QStringLiteral("Привет"), QStringLiteral("!»")), std::nullopt},
        {"emoji right before and after",
         field(QStringLiteral("Je t'aime \U0001F60D "), QStringLiteral("beaucoup"), QStringLiteral(" \U0001F495. Fin.")),
         QStringLiteral("Je t'aime \U0001F60D beaucoup \U0001F495.")},
        {"the selection is an emoji",
         field(QStringLiteral("Bravo "), QStringLiteral("\U0001F44F\U0001F3FD"), QStringLiteral(" à tous. Fin.")),
         QStringLiteral("Bravo \U0001F44F\U0001F3FD à tous.")},
        {"combining marks around the selection",
         field(QStringLiteral("Un cafe\u0301 "), QStringLiteral("noir"), QStringLiteral(" s\u0327il vous plai\u0302t.")),
         QStringLiteral("Un cafe\u0301 noir s\u0327il vous plai\u0302t.")},
        {"question and exclamation marks end sentences",
         field(QStringLiteral("Really? Yes, "), QStringLiteral("indeed"), QStringLiteral("! Fine.")),
         QStringLiteral("Yes, indeed!")},
        {"line breaks around", field(QStringLiteral("Title\n\nA short "), QStringLiteral("note"), QStringLiteral(" here.\n")),
         QStringLiteral("A short note here.")},
        {"selection ends before a combining mark",
         field(QStringLiteral("Un "), QStringLiteral("cafe"), QStringLiteral("\u0301 noir. Fin.")), std::nullopt},
        {"selection starts on a combining mark",
         field(QStringLiteral("Un cafe"), QStringLiteral("\u0301 noir"), QStringLiteral(". Fin.")), std::nullopt},
        {"selection ends before a skin tone",
         field(QStringLiteral("Bravo "), QStringLiteral("\U0001F44F"), QStringLiteral("\U0001F3FD à tous. Fin.")),
         std::nullopt},
        {"selection ends inside a surrogate pair",
         field(QStringLiteral("Bravo "), QStringLiteral("\U0001F44F").left(1),
               QStringLiteral("\U0001F44F").mid(1) + QStringLiteral(" à tous.")),
         std::nullopt},
        {"unconfirmed range", Field{three, TextRange{0, 5}, QStringLiteral("quick")}, std::nullopt},
        {"empty range", Field{three, TextRange{15, 0}, QString()}, std::nullopt},
    }),
    [](const testing::TestParamInfo<SentenceCase> &info) { return caseName(info.param.name); });

// The selection's sentence is "Word " + body + "end.": 5 + 1191 + 4 = 1200 characters but 5 + 1588
// + 4 = 1597 UTF-16 units. Only a cap counted in characters lets the first pass through and stops
// the second.
TEST(SelectionContext, LongestSentenceCountsUserPerceivedCharacters)
{
    // "Word " + selection + "end." in one sentence; every "e\u0301b " is three
    // characters but four UTF-16 units, so the sentence is far longer than
    // 1200 units either way.
    const QString body = repeated(QStringLiteral("e\u0301b "), 397); // 1191 characters
    // The first pass adds nothing and must give a context; the second adds one "x", making 1201
    // characters, and must give none.
    for (const auto &[extra, accepted] : {std::pair(QString(), true), std::pair(QStringLiteral("x"), false)}) {
        const Field f = field(QStringLiteral("Intro. Word "), body + extra, QStringLiteral("end."));
        const std::optional<QString> context = contextOf(f);
        EXPECT_EQ(context.has_value(), accepted) << "1200 characters pass, 1201 do not";
        if (context) {
            // The context is that sentence alone, "Intro. " excluded, and its length here is
            // measured in UTF-16 units.
            EXPECT_EQ(context->size(), 5 + body.size() + 4);
            EXPECT_TRUE(context->startsWith(QStringLiteral("Word e\u0301b")));
        }
    }
}

// With no full stop anywhere, surrounding falls back to 260 UTF-16 units on each side of the
// selection, widened where an edge would split a character.
TEST(SelectionContext, WindowOf260UnitsOnEachSide)
{
    // No sentence ends anywhere, so the context is the window itself.
    const QString selected = QStringLiteral("target");
    struct Case {
        const char *name;
        QString before;
        QString after;
        QString expectedStart;
        QString expectedEnd;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    // Plain letters: `before` is 301 units, and its last 260 are 259 "y" and the space, so the "x"
    // is cut. Split emoji: 39 + 2 + 258 + 1 = 300 units; 260 from the end lands on the emoji's low
    // surrogate, so the window grows by one unit to keep the emoji whole. The combining case keeps
    // "e" with its accent the same way. Text under 260 units is kept whole.
    const Case cases[] = {
        {"edges on plain letters", QStringLiteral("x") + repeated(QStringLiteral("y"), 299) + QStringLiteral(" "),
         QStringLiteral(" ") + repeated(QStringLiteral("z"), 299) + QStringLiteral("w"),
         repeated(QStringLiteral("y"), 259) + QStringLiteral(" "), QStringLiteral(" ") + repeated(QStringLiteral("z"), 259)},
        {"edges split emoji", repeated(QStringLiteral("x"), 39) + emoji + repeated(QStringLiteral("y"), 258) + QStringLiteral(" "),
         QStringLiteral(" ") + repeated(QStringLiteral("z"), 258) + emoji + repeated(QStringLiteral("w"), 39),
         emoji + repeated(QStringLiteral("y"), 258) + QStringLiteral(" "), QStringLiteral(" ") + repeated(QStringLiteral("z"), 258) + emoji},
        {"edges split combining sequences",
         repeated(QStringLiteral("x"), 39) + QStringLiteral("e\u0301") + repeated(QStringLiteral("y"), 258) + QStringLiteral(" "),
         QStringLiteral(" ") + repeated(QStringLiteral("z"), 258) + QStringLiteral("e\u0301") + repeated(QStringLiteral("w"), 39),
         QStringLiteral("e\u0301") + repeated(QStringLiteral("y"), 258) + QStringLiteral(" "),
         QStringLiteral(" ") + repeated(QStringLiteral("z"), 258) + QStringLiteral("e\u0301")},
        {"short text on both sides", QStringLiteral("a "), QStringLiteral(" b"), QStringLiteral("a "), QStringLiteral(" b")},
    };
    for (const Case &c : cases) {
        const std::optional<QString> context = contextOf(field(c.before, selected, c.after));
        // ASSERT leaves the test at the first case without a context, so the dereference below
        // never touches an empty optional.
        ASSERT_TRUE(context.has_value()) << c.name;
        EXPECT_EQ(*context, c.expectedStart + selected + c.expectedEnd) << c.name;
    }
}
