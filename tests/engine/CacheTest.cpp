/*
 * Tests the translation caches. Every field of TranslationCacheKey, including an absent context
 * versus an empty one, makes a different key. LruCache evicts the least recently used entry, one
 * per insertion, and both reads and reinsertions refresh an entry. BoundedCache instead empties
 * itself when one more insertion would pass its capacity.
 */
#include "engine/BoundedCache.h"
#include "engine/LruCache.h"
#include "engine/TranslationCacheKey.h"

#include <gtest/gtest.h>

namespace {

// Fixes the target and model, so each test varies only the text and the context.
TranslationCacheKey keyOf(const QString &text, std::optional<QString> context = std::nullopt)
{
    return TranslationCacheKey{text, AppLanguage::russian, QStringLiteral("rev1"), std::move(context)};
}

TEST(TranslationCacheKey, EveryFieldTellsKeysApart)
{
    const TranslationCacheKey base = keyOf(QStringLiteral("bank"));
    TranslationCacheKey otherTarget = base;
    otherTarget.target = AppLanguage::english;
    TranslationCacheKey otherModel = base;
    otherModel.model = QStringLiteral("rev2");
    const TranslationCacheKey emptyContext = keyOf(QStringLiteral("bank"), QString());
    const TranslationCacheKey withContext = keyOf(QStringLiteral("bank"), QStringLiteral("river bank"));

    LruCache<TranslationCacheKey, int> cache(64);
    // insert takes the value first and the key second.
    cache.insert(1, base);
    // The trailing-space variant misses too, so the text is compared exactly, not trimmed.
    for (const auto &other : {otherTarget, otherModel, emptyContext, withContext, keyOf(QStringLiteral("bank "))})
        EXPECT_FALSE(cache.value(other).has_value());
    EXPECT_EQ(cache.value(keyOf(QStringLiteral("bank"))), 1);

    cache.insert(2, emptyContext);
    EXPECT_EQ(cache.value(keyOf(QStringLiteral("bank"), QString())), 2) << "empty context is its own key";
    // std::nullopt and an empty QString are separate keys, so the entries with values 1 and 2
    // coexist.
    EXPECT_EQ(cache.value(base), 1) << "absent context still finds its own entry";
}

TEST(LruCache, EvictsTheLeastRecentlyUsedOnePerInsertion)
{
    LruCache<TranslationCacheKey, int> cache(64);
    cache.insert(0, keyOf(QStringLiteral("kept")));
    cache.insert(0, keyOf(QStringLiteral("dropped")));
    // 2 + 62 = 64 entries fill the cache exactly, so nothing is evicted yet.
    for (int i = 0; i < 62; ++i)
        cache.insert(i, keyOf(QString::number(i)));
    EXPECT_EQ(cache.size(), 64);
    // Reading "kept" refreshes it, leaving "dropped" as the oldest entry that has not been read.
    ASSERT_TRUE(cache.value(keyOf(QStringLiteral("kept")))) << "reading refreshes the entry";

    // The 65th key evicts a single entry, "dropped", and the size stays at 64.
    cache.insert(99, keyOf(QStringLiteral("new")));
    EXPECT_EQ(cache.size(), 64);
    EXPECT_FALSE(cache.value(keyOf(QStringLiteral("dropped")))) << "oldest unread entry goes first";
    EXPECT_TRUE(cache.value(keyOf(QStringLiteral("kept"))));
    EXPECT_TRUE(cache.value(keyOf(QStringLiteral("0"))));
}

TEST(LruCache, AnUnreadEntryLastsExactlyCapacityMinusOneOtherInsertions)
{
    LruCache<QString, int> cache(64);
    cache.insert(1, QStringLiteral("target"));
    // "target" plus 63 others makes 64 entries, the capacity, so it survives. In the second cache
    // the 64th other key is the 65th entry, and it evicts "target".
    for (int i = 0; i < 63; ++i)
        cache.insert(i, QString::number(i));
    EXPECT_EQ(cache.value(QStringLiteral("target")), 1);

    LruCache<QString, int> unread(64);
    unread.insert(1, QStringLiteral("target"));
    for (int i = 0; i < 64; ++i)
        unread.insert(i, QString::number(i));
    EXPECT_FALSE(unread.value(QStringLiteral("target")));
}

TEST(LruCache, ReinsertingReplacesAndRefreshes)
{
    LruCache<QString, int> cache(2);
    cache.insert(1, QStringLiteral("a"));
    cache.insert(2, QStringLiteral("b"));
    // Reinserting "a" replaces 1 with 3 and makes "a" the newest entry, so "c" evicts "b" from the
    // full two-entry cache.
    cache.insert(3, QStringLiteral("a"));
    cache.insert(4, QStringLiteral("c"));
    EXPECT_EQ(cache.size(), 2);
    EXPECT_EQ(cache.value(QStringLiteral("a")), 3);
    EXPECT_FALSE(cache.value(QStringLiteral("b")));
    EXPECT_EQ(cache.value(QStringLiteral("c")), 4);
}

TEST(BoundedCache, StartsOverWhenOneMoreWouldExceedTheBound)
{
    for (const int capacity : {32, 64}) {
        BoundedCache<int> cache(capacity);
        for (int i = 0; i < capacity; ++i)
            cache.insert(i, QString::number(i));
        EXPECT_EQ(cache.size(), capacity);
        EXPECT_EQ(cache.value(QStringLiteral("0")), 0);

        // With capacity entries stored, one more first clears the cache and then stores itself,
        // leaving a size of 1 rather than evicting one entry.
        cache.insert(-1, QStringLiteral("one more"));
        EXPECT_EQ(cache.size(), 1) << capacity;
        EXPECT_FALSE(cache.value(QStringLiteral("0")));
        EXPECT_EQ(cache.value(QStringLiteral("one more")), -1);
    }
}

} // namespace
