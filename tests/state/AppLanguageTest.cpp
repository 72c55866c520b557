/*
 * Pins AppLanguage's case table: twelve entries in a fixed order, each with its code, native name
 * and English name. It also checks that fromRawValue accepts only the exact lower-case code.
 */
#include "state/AppLanguage.h"

#include <gtest/gtest.h>

TEST(AppLanguage, TableOrderAndNames)
{
    // Rows follow the order of allCases(), so row i is compared with case i. The columns are raw
    // code, native name and English name.
    const char *expected[][3] = {
        {"ru", "Русский", "Russian"},       {"en", "Английский", "English"},  {"de", "Немецкий", "German"},
        {"fr", "Французский", "French"},    {"es", "Испанский", "Spanish"},   {"it", "Итальянский", "Italian"},
        {"pt", "Португальский", "Portuguese"}, {"zh", "Китайский", "Chinese"}, {"ja", "Японский", "Japanese"},
        {"ko", "Корейский", "Korean"},      {"tr", "Турецкий", "Turkish"},    {"uk", "Украинский", "Ukrainian"},
    };
    const auto &all = AppLanguage::allCases();
    ASSERT_EQ(all.size(), 12u);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i][0]);
        EXPECT_EQ(all[i].rawValue(), QString::fromUtf8(expected[i][0]));
        EXPECT_EQ(all[i].id(), all[i].rawValue());
        EXPECT_EQ(all[i].name(), QString::fromUtf8(expected[i][1]));
        EXPECT_EQ(all[i].englishName(), QString::fromUtf8(expected[i][2]));
        EXPECT_EQ(AppLanguage::fromRawValue(all[i].rawValue()), all[i]);
    }
}

TEST(AppLanguage, ConversionIsExactAndCaseSensitive)
{
    // Upper or mixed case, surrounding spaces, longer forms, the empty string and region variants
    // each yield no value.
    for (const char *raw : {"RU", "En", " ru", "ru ", "rus", "", "russian", "zh-Hans", "en_US"}) {
        SCOPED_TRACE(raw);
        EXPECT_FALSE(AppLanguage::fromRawValue(QString::fromUtf8(raw)).has_value());
    }
}
