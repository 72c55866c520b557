/*
 * Tests PopupState through its change notifications as well as its values. NotificationRecorder
 * captures the names of notified properties in order. That lets the tests pin two things: each
 * setter notifies even for an equal value, and reset, resetForProofreading and
 * beginTranslationRetry assign fields in an exact order. dirty and expectClearedByReset bracket
 * each reset test. The first moves every field off its initial value, so the second can show that
 * the reset actually cleared it.
 */
#include "state/PopupState.h"

#include "tests/NotificationRecorder.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

namespace {

using Mode = PopupState::Mode;
using Phase = PopupState::Phase;

// These are the property names in the order a plain reset notifies them. The proofreading reset
// and the translation retry are both checked against this same sequence, so reordering the
// assignments in reset breaks three tests.
const QStringList resetOrder = {
    "source", "translation", "sourceLanguage", "targetLanguage", "phase", "examples", "expanded", "examplesLoading",
    "examplesError", "notice", "mode", "copied", "isDemo", "context", "meaning", "meaningExpanded", "meaningLoading",
    "meaningError", "proofreadingExplanation", "correctionApplied", "applyingCorrection", "savedEntryID",
    "canApplyCorrection",
};

// Fills every field with something other than its initial value.
void dirty(PopupState &state)
{
    // Every value here differs from what a fresh instance holds. For example, target "DE" differs
    // from the initial "RU" and source language "fr" from "AUTO". A reset that skipped any field
    // therefore leaves a trace.
    state.setPhase(Phase::makeFailure(QStringLiteral("boom")));
    state.setSource(QStringLiteral("old"));
    state.setTranslation(QStringLiteral("старый"));
    state.setSourceLanguage(QStringLiteral("fr"));
    state.setTargetLanguage(QStringLiteral("DE"));
    state.setContext(QStringLiteral("an old sentence"));
    state.setMode(Mode::replacement);
    state.setMeaning(QStringLiteral("значение"));
    state.setMeaningExpanded(true);
    state.setMeaningLoading(true);
    state.setMeaningError(QStringLiteral("ошибка"));
    state.setProofreadingExplanation(QStringLiteral("пояснение"));
    state.setCorrectionApplied(true);
    state.setApplyingCorrection(true);
    state.setCanApplyCorrection(true);
    state.setSavedEntryID(QUuid::createUuid());
    state.setExamples({{QStringLiteral("A sentence."), QStringLiteral("Предложение.")}});
    state.setExpanded(true);
    state.setExamplesLoading(true);
    state.setExamplesError(QStringLiteral("нет примеров"));
    state.setNotice(QStringLiteral("заметка"));
    state.setCopied(true);
    state.setIsDemo(true);
}

// Everything a reset clears, independent of its arguments.
void expectClearedByReset(const PopupState &state)
{
    // Source, languages and mode are left out here because each reset sets them from its own
    // arguments.
    EXPECT_EQ(state.translation(), QString());
    EXPECT_EQ(state.phase(), Phase::makeLoading());
    EXPECT_EQ(state.context(), std::nullopt);
    EXPECT_EQ(state.meaning(), std::nullopt);
    EXPECT_FALSE(state.meaningExpanded());
    EXPECT_FALSE(state.meaningLoading());
    EXPECT_EQ(state.meaningError(), std::nullopt);
    EXPECT_EQ(state.proofreadingExplanation(), QString());
    EXPECT_FALSE(state.correctionApplied());
    EXPECT_FALSE(state.applyingCorrection());
    EXPECT_FALSE(state.canApplyCorrection());
    EXPECT_EQ(state.savedEntryID(), std::nullopt);
    EXPECT_TRUE(state.examples().isEmpty());
    EXPECT_FALSE(state.expanded());
    EXPECT_FALSE(state.examplesLoading());
    EXPECT_EQ(state.examplesError(), std::nullopt);
    EXPECT_EQ(state.notice(), std::nullopt);
    EXPECT_FALSE(state.copied());
    EXPECT_FALSE(state.isDemo());
}

} // namespace

TEST(PopupState, FreshInstance)
{
    const PopupState state;
    expectClearedByReset(state);
    EXPECT_EQ(state.source(), QString());
    // The fresh languages are strings, not AppLanguage values: the source is "AUTO" and the target
    // is upper-case "RU".
    EXPECT_EQ(state.sourceLanguage(), "AUTO");
    EXPECT_EQ(state.targetLanguage(), "RU");
    EXPECT_EQ(state.mode(), Mode::translation);
    EXPECT_FALSE(state.replacing());
}

TEST(PopupState, EveryFieldNotifiesOnceOnAnAssignmentOfAnEqualValue)
{
    PopupState state;
    NotificationRecorder recorder(&state);
    const QMetaObject *meta = state.metaObject();
    QStringList fields;
    // The loop walks only the properties PopupState declares itself, starting at propertyOffset so
    // QObject's own are skipped. Each is written back with the value it already holds, so the
    // recorder must list every one exactly once, in declaration order.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        fields.append(QString::fromLatin1(property.name()));
        ASSERT_TRUE(property.write(&state, property.read(&state))) << property.name();
    }
    // There are 23 declared properties, the same as the length of resetOrder.
    EXPECT_EQ(fields.size(), 23);
    EXPECT_EQ(recorder.names(), fields);
}

TEST(PopupState, PhasesCompareByCaseAndMessage)
{
    EXPECT_EQ(Phase::makeFailure("a"), Phase::makeFailure("a"));
    EXPECT_NE(Phase::makeFailure("a"), Phase::makeFailure("b"));
    // Equality looks at the case and the message together. A failure with an empty message still
    // differs from loading, and a default-constructed Phase equals loading.
    EXPECT_NE(Phase::makeFailure(""), Phase::makeLoading());
    EXPECT_NE(Phase::makeReady(), Phase::makeLoading());
    EXPECT_EQ(Phase(), Phase::makeLoading());
}

TEST(PopupState, ReplacingSwitchesBetweenTranslationAndReplacement)
{
    struct Case {
        Mode before;
        bool written;
        Mode after;
    };
    // setReplacing maps true to replacement and false to translation, whatever the previous mode
    // was, so proofreading is left either way. The assertion on the recorder shows that only
    // "mode" is notified, even when the value stays the same.
    const Case cases[] = {
        {Mode::translation, true, Mode::replacement},   {Mode::translation, false, Mode::translation},
        {Mode::replacement, false, Mode::translation},  {Mode::replacement, true, Mode::replacement},
        {Mode::proofreading, false, Mode::translation}, {Mode::proofreading, true, Mode::replacement},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.before) << " <- " << c.written);
        PopupState state;
        state.setMode(c.before);
        NotificationRecorder recorder(&state);
        state.setReplacing(c.written);
        EXPECT_EQ(state.mode(), c.after);
        EXPECT_EQ(state.replacing(), c.after == Mode::replacement);
        EXPECT_EQ(recorder.names(), QStringList{"mode"});
    }
}

TEST(PopupState, ResetAssignsEveryFieldOnceInOrder)
{
    // Both flag values produce the same notification order. Only the resulting mode differs.
    for (bool replacing : {false, true}) {
        SCOPED_TRACE(replacing);
        PopupState state;
        dirty(state);
        NotificationRecorder recorder(&state);
        // AppLanguage::chinese appears as upper-case "ZH" in targetLanguage, while sourceLanguage
        // returns to "AUTO".
        state.reset(QStringLiteral("selected text"), AppLanguage::chinese, replacing);
        EXPECT_EQ(recorder.names(), resetOrder);
        expectClearedByReset(state);
        EXPECT_EQ(state.source(), "selected text");
        EXPECT_EQ(state.sourceLanguage(), "AUTO");
        EXPECT_EQ(state.targetLanguage(), "ZH");
        EXPECT_EQ(state.mode(), replacing ? Mode::replacement : Mode::translation);
    }
}

TEST(PopupState, ResetForProofreading)
{
    PopupState state;
    dirty(state);
    NotificationRecorder recorder(&state);
    state.resetForProofreading(QString());
    // The proofreading reset notifies the full plain-reset order and then "mode" and
    // "sourceLanguage" a second time. The source language ends as lower-case "en" and the target
    // as upper-case "EN".
    EXPECT_EQ(recorder.names(), resetOrder + QStringList({"mode", "sourceLanguage"}));
    expectClearedByReset(state);
    EXPECT_EQ(state.source(), QString());
    EXPECT_EQ(state.mode(), Mode::proofreading);
    EXPECT_EQ(state.sourceLanguage(), "en");
    EXPECT_EQ(state.targetLanguage(), "EN");
}

TEST(PopupState, BeginTranslationRetry)
{
    struct Case {
        const char *name;
        const char *target;
        Mode mode;
        AppLanguage expected;
        const char *expectedTarget;
    };
    // The retry turns the stored target string back into an AppLanguage by matching it in lower
    // case, falling back to Russian when nothing matches. It then resets with that language.
    // Traced: "Uk" matches ukrainian and the target is rewritten as "UK"; "XX" and "" both give
    // russian and "RU". The mode always ends as translation.
    const Case cases[] = {
        {"keeps the target of a translation", "DE", Mode::translation, AppLanguage::german, "DE"},
        {"replacement continues as plain translation", "FR", Mode::replacement, AppLanguage::french, "FR"},
        {"proofreading continues as plain translation", "EN", Mode::proofreading, AppLanguage::english, "EN"},
        {"the target is matched in lower case", "Uk", Mode::translation, AppLanguage::ukrainian, "UK"},
        {"two letters that are no code fall back to Russian", "XX", Mode::translation, AppLanguage::russian, "RU"},
        {"an empty target falls back to Russian", "", Mode::replacement, AppLanguage::russian, "RU"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PopupState state;
        dirty(state);
        // Source, target and mode are set after dirty so the retry has known values to carry over.
        // The failure phase from dirty must still be cleared.
        state.setSource(QStringLiteral("retry me"));
        state.setTargetLanguage(QString::fromUtf8(c.target));
        state.setMode(c.mode);
        // The recorder is attached only now, so the setup's own notifications are not compared.
        NotificationRecorder recorder(&state);
        EXPECT_EQ(state.beginTranslationRetry(), c.expected);
        EXPECT_EQ(recorder.names(), resetOrder);
        expectClearedByReset(state);
        EXPECT_EQ(state.source(), "retry me");
        EXPECT_EQ(state.targetLanguage(), QString::fromUtf8(c.expectedTarget));
        EXPECT_EQ(state.mode(), Mode::translation);
    }
}
