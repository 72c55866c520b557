#pragma once

#include "app/Controller.h"
#include "engine/TranslationEngine.h"
#include "platform/Log.h"
#include "tests/IsolatedHome.h"
#include "tests/QtPrinters.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/fakes/FakeTargetApplication.h"
#include "tests/fakes/FakeUserInterface.h"
#include "tests/fakes/ScriptedLanguageModel.h"
#include "tests/fakes/ScriptedModelProvision.h"
#include "vocabulary/VocabularyStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline void PrintTo(const PopupState::Phase &phase, std::ostream *out)
{
    static const char *const names[] = {"loading", "ready", "failure"};
    *out << names[phase.value()];
    if (phase.value() == PopupState::Phase::failure)
        *out << "(" << phase.message().toStdString() << ")";
}

// The controller launched on the fake desktop: an editor in front with
// "hello to everyone" selected in "Say hello to everyone. Bye.", a user
// whose clipboard holds "mine", a model that is ready and answers by the
// kind of request, and windows that only record.
class ControllerScene : public testing::Test {
public:
    using Reply = ScriptedLanguageModel::Reply;
    using Call = ScriptedLanguageModel::Call;
    using Phase = PopupState::Phase;
    using Mode = PopupState::Mode;

    static constexpr qint64 editorPid = 4242;

    void SetUp() override
    {
        QFile::remove(VocabularyStore::defaultURL());
        editor.bringToFront();
        select(QStringLiteral("hello to everyone"));
        editor.field->rectangle = QRectF(100, 200, 40, 18);
        fake.clipboard.contents = usersClipboard;
        model->setFallback([](const Call &call) { return answer(call); });
        provision->answer.resolve(QStringLiteral("/models/scripted"));
    }

    // A model download that is still running.
    void keepDownloading()
    {
        if (!provisionOwner) {
            auto fresh = std::make_unique<ScriptedModelProvision>();
            provision = fresh.get();
            provisionOwner = std::move(fresh);
        }
        provision->renew();
    }

    void TearDown() override
    {
        if (controller)
            controller->requests().renew();
        // Lets every cancelled task reach its end before the fakes go.
        runFor(50);
    }

    // The model's answers: a translation names its target and repeats the
    // text; a correction fixes "has"; examples and explanations are fixed.
    static Reply answer(const Call &call)
    {
        const QString system = QString::fromStdString(call.system);
        const QString user = QString::fromStdString(call.user);
        if (system.startsWith(QStringLiteral("Translate to ")))
            return Reply::text(QStringLiteral("[%1] %2").arg(system.section(u'.', 0, 0).mid(13), user).toStdString());
        if (system.startsWith(QStringLiteral("You write usage examples")))
            return Reply::text("1. First one.\n2. Second one.\n3. Third one.");
        if (system.startsWith(QStringLiteral("Classify")))
            return Reply::text("EXPRESSION");
        if (system.startsWith(QStringLiteral("Correct the grammar")))
            return Reply::text(QString(user).replace(QStringLiteral(" has "), QStringLiteral(" have ")).toStdString());
        return Reply::text("A friendly greeting.");
    }

    // Launches as a returning user (the home window stays closed), and
    // waits until the model is ready unless told otherwise.
    void launch(const QStringList &arguments = {QStringLiteral("velmora")}, bool firstRun = false,
                bool waitForModel = true)
    {
        if (!firstRun)
            settings.setValue(QStringLiteral("hasLaunched"), true);
        if (!provisionOwner) { // launched before: a fresh model store
            auto fresh = std::make_unique<ScriptedModelProvision>();
            provision = fresh.get();
            provision->answer.resolve(QStringLiteral("/models/scripted"));
            provisionOwner = std::move(fresh);
        }
        auto engine = std::make_unique<TranslationEngine>(
            std::move(provisionOwner),
            [this](const std::filesystem::path &, std::stop_token) -> std::shared_ptr<LanguageModel> { return model; });
        controller = std::make_unique<Controller>(fake.platform(), std::move(engine), settings, ui);
        controller->launch(arguments);
        if (!waitForModel)
            return;
        ASSERT_TRUE(runUntil([this] {
            return controller->engine().status().phase().kind == LocalModelStatus::Phase::Kind::ready;
        }));
        // The dictionary is read on a worker and refuses changes until then;
        // a loaded machine can still be reading it once the model is ready.
        ASSERT_TRUE(runUntil([this] { return !controller->vocabulary().isLoading(); }));
        model->clearCalls();
        fake.journal.entries.clear();
    }

    void select(const QString &text)
    {
        editor.field->show(QStringLiteral("Say "), text, QStringLiteral(" to you. Bye."));
    }

    // Runs the event loop until `done` holds, at most five seconds.
    static bool runUntil(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    static void runFor(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    PopupState &state() { return controller->state(); }
    bool isReady() { return state().phase() == Phase::makeReady(); }
    bool hasFailed() { return state().phase().value() == Phase::failure; }
    bool settled() { return state().phase() != Phase::makeLoading(); }

    QStringList logged() const
    {
        QStringList lines;
        for (const QString &line : log.messages())
            lines.append(line);
        return lines;
    }
    QStringList loggedEvents(const QString &event) const { return logged().filter(QRegularExpression(u'^' + event)); }

    // The saved entries as the vocabulary file holds them.
    QJsonArray savedEntries() const
    {
        QFile file(VocabularyStore::defaultURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("entries")).toArray();
    }

    size_t generations(const QString &systemStart) const
    {
        size_t count = 0;
        for (const Call &call : model->calls())
            count += QString::fromStdString(call.system).startsWith(systemStart);
        return count;
    }

    const std::vector<ClipboardItem> usersClipboard{ClipboardItem{
        {QStringLiteral("text/html"), QByteArrayLiteral("<b>mine</b>")},
        {ClipboardFormat::plainText, QByteArrayLiteral("mine")},
    }};

    LogCapture log;
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("Velmora.conf")), QSettings::IniFormat};
    FakePlatform fake;
    FakeTargetApplication editor{fake, editorPid};
    FakeUserInterface ui{fake.journal, fake.workspace};
    std::shared_ptr<ScriptedLanguageModel> model = std::make_shared<ScriptedLanguageModel>();
    std::unique_ptr<ModelProvision> provisionOwner = std::make_unique<ScriptedModelProvision>();
    ScriptedModelProvision *provision = static_cast<ScriptedModelProvision *>(provisionOwner.get());
    std::unique_ptr<Controller> controller;
};
