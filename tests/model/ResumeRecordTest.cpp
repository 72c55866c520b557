/*
 * Checks that ResumeRecord survives a JSON round trip, and that fromJson returns an empty result
 * instead of throwing for any record it should not rely on. The record holds an address, a
 * validator, a received-byte count, the path of the bytes file and an optional total.
 */
#include "model/ResumeRecord.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

TEST(ResumeRecord, JsonRoundTripWithAndWithoutTheTotal)
{
    // Runs once with a total and once without, so both a present and an absent totalSize must
    // survive.
    for (const std::optional<qint64> total : {std::optional<qint64>(2263022417), std::optional<qint64>()}) {
        const ResumeRecord record{QStringLiteral("https://hub.example/a/b/resolve/0123/model.safetensors"),
                                  QStringLiteral("\"etag\""), 123456, QStringLiteral("/data/model.safetensors.incoming"),
                                  total};
        EXPECT_EQ(ResumeRecord::fromJson(record.toJson()), record);
    }
}

TEST(ResumeRecord, RecordsThatCannotBeTrustedAreAbsent)
{
    // Fields shared by the cases. Unlike the manifest hashes, a null total is refused here, so
    // leaving the key out is the only way to omit it.
    const QByteArray base = R"("address": "a", "validator": "\"v\"", "bytesFile": "f")";
    const QList<std::pair<const char *, QByteArray>> cases = {
        {"not JSON", "{"},
        {"an array", "[]"},
        {"no count", "{" + base + "}"},
        {"negative count", "{" + base + R"(, "bytesReceived": -1})"},
        {"fractional count", "{" + base + R"(, "bytesReceived": 1.5})"},
        {"count beyond exact numbers", "{" + base + R"(, "bytesReceived": 1e300})"},
        {"empty validator", R"({"address": "a", "validator": "", "bytesFile": "f", "bytesReceived": 1})"},
        {"total below the count", "{" + base + R"(, "bytesReceived": 10, "totalSize": 9})"},
        {"total as text", "{" + base + R"(, "bytesReceived": 10, "totalSize": "20"})"},
        {"total null", "{" + base + R"(, "bytesReceived": 10, "totalSize": null})"},
    };
    for (const auto &[name, json] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ResumeRecord::fromJson(json));
    }
}

} // namespace
