/*
 * Tests three behaviours of VocabularyEntry: text normalization, the key that decides when two
 * entries are the same expression, and search matching. Each test runs a table of cases under
 * SCOPED_TRACE, so a failure names its input. makeEntry varies only source, context and the two
 * languages, and gives every entry a fresh id, so equal keys cannot come from equal ids.
 */
#include "vocabulary/VocabularyEntry.h"

#include <gtest/gtest.h>

namespace {

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// A null context leaves the field absent, while an empty or blank string sets it. The key tests
// depend on telling these apart. The translation is the same for every entry, so it can never
// decide a case.
VocabularyEntry makeEntry(const char *source, const char *context, const char *sourceLanguage = "en",
                          AppLanguage target = AppLanguage::russian)
{
    VocabularyEntry entry;
    entry.id = QUuid::createUuid();
    entry.source = text(source);
    entry.translation = QStringLiteral("перевод");
    entry.sourceLanguage = text(sourceLanguage);
    entry.targetLanguage = target;
    if (context)
        entry.context = text(context);
    return entry;
}

} // namespace

TEST(VocabularyEntry, Normalized)
{
    // The table covers trimming, collapsing any Unicode white space (tabs, no-break and em spaces,
    // line separators) to one space, composing combining marks, and full case folding, where ß and
    // the fi ligature each become several letters. Diacritics such as Ё are kept, a zero-width
    // space counts as a letter, and blank input gives an empty string.
    const char *cases[][2] = {
        {"Take Off", "take off"},
        {"  take \t\n off  ", "take off"},
        {"take\u00A0off", "take off"},          // no-break space
        {"take\u2003\u2028off", "take off"},    // em space, line separator
        {"cafe\u0301", "caf\u00E9"},            // composed
        {"STRASSE", "strasse"},
        {"Straße", "strasse"},                  // folds to several letters
        {"\uFB01x", "fix"},                      // ligature fi
        {"Ёлка", "ёлка"},                       // folds case, keeps diacritics
        {"", ""},
        {" \n ", ""},
        {"a\u200Bb", "a\u200Bb"},               // zero-width space is no white space
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(VocabularyEntry::normalized(text(c[0])), text(c[1]));
    }
}

// Two entries are "the same" here only if their keys compare equal and also hash equal, as a QHash
// key requires.
TEST(VocabularyEntry, KeysIdentifyTheSameExpressionInTheSameSentence)
{
    struct Case {
        const char *name;
        VocabularyEntry a, b;
        bool same;
    };
    // The source and context are compared after normalization; an absent, empty or blank context
    // all count as one. The source language compares without case, and the target language must
    // match exactly. Diacritics still tell keys apart.
    const Case cases[] = {
        {"case, spacing and composition differ", makeEntry("Cafe\u0301  Au lait ", "At the  café."),
         makeEntry(" café au LAIT", "at the cafe\u0301.\n"), true},
        {"absent and empty context", makeEntry("run", nullptr), makeEntry("run", ""), true},
        {"absent and blank context", makeEntry("run", nullptr), makeEntry("run", " \t"), true},
        {"source language in another case", makeEntry("run", nullptr, "EN"), makeEntry("run", nullptr, "en"), true},
        {"sharp s and its capital spelling", makeEntry("Straße", "Die Straße."), makeEntry("STRASSE", "die strasse."), true},
        {"different sentences", makeEntry("run", "I run."), makeEntry("run", "They run."), false},
        {"different target languages", makeEntry("run", nullptr, "en", AppLanguage::german),
         makeEntry("run", nullptr, "en", AppLanguage::french), false},
        {"different source languages", makeEntry("gift", nullptr, "en"), makeEntry("gift", nullptr, "de"), false},
        {"diacritics are kept", makeEntry("resume", nullptr), makeEntry("résumé", nullptr), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.key() == c.b.key(), c.same);
        if (c.same) {
            // Equal keys must hash equal, or a QHash keyed by them would store both entries.
            EXPECT_EQ(qHash(c.a.key()), qHash(c.b.key()));
        }
    }
}

// Search looks through source, translation, context and meaning, folding case and diacritics, so ё
// matches е. It trims the query and treats an empty query as a match for everything. It does not
// strip punctuation ("cv!") and needs the whole query as a substring ("résumés").
TEST(VocabularyEntry, SearchIgnoresCaseAndDiacritics)
{
    VocabularyEntry entry = makeEntry("Résumé", "Send me your CV.");
    entry.translation = text("резюме");
    entry.meaning = text("Краткое описание опыта, всё о ёлке");
    struct Case {
        const char *query;
        bool matches;
    };
    const Case cases[] = {
        {"", true},           {"   \n", true},     {"resume", true},  {"RÉSUMÉ", true},
        {" sum ", true},      {"your cv", true},   {"РЕЗЮМЕ", true},  {"резюмё", true},
        {"елке", true},       {"ЁЛКЕ", true},      {"ёлке", true},    {"cv!", false},
        {"résumés", false},   {"apple", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(entry.matches(text(c.query)), c.matches);
    }
    // With no context and no meaning, only the source and translation can match, and neither
    // contains "x".
    const VocabularyEntry bare = makeEntry("plain", nullptr);
    EXPECT_FALSE(bare.matches(QStringLiteral("x"))) << "absent context and meaning count as empty";
    EXPECT_TRUE(makeEntry("ёж", nullptr).matches(QStringLiteral("Еж")));
    EXPECT_TRUE(makeEntry("Straße", nullptr).matches(QStringLiteral("STRASSE")));
}
