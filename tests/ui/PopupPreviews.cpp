/*
 * Builds a fixed catalogue of named popup states for preview and UI tests, each filled in with
 * realistic English and Russian texts. Every sample pairs a name with a prepare function that
 * writes into a PopupState and may change the fake accessibility trust. The small helpers
 * translated, replaced and proofread each build a finished ready state, and many samples start
 * from one of them and then add or override a few fields. palette gives the light or dark colours
 * the previews draw with.
 */
#include "tests/ui/PopupPreviews.h"

#include "state/VelmoraError.h"

namespace PopupPreviews {

namespace {

// The short phrase and the full sentence are shared by many samples, so the source, the context
// and the long texts stay consistent across previews.
const QString phrase = QStringLiteral("to cut corners");
const QString sentence = QStringLiteral("We can't afford to cut corners on safety, even with the deadline this close.");

// Builds a finished translation into Russian with replacement off. The texts are filled in before
// the phase becomes ready, so the ready state already carries the detected source language and the
// result.
void translated(PopupState &state)
{
    state.reset(phrase, AppLanguage::russian, false);
    state.setSourceLanguage(QStringLiteral("en"));
    state.setTranslation(QStringLiteral("халтурить, экономить на качестве"));
    state.setPhase(PopupState::Phase::makeReady());
}

// The replacement flavour: the third argument of reset is true, the target is English and the
// detected source language is Russian, which is the reverse of translated.
void replaced(PopupState &state)
{
    state.reset(QStringLiteral("Спасибо, что так быстро ответили!"), AppLanguage::english, true);
    state.setSourceLanguage(QStringLiteral("ru"));
    state.setTranslation(QStringLiteral("Thank you for answering so quickly!"));
    state.setPhase(PopupState::Phase::makeReady());
}

// The source keeps a trailing newline that the correction lacks. The explanation is in Russian,
// and applying is allowed, so the apply control is offered. Samples that need a different apply
// state override these flags after calling this.
void proofread(PopupState &state)
{
    state.resetForProofreading(QStringLiteral("He go to school every days.\n"));
    state.setTranslation(QStringLiteral("He goes to school every day."));
    state.setProofreadingExplanation(
        QStringLiteral("«go» → «goes»: после he глагол получает окончание -s. «every days» → «every day»: после "
                       "every существительное стоит в единственном числе."));
    state.setCanApplyCorrection(true);
    state.setPhase(PopupState::Phase::makeReady());
}

// Exactly three English-and-Russian pairs, the count the examples section shows. Only
// examples_shown uses them.
QList<UsageExample> threeExamples()
{
    return {
        {QStringLiteral("Don't cut corners when you test the brakes."),
         QStringLiteral("Не халтурь, когда проверяешь тормоза.")},
        {QStringLiteral("The builders cut corners, and the roof leaked within a year."),
         QStringLiteral("Строители сэкономили на качестве, и через год крыша потекла.")},
        {QStringLiteral("She never cuts corners, which is why her reports take longer."),
         QStringLiteral("Она никогда не делает работу спустя рукава, поэтому её отчёты занимают больше времени.")},
    };
}

} // namespace

// The vector is a function-local static, so it is built on the first call and every later call
// returns the same objects by reference. Samples that ignore the trust take it as a generic auto
// parameter. Only translation_failure_untrusted changes it.
const std::vector<Sample> &samples()
{
    static const std::vector<Sample> all = {
        {"translation_loading", [](PopupState &s, auto &) { s.reset(phrase, AppLanguage::russian, false); }},
        {"replacement_loading", [](PopupState &s, auto &) { s.reset(sentence, AppLanguage::english, true); }},
        {"proofreading_loading",
         [](PopupState &s, auto &) { s.resetForProofreading(QStringLiteral("He go to school every days.")); }},
        {"translation_failure_untrusted",
         [](PopupState &s, FakeAccessibilityTrust &trust) {
             // An empty source together with failure and revoked trust previews the card shown
             // when access is missing. The failure text is taken from the error's own description.
             s.reset(QString(), AppLanguage::russian, false);
             s.setPhase(PopupState::Phase::makeFailure(VelmoraError::accessibility().description()));
             trust.trusted = false;
         }},
        {"translation_failure",
         [](PopupState &s, auto &) {
             s.reset(phrase, AppLanguage::russian, false);
             s.setPhase(PopupState::Phase::makeFailure(QStringLiteral("Модель не ответила вовремя. Попробуй ещё раз.")));
         }},
        {"translation_ready", [](PopupState &s, auto &) { translated(s); }},
        {"translation_ready_saved_copied",
         [](PopupState &s, auto &) {
             translated(s);
             // A fresh random id is made each time this prepare runs. It is set together with
             // copied, so one preview shows both the saved and the copied labels.
             s.setSavedEntryID(QUuid::createUuid());
             s.setCopied(true);
         }},
        {"translation_ready_demo",
         [](PopupState &s, auto &) {
             translated(s);
             s.setIsDemo(true);
             s.setNotice(QStringLiteral("Это пример. Выдели текст в любом приложении и нажми Alt+T."));
         }},
        {"translation_ready_long",
         [](PopupState &s, auto &) {
             // The sentence is repeated with a space between the copies, which makes the source
             // long enough to preview a tall or clipped source line.
             s.reset(sentence + QLatin1Char(' ') + sentence, AppLanguage::russian, false);
             s.setSourceLanguage(QStringLiteral("en"));
             s.setTranslation(QStringLiteral(
                 "Мы не можем позволить себе экономить на безопасности, даже когда срок сдачи так близко. Мы не "
                 "можем позволить себе экономить на безопасности, даже когда срок сдачи так близко. Тем более "
                 "сейчас, когда от этого зависит так много людей, и каждая мелочь имеет значение."));
             s.setPhase(PopupState::Phase::makeReady());
         }},
        {"translation_ready_unbroken_words",
         [](PopupState &s, auto &) {
             // A long address with no spaces, and a compound word in the translation, give the
             // layout no natural break points. This previews how such words wrap.
             s.reset(QStringLiteral("https://example.org/reports/2026/quarterly-summary-of-the-northern-region.pdf"),
                     AppLanguage::russian, false);
             s.setSourceLanguage(QStringLiteral("en"));
             s.setTranslation(QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitänsmützenabzeichen "
                                             "https://example.org/reports/2026/quarterly-summary.pdf"));
             s.setPhase(PopupState::Phase::makeReady());
         }},
        {"translation_failure_long",
         [](PopupState &s, auto &) {
             s.reset(sentence, AppLanguage::russian, false);
             s.setPhase(PopupState::Phase::makeFailure(QStringLiteral(
                 "Файл model.safetensors не совпадает с ожидаемым (контрольная сумма отличается). Velmora удалила "
                 "его и скачает заново при следующем запуске перевода. Проверь свободное место на диске.")));
         }},
        {"replacement_ready", [](PopupState &s, auto &) { replaced(s); }},
        {"replacement_ready_notice",
         [](PopupState &s, auto &) {
             replaced(s);
             // Adds a notice on top of a ready replacement, using the changed-selection error's
             // description as its text.
             s.setNotice(VelmoraError::changedSelection().description());
         }},
        {"proofreading_ready", [](PopupState &s, auto &) { proofread(s); }},
        {"proofreading_applying",
         [](PopupState &s, auto &) {
             proofread(s);
             s.setApplyingCorrection(true);
         }},
        {"proofreading_applied",
         [](PopupState &s, auto &) {
             proofread(s);
             s.setCorrectionApplied(true);
         }},
        {"proofreading_not_applicable",
         [](PopupState &s, auto &) {
             proofread(s);
             // This has to come after proofread, which sets the flag to true. Calling it first
             // would have no effect.
             s.setCanApplyCorrection(false);
             s.setNotice(VelmoraError::notEditable().description());
         }},
        {"proofreading_failure",
         [](PopupState &s, auto &) {
             // Starts again from resetForProofreading rather than proofread, because a failure has
             // no correction or explanation to show.
             s.resetForProofreading(QStringLiteral("He go to school every days."));
             s.setPhase(PopupState::Phase::makeFailure(VelmoraError::proofreadingUnavailable().description()));
         }},
        {"meaning_loading",
         [](PopupState &s, auto &) {
             translated(s);
             // Both flags are set on top of a ready translation: the meaning section is opened and
             // then put into its loading state.
             s.setMeaningExpanded(true);
             s.setMeaningLoading(true);
         }},
        {"meaning_error",
         [](PopupState &s, auto &) {
             translated(s);
             s.setMeaningExpanded(true);
             s.setMeaningError(VelmoraError::meaningUnavailable().description());
         }},
        {"meaning_with_context",
         [](PopupState &s, auto &) {
             translated(s);
             // The context is the full sentence containing the phrase, so the meaning preview
             // shows it next to the explanation.
             s.setContext(sentence);
             s.setMeaningExpanded(true);
             s.setMeaning(QStringLiteral(
                 "Делать что-то наспех и дёшево, пропуская важные шаги. Здесь: нельзя жертвовать безопасностью "
                 "ради сроков."));
         }},
        {"meaning_short_source_hint",
         [](PopupState &s, auto &) {
             // No context is set, so this previews a meaning for a short selection that has no
             // surrounding sentence.
             translated(s);
             s.setMeaningExpanded(true);
             s.setMeaning(QStringLiteral("Делать работу кое-как, чтобы сэкономить время или деньги."));
         }},
        {"examples_loading",
         [](PopupState &s, auto &) {
             translated(s);
             // setExpanded opens the examples section, which is a different section from the
             // meaning one opened by setMeaningExpanded.
             s.setExpanded(true);
             s.setExamplesLoading(true);
         }},
        {"examples_error",
         [](PopupState &s, auto &) {
             translated(s);
             s.setExpanded(true);
             s.setExamplesError(VelmoraError::examplesUnavailable().description());
         }},
        {"examples_shown",
         [](PopupState &s, auto &) {
             translated(s);
             s.setExpanded(true);
             s.setExamples(threeExamples());
         }},
    };
    // Returns a reference to the static vector, which stays valid for the rest of the program.
    return all;
}

// The two-colour QPalette constructor takes a button colour and a window colour and derives the
// other roles from them. The light palette is only that. The dark palette also sets Text and Base
// explicitly instead of keeping the derived ones.
QPalette palette(bool dark)
{
    if (!dark)
        return QPalette(QColor(0x1d, 0x1d, 0x1f), QColor(0xf4, 0xf4, 0xf5));
    QPalette palette(QColor(0xf2, 0xf2, 0xf4), QColor(0x2a, 0x2b, 0x2e));
    palette.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf4));
    palette.setColor(QPalette::Base, QColor(0x1f, 0x20, 0x23));
    return palette;
}

} // namespace PopupPreviews
