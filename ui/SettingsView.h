#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class LocalModelStatus;
class Preferences;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The home window's content: the three shortcuts, the language and shortcut
// choices, the access to selected text, the dictionary, the state of the
// model and launch at login. It edits `Preferences` and fires callbacks; the
// controller does the work. Exactly 450 wide and as tall as its content.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onPrepare;    // start or retry preparing the model
        std::function<void()> onPermission; // ask for access to selected text
        std::function<void()> onShortcuts;  // register the shortcuts of the new style
        std::function<void()> onVocabulary; // open the dictionary
    };

    static constexpr int width = 450;
    static const QString loginFailure;
    // Shown while the choices cannot be written to the settings file.
    static const QString unsavedSettings;

    SettingsView(Preferences &preferences, LocalModelStatus &modelStatus, Callbacks callbacks, QWidget *parent = nullptr);

    const std::optional<QString> &loginError() const { return m_loginError; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    QWidget *featureCard();
    QWidget *preferenceRows();
    QWidget *accessBlock();
    QWidget *loginSwitch();

    void renderShortcuts();
    void renderLanguages();
    void renderWarnings();
    void renderAccess();
    void renderLogin();
    void launchAtLoginChanged();

    Preferences &m_preferences;
    Callbacks m_callbacks;
    std::optional<QString> m_loginError;
    bool m_launchAtLogin;

    QList<QLabel *> m_shortcutLabels;
    QComboBox *m_readingLanguage = nullptr;
    QComboBox *m_writingLanguage = nullptr;
    QComboBox *m_shortcutStyle = nullptr;
    QLabel *m_shortcutStyleTitle = nullptr;
    QLabel *m_shortcutWarning = nullptr;
    QLabel *m_proofreadingWarning = nullptr;
    QLabel *m_unsavedWarning = nullptr;
    QWidget *m_grantedSymbol = nullptr;
    QWidget *m_missingSymbol = nullptr;
    QLabel *m_accessTitle = nullptr;
    QPushButton *m_allow = nullptr;
    QLabel *m_accessHint = nullptr;
    QCheckBox *m_launchSwitch = nullptr;
    QLabel *m_loginErrorLabel = nullptr;
};
