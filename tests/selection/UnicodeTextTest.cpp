/*
 * Checks UnicodeText's text helpers with table-driven cases. characterCount counts grapheme
 * clusters rather than UTF-16 units or code points. trimmedOfPunctuation strips punctuation from
 * the two ends only. equivalent compares strings under canonical equivalence.
 */
#include "tests/QtPrinters.h"
#include "selection/UnicodeText.h"

#include <gtest/gtest.h>

TEST(UnicodeText, CharacterCountCountsWhatTheUserSees)
{
    // Each pair is an input and the number of clusters a user sees. Counting storage units gives
    // larger numbers: the joined family is five code points and eight UTF-16 units (2+1+2+1+2),
    // yet it counts as one.
    const std::pair<QString, qsizetype> cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("Привет"), 6},
        {QStringLiteral("\U0001F44B\U0001F3FD"), 1},                          // emoji + skin tone
        {QStringLiteral("e\u0301"), 1},                                      // combining acute
        {QStringLiteral("\U0001F1F7\U0001F1FA"), 1},                          // flag
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1},    // family, joined
        {QStringLiteral("a\r\nb"), 3},                                       // CR LF is one
    };
    for (const auto &[text, count] : cases)
        EXPECT_EQ(UnicodeText::characterCount(text), count) << text.toStdString();
}

TEST(UnicodeText, TrimmedOfPunctuation)
{
    // Punctuation inside the text survives, as the comma in "wait, what" shows. An input made only
    // of punctuation collapses to an empty string.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Hello."), QStringLiteral("Hello")},
        {QStringLiteral("«Привет!»"), QStringLiteral("Привет")},
        {QStringLiteral("...wait, what?!"), QStringLiteral("wait, what")},
        {QStringLiteral("\"e\u0301\""), QStringLiteral("e\u0301")},
        {QStringLiteral("\U0001F44D!"), QStringLiteral("\U0001F44D")}, // an emoji is no punctuation
        {QStringLiteral(" x. "), QStringLiteral(" x. ")},              // white space is not punctuation
        {QStringLiteral("?!"), QString()},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(UnicodeText::trimmedOfPunctuation(text), expected) << text.toStdString();
}

TEST(UnicodeText, EquivalenceIsCanonical)
{
    EXPECT_TRUE(UnicodeText::equivalent(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")));
    // Both sides decompose to the same letter followed by the same two marks once canonical
    // ordering is applied, so the order in which the marks were written must not matter.
    EXPECT_TRUE(UnicodeText::equivalent(QStringLiteral("\u1E0B\u0323"), QStringLiteral("\u1E0D\u0307")));
    EXPECT_FALSE(UnicodeText::equivalent(QStringLiteral("\uFB01"), QStringLiteral("fi"))) << "compatibility only";
    EXPECT_FALSE(UnicodeText::equivalent(QStringLiteral("a"), QStringLiteral("A")));
}
