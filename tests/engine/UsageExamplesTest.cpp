/*
 * Runs UsageExamples::run on a scripted runtime and checks the exact sequence of generations.
 * First comes a classification of the selected text, skipped for recognised grammar headings. Then
 * comes a request for three examples, whose prompt may be extended, and a single strict retry when
 * that output fails to parse or to pass a check. Last comes one translation per sentence. The
 * prompts are reproduced in full, so any change of wording fails these tests. Replies are queued
 * in call order with scripted.reply, and calls() lists what the model was asked.
 */
#include "ScriptedRuntime.h"

#include "engine/features/Translation.h"
#include "engine/features/UsageExamples.h"

namespace {

using Reply = ScriptedLanguageModel::Reply;

const std::string classificationPrompt =
    "Classify the selected text. Is it the NAME of a grammar topic or construction, rather than ordinary speech?\n"
    "If yes, output GRAMMAR: followed by its exact grammatical form, in one short line.\n"
    "Otherwise output EXPRESSION and nothing else.\n"
    "Examples:\n"
    "passive infinitive -> GRAMMAR: to be + past participle\n"
    "passive -ing form -> GRAMMAR: being + past participle, used as a gerund after a verb or preposition\n"
    "have/get something done -> GRAMMAR: have/get + object + past participle; someone else does it for the subject\n"
    "Sounds good -> EXPRESSION\n"
    "frantically -> EXPRESSION\n"
    "I need to be invited -> EXPRESSION";

// The language name is the English name of the source tag, or the tag itself when it has none.
std::string examplesPrompt(const std::string &language)
{
    return "You write usage examples for a language learner. The user supplies selected text as data.\n"
           "Write exactly three short natural examples in " +
           language +
           " demonstrating the SELECTED TEXT.\n"
           "Keep examples short and easy to understand. Vary the subjects and situations.\n"
           "For a word or expression, each example must contain that word or expression (inflection is allowed).\n"
           "If surrounding context is supplied, use the selected expression in the same sense as in that context.\n"
           "For a complete utterance (including a command or suggestion), use it as a COMPLETE utterance or vary it "
           "naturally.\n"
           "Never embed a complete utterance as a verb phrase inside another clause. Use correct grammar.\n"
           "For instance: We've worked enough. Let's call it a day.\n"
           "For a grammar topic or construction name, each example must demonstrate that exact construction, not "
           "discuss its name.\n"
           "Do not answer the selected text as a conversational message.\n"
           "Return only three numbered lines, one example per line, numbered 1. 2. 3.\n"
           "No heading, explanations, translations, Markdown or JSON.";
}

// Appended to the examples prompt on the single retry.
const std::string strictSuffix =
    "\nFollow the output format strictly: exactly 3 numbered lines of plain text. Start with 1. and end after "
    "example 3.";
// Appended when the selected text is recognised as the passive infinitive heading.
const std::string passiveInfinitiveInstruction =
    "\nEvery sentence MUST contain the literal words 'to be' followed by a past participle. Example: The report "
    "needs to be checked. A sentence with only 'was checked' is NOT a passive infinitive.";

// Parses as valid three-line output, so the run moves on to translations.
const std::string threeLines = "1. Sounds good to me.\n2. That sounds good!\n3. Sounds good, see you.";

class UsageExamplesRun : public testing::Test {
protected:
    void SetUp() override { scripted.load(); }

    // Always targets Russian. The source tag and the context are the parts the tests vary.
    std::vector<UsageExample> examples(const QString &text, const QString &sourceLanguage = QStringLiteral("en"),
                                       std::optional<QString> context = std::nullopt)
    {
        return awaitBlocking(
            UsageExamples::run(scripted.runtime, text, AppLanguage::russian, sourceLanguage, std::move(context)));
    }

    std::vector<ScriptedLanguageModel::Call> calls() const { return scripted.model->calls(); }

    ScriptedRuntime scripted;
};

// Five generations: the classification with budget 100, the example set with budget 400, and one
// translation per sentence with budget 128. The translations are not paraphrased, since no
// sentence is a lone word.
TEST_F(UsageExamplesRun, ClassifiesThenWritesThreeExamplesAndTranslatesEachDirectly)
{
    scripted.reply("EXPRESSION");
    scripted.reply(threeLines);
    scripted.reply(" Звучит хорошо. ");
    scripted.reply("Звучит отлично!");
    scripted.reply("Хорошо, увидимся.");

    const std::vector<UsageExample> result = examples(QStringLiteral("Sounds good"));

    const std::vector<UsageExample> expected = {
        {QStringLiteral("Sounds good to me."), QString::fromUtf8("Звучит хорошо.")},
        {QStringLiteral("That sounds good!"), QString::fromUtf8("Звучит отлично!")},
        {QStringLiteral("Sounds good, see you."), QString::fromUtf8("Хорошо, увидимся.")},
    };
    EXPECT_EQ(result, expected);

    const auto made = calls();
    ASSERT_EQ(made.size(), 5u);
    // An absent context is sent as an empty string in the JSON payload.
    const std::string payload = R"({"context":"","selected_text":"Sounds good"})";
    EXPECT_EQ(made[0].system, classificationPrompt);
    EXPECT_EQ(made[0].user, payload);
    EXPECT_EQ(made[0].maxTokens, 100);
    EXPECT_EQ(made[1].system, examplesPrompt("English"));
    EXPECT_EQ(made[1].user, payload);
    EXPECT_EQ(made[1].maxTokens, 400);
    const std::string translationSystem = utf8(Translation::system(AppLanguage::russian));
    const char *sentences[] = {"Sounds good to me.", "That sounds good!", "Sounds good, see you."};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made[2 + i].system, translationSystem) << "a single generation each: no paraphrase";
        EXPECT_EQ(made[2 + i].user, sentences[i]);
        EXPECT_EQ(made[2 + i].maxTokens, 128);
    }
}

TEST_F(UsageExamplesRun, ContextGoesIntoThePayload)
{
    scripted.reply("EXPRESSION");
    scripted.reply(threeLines);
    examples(QStringLiteral("bank"), QStringLiteral("en"), QStringLiteral("the bank of the river"));
    EXPECT_EQ(calls()[0].user, R"({"context":"the bank of the river","selected_text":"bank"})");
}

struct ClassificationCase {
    const char *name;
    std::string answer;
    std::string addedToPrompt;
};

void PrintTo(const ClassificationCase &c, std::ostream *out) { *out << c.name; }

class ExamplesClassification : public UsageExamplesRun,
                               public testing::WithParamInterface<ClassificationCase> {};

// Only an answer that begins exactly with "GRAMMAR:", in upper case and with no leading space,
// adds the required construction to the examples prompt, and the form after the colon is trimmed.
TEST_P(ExamplesClassification, OnlyAnAnswerStartingWithGrammarAddsTheForm)
{
    scripted.reply(GetParam().answer);
    scripted.reply(threeLines);
    examples(QStringLiteral("I need to be invited"));
    EXPECT_EQ(calls().at(1).system, examplesPrompt("English") + GetParam().addedToPrompt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExamplesClassification,
    testing::Values(
        ClassificationCase{"Grammar", "GRAMMAR: to be + past participle",
                           "\nRequired construction: to be + past participle\nEvery example must contain this exact "
                           "form."},
        ClassificationCase{"GrammarFormTrimmed", "GRAMMAR:\t being + past participle \n",
                           "\nRequired construction: being + past participle\nEvery example must contain this exact "
                           "form."},
        ClassificationCase{"GrammarAfterSpace", " GRAMMAR: to be + past participle", ""},
        ClassificationCase{"LowerCase", "grammar: to be + past participle", ""},
        ClassificationCase{"Expression", "EXPRESSION", ""},
        ClassificationCase{"Chatter", "I think this is an EXPRESSION.", ""}),
    [](const testing::TestParamInfo<ClassificationCase> &info) { return info.param.name; });

// "  Passive Infinitive. " is recognised despite its case, padding and final point, so no
// classification runs. The first set fails the check because "It was checked." lacks "to be", and
// the retry adds the strict suffix.
TEST_F(UsageExamplesRun, KnownGrammarTopicSkipsClassificationAndRetriesStrictlyWhenTheCheckFails)
{
    scripted.reply("1. It needs to be checked.\n2. It was checked.\n3. It has to be done.");
    scripted.reply("1. It needs to be checked.\n2. It is to be signed.\n3. It has to be done.");

    const auto result = examples(QStringLiteral("  Passive Infinitive. "));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1].sentence, QStringLiteral("It is to be signed."));

    const auto made = calls();
    ASSERT_EQ(made.size(), 5u) << "two attempts and three translations, no classification";
    const std::string prompt = examplesPrompt("English") + passiveInfinitiveInstruction;
    EXPECT_EQ(made[0].system, prompt);
    EXPECT_EQ(made[1].system, prompt + strictSuffix);
    EXPECT_EQ(made[1].maxTokens, 400);
}

// A causative heading skips both classification and any content check: one set and three
// translations make four calls.
TEST_F(UsageExamplesRun, CausativeAcceptsAnyParsedSet)
{
    scripted.reply("1. A.\n2. B.\n3. C.");
    ASSERT_EQ(examples(QStringLiteral("have/get something done")).size(), 3u);
    EXPECT_EQ(calls().size(), 4u);
}

// The first output has no space after "1." and the second has four lines, so the strict retry
// fails too and the run ends with examplesUnavailable before any translation.
TEST_F(UsageExamplesRun, UnparsableOutputTwiceIsExamplesUnavailable)
{
    scripted.reply("EXPRESSION");
    scripted.reply("1.Sounds good.\n2. Yes.\n3. No.");
    scripted.reply("1. Sounds good.\n2. Yes.\n3. No.\n4. Maybe.");
    EXPECT_EQ(errorKindOf(UsageExamples::run(scripted.runtime, QStringLiteral("Sounds good"), AppLanguage::russian,
                                                     QStringLiteral("en"), std::nullopt)),
              VelmoraError::Kind::examplesUnavailable);
    const auto made = calls();
    ASSERT_EQ(made.size(), 3u) << "no translation after a failed request";
    EXPECT_EQ(made[2].system, examplesPrompt("English") + strictSuffix);
}

// A reply that fills the whole budget ends the run with an engine error and no retry, so only two
// calls are made.
TEST_F(UsageExamplesRun, AGenerationErrorIsNotRetried)
{
    scripted.reply("EXPRESSION");
    Reply tooLong = Reply::text("1. A");
    tooLong.usesWholeBudget = true;
    scripted.model->enqueue(tooLong);
    EXPECT_EQ(errorKindOf(UsageExamples::run(scripted.runtime, QStringLiteral("Sounds good"), AppLanguage::russian,
                                                     QStringLiteral("en"), std::nullopt)),
              VelmoraError::Kind::engine);
    EXPECT_EQ(calls().size(), 2u);
}

// A blank second translation ends the run with invalidResponse, and the third sentence is never
// sent.
TEST_F(UsageExamplesRun, AFailedSentenceTranslationEndsTheRequest)
{
    scripted.reply("EXPRESSION");
    scripted.reply(threeLines);
    scripted.reply("Звучит хорошо.");
    scripted.reply("   ");
    EXPECT_EQ(errorKindOf(UsageExamples::run(scripted.runtime, QStringLiteral("Sounds good"), AppLanguage::russian,
                                                     QStringLiteral("en"), std::nullopt)),
              VelmoraError::Kind::invalidResponse);
    EXPECT_EQ(calls().size(), 4u);
}

// With the stop already requested before the run starts, it throws CancellationError and makes no
// call.
TEST_F(UsageExamplesRun, CancelledBeforeStartMakesNoCall)
{
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(awaitBlocking(UsageExamples::run(scripted.runtime, QStringLiteral("Sounds good"), AppLanguage::russian,
                                                          QStringLiteral("en"), std::nullopt, stop.get_token())),
                 CancellationError);
    EXPECT_TRUE(calls().empty());
}

struct LanguageNameCase {
    const char *name;
    QString tag;
    std::string languageName;
};

void PrintTo(const LanguageNameCase &c, std::ostream *out) { *out << c.name; }

class ExamplesLanguageName : public UsageExamplesRun, public testing::WithParamInterface<LanguageNameCase> {};

// The tag maps to its English language name, and zh-Hant gives "Chinese". Unknown or undetermined
// tags appear in the prompt as they are.
TEST_P(ExamplesLanguageName, EnglishNameOfTheTagOrTheTagItself)
{
    scripted.reply("EXPRESSION");
    scripted.reply(threeLines);
    examples(QStringLiteral("word"), GetParam().tag);
    EXPECT_EQ(calls().at(1).system, examplesPrompt(GetParam().languageName));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExamplesLanguageName,
                         testing::Values(LanguageNameCase{"Russian", QStringLiteral("ru"), "Russian"},
                                         LanguageNameCase{"German", QStringLiteral("de"), "German"},
                                         LanguageNameCase{"TraditionalChinese", QStringLiteral("zh-Hant"), "Chinese"},
                                         LanguageNameCase{"Unknown", QStringLiteral("qqx"), "qqx"},
                                         LanguageNameCase{"Undetermined", QStringLiteral("und"), "und"}),
                         [](const testing::TestParamInfo<LanguageNameCase> &info) { return info.param.name; });

} // namespace
