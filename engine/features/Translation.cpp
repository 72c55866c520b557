/*
 * Translates a selection with one model call, or two when a single word with a context is first
 * paraphrased. The token budget is sized from the selection.
 */
#include "Translation.h"

#include "engine/LocalRuntime.h"
#include "engine/features/Paraphrase.h"
#include "state/TranslationGuidance.h"
#include "state/VelmoraError.h"

#include <algorithm>

namespace Translation {

QString system(AppLanguage target)
{
    return QStringLiteral("Translate to ") + target.englishName() + QStringLiteral(". Output only the translation. ") +
           translationGuidance(target);
}

int budget(const QString &text)
{
    const qint64 bytes = text.toUtf8().size();
    // For example, "hello" (5 bytes) gets 128, a 1000-byte text gets 2000, and a 3000-byte text
    // gets 4096.
    return int(std::clamp<qint64>(2 * bytes, 128, 4096));
}

QCoro::Task<TranslationResult> run(LocalRuntime &runtime, QString text, AppLanguage target, QString sourceLanguage,
                                   std::optional<QString> context, std::stop_token stop)
{
    // The budget comes from the selection even when its paraphrase is sent.
    const int tokens = budget(text);
    QString input = text;
    // Any present context counts, even an empty one, and the paraphrase is sent exactly as the
    // model returned it.
    if (context && Paraphrase::isSingleWord(text))
        input = co_await Paraphrase::run(runtime, text, *context, stop);
    const QString output = co_await runtime.generate(system(target), input, tokens, false, stop);

    const QString translation = output.trimmed();
    if (translation.isEmpty())
        throw VelmoraError::invalidResponse();
    co_return TranslationResult{translation, sourceLanguage};
}

} // namespace Translation
