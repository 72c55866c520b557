// Meaning and proofreading: English from the model first, then the
// explanation localised into the user's native language.
#include "LocalRuntime.h"

#include "engine/LearningPrompts.h"
#include "engine/TranslationPrompt.h"
#include "state/VelmoraError.h"

namespace {

// The token budget for each English answer: the meaning in explain() and the list of corrections
// in proofread().
constexpr int explanationBudget = 180;
// The token budget for carrying an English explanation into another language.
constexpr int localizationBudget = 300;

} // namespace

// Two model calls, an English meaning and then its localisation. Both run with allowTruncation
// false, so an answer that reaches its budget throws instead of returning cut short.
QCoro::Task<QString> LocalRuntime::explain(QString text, std::optional<QString> context, AppLanguage native,
                                           std::stop_token stop)
{
    // An absent context is encoded as an empty string, so absent and empty give the same payload.
    const QString payload = TranslationPrompt::encode(
        {{QStringLiteral("selected_text"), text}, {QStringLiteral("context"), context.value_or(QString())}});
    const QString english = co_await generate(LearningPrompts::meaning(), payload, explanationBudget, false, stop);
    const QString result = co_await localizeExplanation(english, native, stop);
    // Only the trimmed localised text is checked, so an answer of only white space also counts as
    // unavailable.
    if (result.isEmpty())
        throw VelmoraError::meaningUnavailable();
    co_return result;
}

QCoro::Task<ProofreadingResult> LocalRuntime::proofread(QString text, AppLanguage native, std::stop_token stop)
{
    // The user's text itself, not a payload: the model corrects what it sees.
    const QString output =
        co_await generate(LearningPrompts::proofreading(), text, translationBudget(text), false, stop);
    // Throws proofreadingUnavailable for output that is not a usable correction.
    const QString corrected = ProofreadingResult::validate(text, output);
    // The original is trimmed before the comparison, so a correction that differs only in
    // surrounding white space counts as no change and skips both later model calls.
    if (corrected == text.trimmed())
        co_return ProofreadingResult{text, corrected, QString::fromUtf8("Изменений не предложено.")};

    // The encoded object lists "corrected" before "original", in ascending key order.
    const QString payload =
        TranslationPrompt::encode({{QStringLiteral("original"), text}, {QStringLiteral("corrected"), corrected}});
    const QString english =
        co_await generate(LearningPrompts::corrections(), payload, explanationBudget, false, stop);
    const QString explanation = co_await localizeExplanation(english, native, stop);
    co_return ProofreadingResult{text, corrected, explanation};
}

QCoro::Task<QString> LocalRuntime::localizeExplanation(QString text, AppLanguage language, std::stop_token stop)
{
    // English needs no model call; the text is only trimmed, as the localised output is.
    if (language == AppLanguage::english)
        co_return text.trimmed();
    const QString output = co_await generate(LearningPrompts::localization(language.englishName()), text,
                                             localizationBudget, false, stop);
    co_return output.trimmed();
}
