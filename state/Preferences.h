#pragma once

#include "state/AppLanguage.h"
#include "state/ShortcutStyle.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

// The user's choices and the runtime state the settings window shows. The
// languages and the shortcut style live in the defaults store; the rest is
// filled in by its owners. Every assignment notifies, even of an equal value.
// Main thread only.
class Preferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppLanguage readingLanguage READ readingLanguage WRITE setReadingLanguage NOTIFY readingLanguageChanged)
    Q_PROPERTY(AppLanguage writingLanguage READ writingLanguage WRITE setWritingLanguage NOTIFY writingLanguageChanged)
    Q_PROPERTY(ShortcutStyle shortcutStyle READ shortcutStyle WRITE setShortcutStyle NOTIFY shortcutStyleChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(std::optional<QString> shortcutWarning READ shortcutWarning WRITE setShortcutWarning NOTIFY shortcutWarningChanged)
    Q_PROPERTY(std::optional<QString> proofreadingShortcutWarning READ proofreadingShortcutWarning
                   WRITE setProofreadingShortcutWarning NOTIFY proofreadingShortcutWarningChanged)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted WRITE setAccessibilityGranted NOTIFY accessibilityGrantedChanged)
    Q_PROPERTY(bool sessionOffersShortcuts READ sessionOffersShortcuts WRITE setSessionOffersShortcuts
                   NOTIFY sessionOffersShortcutsChanged)
    Q_PROPERTY(bool defaultsSaved READ defaultsSaved NOTIFY defaultsSavedChanged)

public:
    // The version of the stored shortcut bindings this build writes.
    static constexpr int shortcutBindingsVersion = 3;

    // `defaults` must outlive the object. `accessibilityGranted` is the
    // process's accessibility trust at creation.
    Preferences(QSettings &defaults, bool accessibilityGranted, QObject *parent = nullptr);

    // The standard defaults store: QSettings in the user scope, organisation
    // and application "Velmora".
    static std::unique_ptr<QSettings> standardDefaults();

    AppLanguage readingLanguage() const { return m_readingLanguage; }
    void setReadingLanguage(AppLanguage language);
    AppLanguage writingLanguage() const { return m_writingLanguage; }
    void setWritingLanguage(AppLanguage language);
    ShortcutStyle shortcutStyle() const { return m_shortcutStyle; }
    void setShortcutStyle(ShortcutStyle style);

    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool enabled);
    std::optional<QString> shortcutWarning() const { return m_shortcutWarning; }
    void setShortcutWarning(const std::optional<QString> &warning);
    std::optional<QString> proofreadingShortcutWarning() const { return m_proofreadingShortcutWarning; }
    void setProofreadingShortcutWarning(const std::optional<QString> &warning);
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    void setAccessibilityGranted(bool granted);
    // False where the desktop grants applications no global shortcuts at all,
    // so no combination of any style means anything there.
    bool sessionOffersShortcuts() const { return m_sessionOffersShortcuts; }
    void setSessionOffersShortcuts(bool offered);

    QSettings &defaults() const { return m_defaults; }
    // Writes what was set in the defaults store to its file now. Where the
    // file cannot be written (a read-only configuration folder, a full
    // disk), the values hold until the process ends and defaultsSaved()
    // turns false for good.
    void saveDefaults();
    bool defaultsSaved() const { return m_defaultsSaved; }

signals:
    void readingLanguageChanged();
    void writingLanguageChanged();
    void shortcutStyleChanged();
    void launchAtLoginChanged();
    void shortcutWarningChanged();
    void proofreadingShortcutWarningChanged();
    void accessibilityGrantedChanged();
    void sessionOffersShortcutsChanged();
    void defaultsSavedChanged();

private:
    QSettings &m_defaults;
    AppLanguage m_readingLanguage = AppLanguage::russian;
    AppLanguage m_writingLanguage = AppLanguage::english;
    ShortcutStyle m_shortcutStyle = ShortcutStyle::option;
    bool m_launchAtLogin = false;
    std::optional<QString> m_shortcutWarning;
    std::optional<QString> m_proofreadingShortcutWarning;
    bool m_accessibilityGranted = false;
    bool m_sessionOffersShortcuts = true;
    bool m_defaultsSaved = true;
};
