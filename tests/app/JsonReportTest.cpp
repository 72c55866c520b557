/*
 * Pins the bytes JsonReport::serialize gives an array of one object. The output is indented, ends
 * at the closing bracket with no newline, lists keys in sorted order, keeps non-ASCII text as raw
 * UTF-8 and parses back to the same object.
 */
#include "app/JsonReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(JsonReport, SortedPrettyNoTrailingNewline)
{
    QJsonObject row;
    row.insert(QStringLiteral("translation"), QStringLiteral("Привет / мир"));
    row.insert(QStringLiteral("source"), QStringLiteral("Hello"));
    row.insert(QStringLiteral("time"), QStringLiteral("0.123 seconds"));
    const QByteArray bytes = JsonReport::serialize(QJsonArray{row});
    EXPECT_FALSE(bytes.endsWith('\n'));
    EXPECT_TRUE(bytes.endsWith(']'));
    EXPECT_TRUE(bytes.contains('\n')) << "pretty-printed";
    // The keys were inserted as translation, source, time, so the byte positions prove that the
    // output is sorted.
    const int source = bytes.indexOf("\"source\""), time = bytes.indexOf("\"time\""),
              translation = bytes.indexOf("\"translation\"");
    EXPECT_LT(source, time);
    EXPECT_LT(time, translation);
    EXPECT_TRUE(bytes.contains(QStringLiteral("Привет").toUtf8())) << "non-ASCII stays as UTF-8";
    EXPECT_EQ(QJsonDocument::fromJson(bytes).array().first().toObject(), row);
}
