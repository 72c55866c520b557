/*
 * Turns an English explanation into the user's native language with one model call. When the
 * target is English it only trims the input and does not call the model.
 */
#include "LocalizedExplanation.h"

#include "engine/LocalRuntime.h"

#include <QStringList>

namespace LocalizedExplanation {

QString system(const QString &languageName)
{
    return QStringList{
        QStringLiteral("Translate this language-learning explanation into clear, simple ") + languageName +
            QLatin1Char('.'),
        QStringLiteral("Keep quoted English words, example sentences and grammar formulas in English."),
        QStringLiteral("Preserve the meaning exactly; do not add emotions, examples, rules or commentary."),
        QStringLiteral("Output only the translated explanation."),
    }
        .join(QLatin1Char('\n'));
}

QCoro::Task<QString> run(LocalRuntime &runtime, QString english, AppLanguage language, std::stop_token stop)
{
    // English needs only trimming; any other language asks the model with the fixed 300-token
    // budget and trims the model's output.
    if (language == AppLanguage::english)
        co_return english.trimmed();
    const QString output = co_await runtime.generate(system(language.englishName()), english, budget, false, stop);
    co_return output.trimmed();
}

} // namespace LocalizedExplanation
