/*
 * Declares the popup's observable model: a Phase value type for the main request's progress, a
 * Mode enum, and 23 Qt properties, each with a getter returning a copy, a setter and an
 * argument-less changed signal. Views read the getters after a signal, since the signals carry no
 * value. Workflows either set fields one at a time or call one of the reset methods, which rewrite
 * every field in a fixed order before a request starts.
 */
#pragma once

#include "state/AppLanguage.h"
#include "state/UsageExample.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// The single observable model behind the translation popup. Every field
// notifies once per assignment, even of an equal value, so the view
// re-renders exactly when a workflow writes. Main thread only.
class PopupState : public QObject {
    Q_OBJECT

public:
    // Progress of the main request shown in the popup.
    class Phase {
    public:
        // A phase is exactly one of these cases; only failure carries text.
        enum Case { loading, ready, failure };

        // Defaults to loading with an empty message, the same value makeLoading returns.
        Phase() = default;
        static Phase makeLoading() { return Phase(loading, {}); }
        static Phase makeReady() { return Phase(ready, {}); }
        // The message is kept as given; an empty message still makes a failure.
        static Phase makeFailure(const QString &message) { return Phase(failure, message); }

        Case value() const { return m_case; }
        // The user message of `failure`; empty for the other cases.
        const QString &message() const { return m_message; }

        // Compares case and message, so two failures with different messages differ, while two
        // loading phases are always equal.
        friend bool operator==(const Phase &, const Phase &) = default;

    private:
        // Private, so callers go through the factories and a loading or ready phase can never hold
        // a message.
        Phase(Case value, const QString &message) : m_case(value), m_message(message) {}

        Case m_case = loading;
        QString m_message;
    };

    // replacing() is true only for replacement; proofreading is reached only through setMode,
    // since setReplacing writes one of the other two.
    enum class Mode { translation, replacement, proofreading };
    // Registers the enumerator names with the meta-object system, so QMetaEnum can turn a Mode
    // value into its name.
    Q_ENUM(Mode)

private:
    // Each property's WRITE is the matching setter, so writes through the meta-object system
    // notify just like direct calls.
    Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString translation READ translation WRITE setTranslation NOTIFY translationChanged)
    Q_PROPERTY(QString sourceLanguage READ sourceLanguage WRITE setSourceLanguage NOTIFY sourceLanguageChanged)
    Q_PROPERTY(QString targetLanguage READ targetLanguage WRITE setTargetLanguage NOTIFY targetLanguageChanged)
    Q_PROPERTY(std::optional<QString> context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(std::optional<QString> meaning READ meaning WRITE setMeaning NOTIFY meaningChanged)
    Q_PROPERTY(bool meaningExpanded READ meaningExpanded WRITE setMeaningExpanded NOTIFY meaningExpandedChanged)
    Q_PROPERTY(bool meaningLoading READ meaningLoading WRITE setMeaningLoading NOTIFY meaningLoadingChanged)
    Q_PROPERTY(std::optional<QString> meaningError READ meaningError WRITE setMeaningError NOTIFY meaningErrorChanged)
    Q_PROPERTY(QString proofreadingExplanation READ proofreadingExplanation WRITE setProofreadingExplanation
                   NOTIFY proofreadingExplanationChanged)
    Q_PROPERTY(bool correctionApplied READ correctionApplied WRITE setCorrectionApplied NOTIFY correctionAppliedChanged)
    Q_PROPERTY(bool applyingCorrection READ applyingCorrection WRITE setApplyingCorrection NOTIFY applyingCorrectionChanged)
    Q_PROPERTY(bool canApplyCorrection READ canApplyCorrection WRITE setCanApplyCorrection NOTIFY canApplyCorrectionChanged)
    Q_PROPERTY(std::optional<QUuid> savedEntryID READ savedEntryID WRITE setSavedEntryID NOTIFY savedEntryIDChanged)
    Q_PROPERTY(QList<UsageExample> examples READ examples WRITE setExamples NOTIFY examplesChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool examplesLoading READ examplesLoading WRITE setExamplesLoading NOTIFY examplesLoadingChanged)
    Q_PROPERTY(std::optional<QString> examplesError READ examplesError WRITE setExamplesError NOTIFY examplesErrorChanged)
    Q_PROPERTY(std::optional<QString> notice READ notice WRITE setNotice NOTIFY noticeChanged)
    Q_PROPERTY(bool copied READ copied WRITE setCopied NOTIFY copiedChanged)
    Q_PROPERTY(bool isDemo READ isDemo WRITE setIsDemo NOTIFY isDemoChanged)

public:
    // Fields start from their initialisers below; no reset runs, so the phase starts as loading
    // with an empty source.
    explicit PopupState(QObject *parent = nullptr);

    // Every getter returns by value, so a caller's copy does not follow later writes.
    Phase phase() const { return m_phase; }
    void setPhase(const Phase &phase);
    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString translation() const { return m_translation; }
    void setTranslation(const QString &translation);
    QString sourceLanguage() const { return m_sourceLanguage; }
    void setSourceLanguage(const QString &language);
    QString targetLanguage() const { return m_targetLanguage; }
    void setTargetLanguage(const QString &language);
    std::optional<QString> context() const { return m_context; }
    void setContext(const std::optional<QString> &context);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    std::optional<QString> meaning() const { return m_meaning; }
    void setMeaning(const std::optional<QString> &meaning);
    bool meaningExpanded() const { return m_meaningExpanded; }
    void setMeaningExpanded(bool expanded);
    bool meaningLoading() const { return m_meaningLoading; }
    void setMeaningLoading(bool loading);
    std::optional<QString> meaningError() const { return m_meaningError; }
    void setMeaningError(const std::optional<QString> &error);
    QString proofreadingExplanation() const { return m_proofreadingExplanation; }
    void setProofreadingExplanation(const QString &explanation);
    bool correctionApplied() const { return m_correctionApplied; }
    void setCorrectionApplied(bool applied);
    bool applyingCorrection() const { return m_applyingCorrection; }
    void setApplyingCorrection(bool applying);
    bool canApplyCorrection() const { return m_canApplyCorrection; }
    void setCanApplyCorrection(bool possible);
    std::optional<QUuid> savedEntryID() const { return m_savedEntryID; }
    void setSavedEntryID(const std::optional<QUuid> &id);
    QList<UsageExample> examples() const { return m_examples; }
    void setExamples(const QList<UsageExample> &examples);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool examplesLoading() const { return m_examplesLoading; }
    void setExamplesLoading(bool loading);
    std::optional<QString> examplesError() const { return m_examplesError; }
    void setExamplesError(const std::optional<QString> &error);
    std::optional<QString> notice() const { return m_notice; }
    void setNotice(const std::optional<QString> &notice);
    bool copied() const { return m_copied; }
    void setCopied(bool copied);
    bool isDemo() const { return m_isDemo; }
    void setIsDemo(bool demo);

    // Reads as `mode == replacement`; writing sets `replacement` or
    // `translation` (the latter also from `proofreading`).
    bool replacing() const { return m_mode == Mode::replacement; }
    // Writes through setMode, so it emits modeChanged and has no signal of its own.
    void setReplacing(bool replacing);

    // Prepares the state for a new translation request.
    void reset(const QString &text, AppLanguage target, bool replacing);
    // A reset to English, then the proofreading mode with source "en".
    void resetForProofreading(const QString &text);
    // Restarts the shown translation as a plain translation into the current
    // target (Russian when the target is no known code) and returns that
    // target.
    AppLanguage beginTranslationRetry();

signals:
    // Signals carry no arguments; a listener reads the new value through the getter and may be
    // told of a value that did not change.
    void phaseChanged();
    void sourceChanged();
    void translationChanged();
    void sourceLanguageChanged();
    void targetLanguageChanged();
    void contextChanged();
    void modeChanged();
    void meaningChanged();
    void meaningExpandedChanged();
    void meaningLoadingChanged();
    void meaningErrorChanged();
    void proofreadingExplanationChanged();
    void correctionAppliedChanged();
    void applyingCorrectionChanged();
    void canApplyCorrectionChanged();
    void savedEntryIDChanged();
    void examplesChanged();
    void expandedChanged();
    void examplesLoadingChanged();
    void examplesErrorChanged();
    void noticeChanged();
    void copiedChanged();
    void isDemoChanged();

private:
    // Starts as loading, the same phase reset leaves.
    Phase m_phase;
    QString m_source;
    QString m_translation;
    // The same value reset writes, so a fresh model and a reset one agree on the source language.
    QString m_sourceLanguage = QStringLiteral("AUTO");
    // Upper case like the codes reset writes, so beginTranslationRetry lowercases it before lookup
    // and falls back to Russian if nothing matches.
    QString m_targetLanguage = QStringLiteral("RU");
    // Absent and empty are distinct states; reset makes it absent.
    std::optional<QString> m_context;
    Mode m_mode = Mode::translation;
    std::optional<QString> m_meaning;
    bool m_meaningExpanded = false;
    bool m_meaningLoading = false;
    std::optional<QString> m_meaningError;
    // A plain string rather than optional: empty is the cleared state reset writes.
    QString m_proofreadingExplanation;
    bool m_correctionApplied = false;
    bool m_applyingCorrection = false;
    // reset sets this false last, after the other correction flags.
    bool m_canApplyCorrection = false;
    // Absent until a workflow sets it; reset clears it for each new request.
    std::optional<QUuid> m_savedEntryID;
    // Kept in the order given; reset empties it.
    QList<UsageExample> m_examples;
    bool m_expanded = false;
    bool m_examplesLoading = false;
    std::optional<QString> m_examplesError;
    std::optional<QString> m_notice;
    bool m_copied = false;
    bool m_isDemo = false;
};
