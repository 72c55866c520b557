#include "LocalRuntime.h"

#include "async/Cancellation.h"
#include "async/Completion.h"
#include "engine/LlmLanguageModel.h"
#include "engine/TranslationPrompt.h"
#include "platform/VelmoraClock.h"
#include "state/VelmoraError.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <atomic>

namespace {

struct QualityRow {
    const char *text;
    AppLanguage::Case target;
};

constexpr QualityRow qualityTable[] = {
    {"let’s call it a day", AppLanguage::russian},
    {"I'm on the fence about it.", AppLanguage::russian},
    {"Could you give me a hand?", AppLanguage::russian},
    {"We need to get the ball rolling.", AppLanguage::russian},
    {"That doesn't ring a bell.", AppLanguage::russian},
    {"We worked all morning and finished by noon.", AppLanguage::russian},
    {"The house was to be renovated next week.", AppLanguage::russian},
    {"The documents were to be submitted by Friday.", AppLanguage::russian},
    {"She frantically searched through the drawer for her lost keys.", AppLanguage::russian},
    {"They had the house painted last weekend.", AppLanguage::russian},
    {"Давай перенесём встречу на завтра.", AppLanguage::english},
    {"Я пока не готов принять решение.", AppLanguage::english},
    {"Не мог бы ты прислать мне отчёт до пятницы?", AppLanguage::english},
    {"Спасибо за помощь. Я отвечу завтра.", AppLanguage::english},
};

constexpr int paraphraseBudget = 100;
constexpr int warmUpBudget = 2;

// True when the text is exactly one word: one non-empty piece between
// white-space characters.
bool isSingleWord(const QString &text)
{
    int pieces = 0;
    bool inPiece = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            ++pieces;
        }
    }
    return pieces == 1;
}

// Queued onto the main thread, where every caller of the runtime lives.
template <class Function>
void onMainThread(Function function)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(function), Qt::QueuedConnection);
}

} // namespace

QJsonObject QualityRecord::toJson() const
{
    return QJsonObject{{QStringLiteral("source"), source},
                       {QStringLiteral("translation"), translation},
                       {QStringLiteral("time"), time}};
}

// One model call as the main thread sees it. The worker only sets `stop`'s
// reader side and posts events; everything else is touched on the main thread.
struct LocalRuntime::Generation {
    std::atomic<bool> stop{false};
    std::string output;
    LanguageModel::CompletionRecord record;
    Completion<void> finished;
};

int LocalRuntime::translationBudget(const QString &text)
{
    const qint64 bytes = text.toUtf8().size();
    return int(std::clamp<qint64>(2 * bytes, 128, 4096));
}

LocalRuntime::LocalRuntime() : LocalRuntime(LlmLanguageModel::load) {}

LocalRuntime::LocalRuntime(LanguageModelLoader loader) : m_loader(std::move(loader)) {}

LocalRuntime::~LocalRuntime()
{
    for (const auto &weak : m_generations) {
        if (auto generation = weak.lock())
            generation->stop = true;
    }
}

QCoro::Task<> LocalRuntime::load(QString directory, std::stop_token stop)
{
    if (m_model)
        co_return;

    // The loader keeps no reusable scratch memory between generations, so
    // there is no buffer cache to cap before loading.
    Completion<std::shared_ptr<LanguageModel>> loaded;
    m_executor.post([loader = m_loader, path = std::filesystem::path(QFile::encodeName(directory).toStdString()),
                     loaded]() mutable {
        try {
            std::shared_ptr<LanguageModel> model = loader(path);
            onMainThread([loaded, model]() mutable { loaded.resolve(std::move(model)); });
        } catch (...) {
            onMainThread([loaded, error = std::current_exception()]() mutable { loaded.fail(error); });
        }
    });
    // Loading is not abandoned half-way; a stop request takes effect at the
    // warm-up's first check, which then drops the model.
    m_model = co_await loaded.wait();

    try {
        co_await generate(QStringLiteral("Translate to English. Output only the translation."),
                          QString::fromUtf8("Привет"), warmUpBudget, true, stop);
    } catch (...) {
        m_model.reset();
        throw;
    }
}

QCoro::Task<QString> LocalRuntime::generate(QString system, QString user, int maxTokens, bool allowTruncation,
                                            std::stop_token stop)
{
    checkCancellation(stop);
    if (!m_model)
        throw VelmoraError::engine(QString::fromUtf8("Velmora ещё готовится к работе."));
    checkCancellation(stop);

    auto generation = std::make_shared<Generation>();
    std::erase_if(m_generations, [](const auto &weak) { return weak.expired(); });
    m_generations.push_back(generation);

    m_executor.post([model = m_model, generation, system = system.toStdString(), user = user.toStdString(),
                     maxTokens] {
        try {
            const auto record = model->generate(
                system, user, maxTokens,
                [&generation](std::string_view chunk) {
                    onMainThread([generation, text = std::string(chunk)] { generation->output += text; });
                },
                generation->stop);
            onMainThread([generation, record] {
                generation->record = record;
                generation->finished.resolve();
            });
        } catch (...) {
            onMainThread([generation, error = std::current_exception()] { generation->finished.fail(error); });
        }
    });

    {
        // Abandoning the request stops the model before its next token.
        std::stop_callback abandon(stop, [generation] { generation->stop = true; });
        co_await generation->finished.wait(stop);
    }
    checkCancellation(stop);

    // Stopping exactly at the budget counts as truncated even when the model
    // had finished: the two cannot be told apart.
    if (generation->record.generatedTokens >= maxTokens && !allowTruncation)
        throw VelmoraError::engine(
            QString::fromUtf8("Фрагмент слишком длинный. Выдели предложение или абзац покороче."));
    co_return QString::fromStdString(generation->output);
}

QCoro::Task<TranslationResult> LocalRuntime::translate(QString text, AppLanguage target, QString sourceLanguage,
                                                       std::optional<QString> context, std::stop_token stop)
{
    const QString system = TranslationPrompt::translationSystem(target);
    const int budget = translationBudget(text);

    QString output;
    if (context && isSingleWord(text)) {
        const QString payload = TranslationPrompt::encode(
            {{QStringLiteral("selected_text"), text}, {QStringLiteral("context"), *context}});
        const QString paraphrase =
            co_await generate(TranslationPrompt::paraphraseSystem(), payload, paraphraseBudget, false, stop);
        output = co_await generate(system, paraphrase, budget, false, stop);
    } else {
        output = co_await generate(system, text, budget, false, stop);
    }

    const QString translation = output.trimmed();
    if (translation.isEmpty())
        throw VelmoraError::invalidResponse();
    co_return TranslationResult{translation, sourceLanguage};
}

QCoro::Task<std::vector<QualityRecord>> LocalRuntime::qualityTest(std::stop_token stop)
{
    std::vector<QualityRecord> records;
    for (const QualityRow &row : qualityTable) {
        const QString text = QString::fromUtf8(row.text);
        const VelmoraClock::Instant start = VelmoraClock::now();
        const TranslationResult result =
            co_await translate(text, AppLanguage(row.target), QStringLiteral("und"), std::nullopt, stop);
        const VelmoraClock::Span elapsed = start.duration(VelmoraClock::now());
        records.push_back({text, result.translation, elapsed.description()});
    }
    co_return records;
}
