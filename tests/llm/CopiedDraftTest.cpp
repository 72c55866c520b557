/*
 * Checks that CopiedDraft guesses the next tokens by finding where the end of an answer occurs in
 * a source and copying what followed it there, and how the guess length adapts. The first test
 * builds a fresh draft for each table row and calls after(answer, limit). The second test feeds
 * checked(guessed, right) between guesses on one draft and watches the length double, drop to the
 * number that were right, or fall to one. The second argument of checked is how many of the
 * guessed tokens were right.
 */
#include "llm/CopiedDraft.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Tokens = std::vector<int32_t>;

Tokens guess(llm::CopiedDraft &draft, const Tokens &answer, int limit)
{
    // Copies whatever range after() returns into a vector so EXPECT_EQ can compare it and print
    // it.
    const auto tokens = draft.after(answer, limit);
    return Tokens(tokens.begin(), tokens.end());
}

TEST(CopiedDraftTest, GuessesWhatFollowedTheLongestRunOfTheAnswersEnd)
{
    const struct {
        const char *name;
        Tokens source, answer;
        int limit;
        Tokens expected;
    } cases[] = {
        {"the last token found once", {1, 2, 3, 4, 5}, {9, 2}, 8, {3, 4, 5}},
        {"a longer run wins over a later single token", {7, 1, 2, 8, 1, 3, 9}, {7, 1}, 8, {2, 8, 1, 3}},
        {"without a longer run, the last place", {7, 1, 2, 8, 1, 3, 9}, {6, 1}, 8, {3, 9}},
        {"runs longer than looked up still match their end", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5}, 8, {6, 7}},
        {"cut at the limit", {1, 2, 3, 4, 5}, {1}, 2, {2, 3}},
        {"nothing when the token is not in the source", {1, 2, 3}, {4}, 8, {}},
        {"nothing when the source ends with it", {1, 2, 3}, {3}, 8, {}},
        {"nothing for an empty answer", {1, 2, 3}, {}, 8, {}},
        {"nothing without room", {1, 2, 3}, {1}, 0, {}},
        {"nothing from an empty source", {}, {1}, 8, {}},
    };
    // Each row gets its own draft, so no row inherits a guess length that an earlier row changed;
    // a fresh draft guesses at most 4 tokens, which is why a limit of 8 still gives {2, 8, 1, 3}.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        llm::CopiedDraft draft(test.source);
        EXPECT_EQ(guess(draft, test.answer, test.limit), test.expected);
    }
}

TEST(CopiedDraftTest, GuessesGrowWhileRightAndShrinkWhenWrong)
{
    // Source 0..99 holds token 0 once, so every guess can copy as far as the limit of 100 allows,
    // and the length seen is the draft's own.
    Tokens source(100);
    for (int i = 0; i < 100; ++i)
        source[size_t(i)] = i;
    llm::CopiedDraft draft(source);
    auto length = [&] { return guess(draft, {0}, 100).size(); };
    EXPECT_EQ(length(), 4u);
    draft.checked(4, 4);
    EXPECT_EQ(length(), 8u);
    draft.checked(8, 8);
    EXPECT_EQ(length(), 16u);
    // Part of a guess right: as many as were right next time.
    draft.checked(16, 5);
    EXPECT_EQ(length(), 5u);
    // The first one wrong: the answer no longer copies; one is cheap to try.
    draft.checked(5, 0);
    EXPECT_EQ(length(), 1u);
    draft.checked(1, 1);
    EXPECT_EQ(length(), 2u);
    // A step without guesses changes nothing.
    draft.checked(0, 0);
    EXPECT_EQ(length(), 2u);
}

} // namespace
