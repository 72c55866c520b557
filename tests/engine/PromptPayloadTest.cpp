/*
 * Checks that PromptPayload::encode gives compact JSON with sorted keys, escaped slashes,
 * non-ASCII characters left as they are and control characters escaped. It also checks that each
 * output parses back with Qt's JSON reader to the same field values.
 */
#include "engine/PromptPayload.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(PromptPayload, EncodesCompactSortedJson)
{
    const struct {
        const char *name;
        // QMap keeps its keys sorted, so the initialiser order of a case does not affect the
        // expected key order.
        QMap<QString, QString> fields;
        const char *json;
    } cases[] = {
        {"keys sorted, no white space",
         {{"selected_text", "bank"}, {"context", "On the bank."}},
         R"({"context":"On the bank.","selected_text":"bank"})"},
        {"slash escaped", {{"selected_text", "and/or"}}, R"({"selected_text":"and\/or"})"},
        {"non-ASCII as is", {{"text", QString::fromUtf8("Привет — 你好 😀")}}, "{\"text\":\"Привет — 你好 😀\"}"},
        {"quotes and backslashes", {{"text", "say \"hi\" C:\\dir"}}, R"({"text":"say \"hi\" C:\\dir"})"},
        {"control characters",
         {{"text", QString::fromUtf8("a\nb\tc\rd\x01" "e\x1f")}},
         R"({"text":"a\nb\tc\rd\u0001e\u001f"})"},
        {"empty values and no fields", {{"context", ""}}, R"({"context":""})"},
        {"no fields", {}, "{}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString json = PromptPayload::encode(c.fields);
        EXPECT_EQ(json, QString::fromUtf8(c.json));
        QJsonParseError error;
        const QJsonObject parsed = QJsonDocument::fromJson(json.toUtf8(), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError);
        // With no fields this loop does nothing, and only the parse check applies.
        for (auto field = c.fields.cbegin(); field != c.fields.cend(); ++field)
            EXPECT_EQ(parsed.value(field.key()).toString(), field.value()) << "round trip of " << field.key().toStdString();
    }
}
