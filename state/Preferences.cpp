#include "Preferences.h"

namespace {

const QString readingLanguageKey = QStringLiteral("readingLanguage");
const QString writingLanguageKey = QStringLiteral("writingLanguage");
const QString shortcutStyleKey = QStringLiteral("shortcutStyle");
const QString shortcutBindingsVersionKey = QStringLiteral("shortcutBindingsVersion");

AppLanguage storedLanguage(const QSettings &defaults, const QString &key, AppLanguage fallback)
{
    const QVariant stored = defaults.value(key);
    if (stored.typeId() != QMetaType::QString)
        return fallback;
    return AppLanguage::fromRawValue(stored.toString()).value_or(fallback);
}

} // namespace

Preferences::Preferences(QSettings &defaults, bool accessibilityGranted, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_accessibilityGranted(accessibilityGranted)
{
    m_readingLanguage = storedLanguage(defaults, readingLanguageKey, AppLanguage::russian);
    m_writingLanguage = storedLanguage(defaults, writingLanguageKey, AppLanguage::english);
    // Only the exact text selects the Ctrl+Alt scheme; anything else is the
    // Alt scheme.
    const QVariant storedStyle = defaults.value(shortcutStyleKey);
    m_shortcutStyle = storedStyle.typeId() == QMetaType::QString && storedStyle.toString() == QLatin1String("controlOption")
                          ? ShortcutStyle::controlOption
                          : ShortcutStyle::option;
    if (defaults.value(shortcutBindingsVersionKey, 0).toInt() <= 2) {
        defaults.setValue(shortcutStyleKey, m_shortcutStyle.rawValue());
        defaults.setValue(shortcutBindingsVersionKey, shortcutBindingsVersion);
    }
}

std::unique_ptr<QSettings> Preferences::standardDefaults()
{
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Velmora"), QStringLiteral("Velmora"));
}

void Preferences::setReadingLanguage(AppLanguage language)
{
    m_readingLanguage = language;
    m_defaults.setValue(readingLanguageKey, language.rawValue());
    emit readingLanguageChanged();
}

void Preferences::setWritingLanguage(AppLanguage language)
{
    m_writingLanguage = language;
    m_defaults.setValue(writingLanguageKey, language.rawValue());
    emit writingLanguageChanged();
}

void Preferences::setShortcutStyle(ShortcutStyle style)
{
    m_shortcutStyle = style;
    m_defaults.setValue(shortcutStyleKey, style.rawValue());
    emit shortcutStyleChanged();
}

void Preferences::setLaunchAtLogin(bool enabled)
{
    m_launchAtLogin = enabled;
    emit launchAtLoginChanged();
}

void Preferences::setShortcutWarning(const std::optional<QString> &warning)
{
    m_shortcutWarning = warning;
    emit shortcutWarningChanged();
}

void Preferences::setProofreadingShortcutWarning(const std::optional<QString> &warning)
{
    m_proofreadingShortcutWarning = warning;
    emit proofreadingShortcutWarningChanged();
}

void Preferences::setAccessibilityGranted(bool granted)
{
    m_accessibilityGranted = granted;
    emit accessibilityGrantedChanged();
}
