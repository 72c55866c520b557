/*
 * Writes three example sentences for a selection and translates each into the native language. run
 * first settles whether the selection names a grammar construction, either when
 * GrammarConstruction::fromHeading yields one or from a classification call, and folds that into
 * the examples prompt. generateSentences then tries a normal prompt and a strict one. sentencesOf
 * parses each output into exactly three numbered, distinct sentences, which the construction's
 * check, if any, must accept. Each accepted sentence is translated through Translation::run, one
 * after another.
 */
#include "UsageExamples.h"

#include "async/Cancellation.h"
#include "engine/GrammarConstruction.h"
#include "engine/LocalRuntime.h"
#include "engine/PromptPayload.h"
#include "engine/features/Translation.h"
#include "state/VelmoraError.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

namespace UsageExamples {

namespace {

constexpr int classificationBudget = 100;
constexpr int examplesBudget = 400;
const QString grammarAnswer = QStringLiteral("GRAMMAR:");

// Every Unicode newline character: LF, VT, FF, CR, NEL, LINE and PARAGRAPH
// SEPARATOR.
const QRegularExpression &lineBreak()
{
    // A CRLF pair matches twice and leaves an empty piece between them, which sentencesOf drops as
    // blank.
    static const QRegularExpression pattern(QStringLiteral("[\\x{000A}-\\x{000D}\\x{0085}\\x{2028}\\x{2029}]"));
    return pattern;
}

// Case and diacritics folded: decompose, drop the combining marks, fold case.
QString folded(const QString &text)
{
    QString out;
    // Decomposing first lets an accent split off as a non-spacing mark, so "Café" becomes "cafe".
    // Sentences that differ only in accents or case therefore count as the same.
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

std::optional<QStringList> sentencesOf(const QString &output)
{
    QStringList lines;
    for (const QString &piece : output.split(lineBreak())) {
        const QString line = piece.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    // Blank lines are dropped before counting, so exactly three non-blank lines are needed; a
    // heading line or a fourth example fails the output.
    if (lines.size() != 3)
        return std::nullopt;

    QStringList sentences;
    QSet<QString> seen;
    for (int i = 0; i < lines.size(); ++i) {
        const QString prefix = QString::number(i + 1) + QStringLiteral(". ");
        // Prefixes must be "1. ", "2. ", "3. " in that order, including the space, so "1) Hi" or
        // "1.Hi" fails the whole output.
        if (!lines[i].startsWith(prefix))
            return std::nullopt;
        const QString sentence = lines[i].mid(prefix.size()).trimmed();
        // A sentence that folds to one already seen rejects the whole set: "Hi there" followed by
        // "hi there" fails on the second line.
        if (sentence.isEmpty() || seen.contains(folded(sentence)))
            return std::nullopt;
        seen.insert(folded(sentence));
        sentences.append(sentence);
    }
    return sentences;
}

} // namespace

QString cacheKey(const QString &text, const QString &language, AppLanguage native,
                 const std::optional<QString> &context)
{
    // The key holds the source language and the native id along with text and context, so changing
    // either language misses the stored examples. An absent context keys like an empty one.
    return PromptPayload::encode({
        {QStringLiteral("operation"), QStringLiteral("usage_examples")},
        {QStringLiteral("source_language"), language},
        {QStringLiteral("translation_language"), native.id()},
        {QStringLiteral("requirements"),
         QStringLiteral("Create exactly THREE distinct short, natural examples using the selected expression in its "
                        "original language. Use varied realistic everyday or work situations. For a full sentence, "
                        "show useful variations of that sentence. No explanations, numbering, or Markdown inside the "
                        "fields.")},
        {QStringLiteral("text"), text},
        {QStringLiteral("context"), context.value_or(QString())},
    });
}

QString classificationSystem()
{
    return QStringList{
        QStringLiteral("Classify the selected text. Is it the NAME of a grammar topic or construction, rather than "
                       "ordinary speech?"),
        QStringLiteral("If yes, output GRAMMAR: followed by its exact grammatical form, in one short line."),
        QStringLiteral("Otherwise output EXPRESSION and nothing else."),
        QStringLiteral("Examples:"),
        QStringLiteral("passive infinitive -> GRAMMAR: to be + past participle"),
        QStringLiteral("passive -ing form -> GRAMMAR: being + past participle, used as a gerund after a verb or "
                       "preposition"),
        QStringLiteral("have/get something done -> GRAMMAR: have/get + object + past participle; someone else does "
                       "it for the subject"),
        QStringLiteral("Sounds good -> EXPRESSION"),
        QStringLiteral("frantically -> EXPRESSION"),
        QStringLiteral("I need to be invited -> EXPRESSION"),
    }
        .join(QLatin1Char('\n'));
}

QString system(const QString &languageName)
{
    return QStringList{
        QStringLiteral("You write usage examples for a language learner. The user supplies selected text as data."),
        QStringLiteral("Write exactly three short natural examples in ") + languageName +
            QStringLiteral(" demonstrating the SELECTED TEXT."),
        QStringLiteral("Keep examples short and easy to understand. Vary the subjects and situations."),
        QStringLiteral("For a word or expression, each example must contain that word or expression (inflection is "
                       "allowed)."),
        QStringLiteral("If surrounding context is supplied, use the selected expression in the same sense as in that "
                       "context."),
        QStringLiteral("For a complete utterance (including a command or suggestion), use it as a COMPLETE utterance "
                       "or vary it naturally."),
        QStringLiteral("Never embed a complete utterance as a verb phrase inside another clause. Use correct "
                       "grammar."),
        QStringLiteral("For instance: We've worked enough. Let's call it a day."),
        QStringLiteral("For a grammar topic or construction name, each example must demonstrate that exact "
                       "construction, not discuss its name."),
        QStringLiteral("Do not answer the selected text as a conversational message."),
        QStringLiteral("Return only three numbered lines, one example per line, numbered 1. 2. 3."),
        QStringLiteral("No heading, explanations, translations, Markdown or JSON."),
    }
        .join(QLatin1Char('\n'));
}

QString requiredConstruction(const QString &form)
{
    return QStringLiteral("\nRequired construction: ") + form +
           QStringLiteral("\nEvery example must contain this exact form.");
}

QString strictFormat()
{
    return QStringLiteral("\nFollow the output format strictly: exactly 3 numbered lines of plain text. Start with 1. "
                          "and end after example 3.");
}

QString englishLanguageName(const QString &tag)
{
    // Only the primary subtag is looked up, so "pt-BR" and "pt_BR" both use "pt". A code QLocale
    // does not know comes back as the tag itself.
    const QString code = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return tag;
    return QLocale::languageToString(language);
}

QStringList parse(const QString &output)
{
    std::optional<QStringList> sentences = sentencesOf(output);
    if (!sentences)
        throw VelmoraError::examplesUnavailable();
    // Applies the same format rules as generateSentences, but one failing output throws at once
    // instead of retrying.
    return *sentences;
}

QCoro::Task<QStringList> generateSentences(std::function<bool(const QStringList &)> validate,
                                           std::function<QCoro::Task<QString>(Attempt)> generateAttempt,
                                           std::stop_token stop)
{
    // Two attempts in fixed order; what Attempt::strict changes is decided by generateAttempt.
    static constexpr Attempt attempts[] = {Attempt::normal, Attempt::strict};
    for (const Attempt attempt : attempts) {
        // Stop is checked before and after each call, so a stop during generation is noticed
        // before the output is parsed.
        checkCancellation(stop);
        const QString output = co_await generateAttempt(attempt);
        checkCancellation(stop);
        // A refused first output only triggers the strict attempt.
        const std::optional<QStringList> sentences = sentencesOf(output);
        // validate runs only on well-formed sentences. If the strict attempt fails too, the loop
        // ends in examplesUnavailable.
        if (sentences && validate(*sentences))
            co_return *sentences;
    }
    throw VelmoraError::examplesUnavailable();
}

QCoro::Task<std::vector<UsageExample>> run(LocalRuntime &runtime, QString text, AppLanguage native,
                                           QString sourceLanguage, std::optional<QString> context,
                                           std::stop_token stop)
{
    const QString payload = PromptPayload::encode(
        {{QStringLiteral("selected_text"), text}, {QStringLiteral("context"), context.value_or(QString())}});
    // A recognised heading skips the classification call. answer then stays empty, so only the
    // construction's own instruction is added.
    const std::optional<GrammarConstruction> construction = GrammarConstruction::fromHeading(text);

    QString answer;
    if (!construction)
        answer = co_await runtime.generate(classificationSystem(), payload, classificationBudget, false, stop);

    // sourceLanguage is a tag such as "en", turned into an English language name for the prompt.
    QString examplesSystem = system(englishLanguageName(sourceLanguage));
    // Exactly "GRAMMAR:" at the very start; anything else ("EXPRESSION",
    // chatter) adds nothing.
    if (answer.startsWith(grammarAnswer))
        examplesSystem += requiredConstruction(answer.mid(grammarAnswer.size()).trimmed());
    if (construction)
        examplesSystem += QLatin1Char('\n') + construction->instruction();

    // Named, not temporaries: they must outlive every suspension of the loop.
    const std::function<bool(const QStringList &)> accepts = [construction](const QStringList &sentences) {
        // With no construction, any well-formed set of three sentences passes.
        return !construction || construction->accepts(sentences);
    };
    // examplesSystem, payload and stop are copied into the lambda, while runtime is held by
    // reference, so the runtime must outlive the whole generation.
    const std::function<QCoro::Task<QString>(Attempt)> attempt =
        [&runtime, examplesSystem, payload, stop](Attempt attempt) {
            // The strict attempt differs only by the appended format reminder; the payload and the
            // 400-token budget stay the same.
            const QString attemptSystem =
                attempt == Attempt::strict ? examplesSystem + strictFormat() : examplesSystem;
            return runtime.generate(attemptSystem, payload, examplesBudget, false, stop);
        };
    const QStringList sentences = co_await generateSentences(accepts, attempt, stop);

    std::vector<UsageExample> result;
    // Sentences are translated one at a time, in order, with no context, so none is paraphrased
    // first. A stop between them ends the loop before the next call.
    for (const QString &sentence : sentences) {
        checkCancellation(stop);
        const TranslationResult translated =
            co_await Translation::run(runtime, sentence, native, sourceLanguage, std::nullopt, stop);
        result.push_back(UsageExample{sentence, translated.translation});
    }
    co_return result;
}

} // namespace UsageExamples
