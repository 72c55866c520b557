/*
 * Runs the engine, learning and examples self-checks in process on a scripted model and checks the
 * exact shape of each JSON report. The model answers according to how the system prompt begins.
 * The fixture builds a TranslationEngine whose provision resolves at once and whose loader returns
 * the shared scripted model. run captures standard output and error around one awaited check, and
 * tests read the report and, where needed, the model's recorded calls.
 */
#include "app/EngineSelfCheck.h"
#include "app/ExamplesSelfCheck.h"
#include "app/LearningSelfCheck.h"
#include "engine/TranslationEngine.h"
#include "state/VelmoraError.h"
#include "tests/AwaitBlocking.h"
#include "tests/fakes/ScriptedLanguageModel.h"
#include "tests/fakes/ScriptedModelProvision.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "platform/Log.h"

#include <gtest/gtest.h>

namespace {

using Reply = ScriptedLanguageModel::Reply;
using Call = ScriptedLanguageModel::Call;

struct CheckOutput {
    // Stays -1 unless the awaited check returns a status.
    int status = -1;
    QByteArray output;
    QByteArray error;
};

// The checks' report shapes on successful answers, which no tiny generated
// model can give: the engine here is ready at once and its model answers by
// the kind of request.
class SelfCheckReport : public testing::Test {
protected:
    std::shared_ptr<ScriptedLanguageModel> model = std::make_shared<ScriptedLanguageModel>();
    // Owned by the engine through the unique_ptr below; the raw pointer is kept for resolving it
    // in SetUp. Members are built in declaration order, so model and provision exist before
    // engine.
    ScriptedModelProvision *provision = new ScriptedModelProvision;
    TranslationEngine engine{std::unique_ptr<ModelProvision>(provision),
                             [this](const std::filesystem::path &, std::stop_token) -> std::shared_ptr<LanguageModel> {
                                 return model;
                             }};

    void SetUp() override
    {
        // Resolving before any check lets preparation finish at once.
        provision->answer.resolve(QStringLiteral("/models/scripted"));
        model->setFallback([](const Call &call) {
            // rfind(prefix, 0) == 0 tests whether the system prompt starts with the prefix.
            if (call.system.rfind("You write usage examples", 0) == 0)
                return Reply::text("1. First one.\n2. Second one.\n3. Third one.");
            if (call.system.rfind("Classify", 0) == 0)
                return Reply::text("EXPRESSION");
            // Echoing the user text makes every correction an unchanged copy.
            if (call.system.rfind("Correct the grammar", 0) == 0)
                return Reply::text(call.user); // nothing to correct
            // The padding is meant to be trimmed away: the reports expect "answer".
            return Reply::text(" answer ");
        });
    }

    template <class Check>
    CheckOutput run(Check check)
    {
        // The program's self-checks keep log lines off standard error, as this does.
        const LogCapture log;
        // gtest's capture redirects both streams while the awaited check runs.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        CheckOutput result;
        result.status = awaitBlocking(check());
        result.output = QByteArray::fromStdString(testing::internal::GetCapturedStdout());
        result.error = QByteArray::fromStdString(testing::internal::GetCapturedStderr());
        return result;
    }

    static bool isTime(const QJsonValue &value)
    {
        static const QRegularExpression form(QStringLiteral("^\\d+\\.\\d{3} seconds$"));
        return form.match(value.toString()).hasMatch();
    }
};

TEST_F(SelfCheckReport, EngineReportHasItsSevenKeysInOrder)
{
    const CheckOutput result = run([this] { return runEngineSelfCheck(engine); });
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(result.output.endsWith('}')) << "no trailing newline";
    const QJsonObject report = QJsonDocument::fromJson(result.output).object();
    // keys() comes back sorted, so this checks the set; the loop below checks that the bytes list
    // the keys in that same order.
    EXPECT_EQ(report.keys(), (QStringList{"examples", "examples_time", "preparation_time", "read", "read_time",
                                          "write", "write_time"}));
    qsizetype previous = -1;
    for (const QString &key : report.keys()) {
        // Each key's first quoted occurrence followed by a colon must come after the previous
        // key's.
        const qsizetype at = result.output.indexOf("\"" + key.toUtf8() + "\":");
        EXPECT_GT(at, previous) << key.toStdString() << " out of order";
        previous = at;
    }
    EXPECT_EQ(report.value(QStringLiteral("read")).toString(), QStringLiteral("answer"));
    EXPECT_EQ(report.value(QStringLiteral("write")).toString(), QStringLiteral("answer"));
    for (const char *key : {"preparation_time", "read_time", "write_time", "examples_time"})
        EXPECT_TRUE(isTime(report.value(QLatin1String(key)))) << key;
    const QJsonArray examples = report.value(QStringLiteral("examples")).toArray();
    ASSERT_EQ(examples.size(), 3);
    // "2. Second one." loses its number, and each example sentence is paired with the model's
    // translation.
    EXPECT_EQ(examples[1].toObject(), (QJsonObject{{QStringLiteral("sentence"), QStringLiteral("Second one.")},
                                                   {QStringLiteral("translation"), QStringLiteral("answer")}}));
    EXPECT_LT(result.output.indexOf("\"sentence\""), result.output.indexOf("\"translation\""));

    const auto calls = model->calls();
    // The second and third calls must carry exactly these user texts.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1].user, "let’s call it a day");
    EXPECT_EQ(calls[2].user, "Давай перенесём встречу на завтра.");
}

TEST_F(SelfCheckReport, LearningReportHasSixLearningAndTenProofreadingRecords)
{
    const CheckOutput result = run([this] { return runLearningSelfCheck(engine, false); });
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.error.isEmpty());
    const QJsonArray records = QJsonDocument::fromJson(result.output).array();
    // Six learning records first, then ten proofreading records.
    ASSERT_EQ(records.size(), 16);
    for (int i = 0; i < 6; ++i) {
        const QJsonObject record = records[i].toObject();
        EXPECT_EQ(record.keys(), (QStringList{"context", "meaning", "text", "time", "translation"}));
        EXPECT_EQ(record.value(QStringLiteral("meaning")).toString(), QStringLiteral("answer"));
        EXPECT_TRUE(isTime(record.value(QStringLiteral("time"))));
    }
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("context")).toString(),
              QStringLiteral("She frantically searched for her keys because she was late."));
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(records[i].toObject().keys(), (QStringList{"corrected", "explanation", "original"}));
    EXPECT_EQ(records[6].toObject().value(QStringLiteral("original")).toString(), QStringLiteral("I has a apple."));
    // With the echoed text unchanged, the last proofreading record carries this explanation.
    EXPECT_EQ(records[15].toObject().value(QStringLiteral("explanation")).toString(),
              QString::fromUtf8("Изменений не предложено."));
}

TEST_F(SelfCheckReport, ExamplesReportKeepsGoingAfterAFailedSample)
{
    // Examples that show both passive constructions, so the grammar samples
    // pass their checks; the third sample's translation comes back empty.
    model->setFallback([](const Call &call) {
        if (call.system.rfind("You write usage examples", 0) == 0)
            return Reply::text("1. It has to be done, being late.\n2. It needs to be signed, being urgent.\n"
                               "3. It is to be sent, being ready.");
        if (call.system.rfind("Classify", 0) == 0)
            return Reply::text("EXPRESSION");
        // Only this sample's translation comes back as whitespace alone.
        if (call.user == "have/get something done")
            return Reply::text("  ");
        return Reply::text("answer");
    });
    const CheckOutput result = run([this] { return runExamplesSelfCheck(engine); });
    // One failed sample makes the status 1, but all seven samples still get a record.
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    const QJsonArray records = QJsonDocument::fromJson(result.output).array();
    ASSERT_EQ(records.size(), 7);
    for (int i = 0; i < 7; ++i) {
        const QJsonObject record = records[i].toObject();
        if (i == 2) {
            // The failed sample's record holds only its source and the invalid-response
            // description.
            EXPECT_EQ(record, (QJsonObject{{QStringLiteral("source"), QStringLiteral("have/get something done")},
                                           {QStringLiteral("error"), VelmoraError::invalidResponse().description()}}));
            continue;
        }
        EXPECT_EQ(record.keys(), (QStringList{"examples", "source", "time", "translation"}));
        EXPECT_EQ(record.value(QStringLiteral("examples")).toArray().size(), 3);
    }
}

} // namespace
