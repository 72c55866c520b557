// Usage examples: three sentences in the expression's own language, checked
// strictly, each translated into the user's native language.
#include "LocalRuntime.h"

#include "async/Cancellation.h"
#include "engine/ExampleSentences.h"
#include "engine/GrammarConstruction.h"
#include "engine/LearningPrompts.h"
#include "engine/TranslationPrompt.h"

#include <QLocale>

namespace {

constexpr int classificationBudget = 100;
constexpr int examplesBudget = 400;
const QString grammarAnswer = QStringLiteral("GRAMMAR:");

// The English name of a language tag ("en" → "English"); the tag itself
// when it names no language.
QString englishLanguageName(const QString &tag)
{
    const QString code = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return tag;
    return QLocale::languageToString(language);
}

} // namespace

QCoro::Task<std::vector<UsageExample>> LocalRuntime::examples(QString text, AppLanguage native,
                                                              QString sourceLanguage, std::optional<QString> context,
                                                              std::stop_token stop)
{
    const QString payload = TranslationPrompt::encode(
        {{QStringLiteral("selected_text"), text}, {QStringLiteral("context"), context.value_or(QString())}});
    const std::optional<GrammarConstruction> construction = GrammarConstruction::fromHeading(text);

    QString answer;
    if (!construction)
        answer = co_await generate(LearningPrompts::classification(), payload, classificationBudget, false, stop);

    QString system = LearningPrompts::examples(englishLanguageName(sourceLanguage));
    // Exactly "GRAMMAR:" at the very start; anything else ("EXPRESSION",
    // chatter) adds nothing.
    if (answer.startsWith(grammarAnswer))
        system += LearningPrompts::requiredConstruction(answer.mid(grammarAnswer.size()).trimmed());
    if (construction)
        system += QLatin1Char('\n') + construction->instruction();

    // Named, not temporaries: they must outlive every suspension of the loop.
    const std::function<bool(const QStringList &)> accepts = [construction](const QStringList &sentences) {
        return !construction || construction->accepts(sentences);
    };
    const std::function<QCoro::Task<QString>(ExampleSentences::Attempt)> attempt =
        [this, system, payload, stop](ExampleSentences::Attempt attempt) {
            const QString attemptSystem =
                attempt == ExampleSentences::Attempt::strict ? system + LearningPrompts::strictFormat() : system;
            return generate(attemptSystem, payload, examplesBudget, false, stop);
        };
    const QStringList sentences = co_await ExampleSentences::generate(accepts, attempt, stop);

    std::vector<UsageExample> result;
    for (const QString &sentence : sentences) {
        checkCancellation(stop);
        const TranslationResult translated = co_await translate(sentence, native, sourceLanguage, std::nullopt, stop);
        result.push_back(UsageExample{sentence, translated.translation});
    }
    co_return result;
}
