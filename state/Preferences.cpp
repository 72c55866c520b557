/*
 * Loads the stored languages and shortcut style at construction, upgrading older stored bindings
 * once, then keeps store and fields in step. Stored choices are written and synced before their
 * signal fires; runtime-only values are just assigned. saveDefaults tracks whether syncing has
 * ever failed.
 */
#include "Preferences.h"

#include "state/Assign.h"

namespace {

// Key names in the defaults store; renaming one would lose what users saved under the old name.
const QString readingLanguageKey = QStringLiteral("readingLanguage");
const QString writingLanguageKey = QStringLiteral("writingLanguage");
const QString shortcutStyleKey = QStringLiteral("shortcutStyle");
const QString shortcutBindingsVersionKey = QStringLiteral("shortcutBindingsVersion");

// A missing key gives an invalid QVariant and a non-string value fails the type check; both return
// fallback, as does a string that no language's raw value matches.
AppLanguage storedLanguage(const QSettings &defaults, const QString &key, AppLanguage fallback)
{
    const QVariant stored = defaults.value(key);
    if (stored.typeId() != QMetaType::QString)
        return fallback;
    return AppLanguage::fromRawValue(stored.toString()).value_or(fallback);
}

// A choice is stored before anyone hears of it, so a listener that reads the
// stored defaults sees the new value.
template <class Value>
void assignStored(Preferences *preferences, Value &field, const Value &value, const QString &key,
                  void (Preferences::*changed)())
{
    // Stores the raw value string, the form storedLanguage and the constructor read back.
    preferences->defaults().setValue(key, value.rawValue());
    // Syncs on every assignment, so a failed write shows in defaultsSaved before the change signal
    // fires.
    preferences->saveDefaults();
    assign(preferences, field, value, changed);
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
    // For example "ControlOption" differs in case and reads as option, as does an integer.
    m_shortcutStyle = storedStyle.typeId() == QMetaType::QString && storedStyle.toString() == QLatin1String("controlOption")
                          ? ShortcutStyle::controlOption
                          : ShortcutStyle::option;
    // A missing version reads as 0. For any stored version up to 2 the style is rewritten in its
    // canonical form and the version set to 3, so later starts skip this block.
    if (defaults.value(shortcutBindingsVersionKey, 0).toInt() <= 2) {
        // Writes the style just read, so an unrecognised stored value becomes "option" in the
        // store.
        defaults.setValue(shortcutStyleKey, m_shortcutStyle.rawValue());
        defaults.setValue(shortcutBindingsVersionKey, shortcutBindingsVersion);
        saveDefaults();
    }
}

void Preferences::saveDefaults()
{
    // QSettings::sync writes pending changes to permanent storage and reloads values changed there
    // in the meantime.
    m_defaults.sync();
    // QSettings keeps the first error it met; once failed, saving stays failed.
    if (m_defaultsSaved && m_defaults.status() != QSettings::NoError) {
        // Only the first failure flips the flag and emits, so defaultsSavedChanged fires at most
        // once per object.
        m_defaultsSaved = false;
        emit defaultsSavedChanged();
    }
}

std::unique_ptr<QSettings> Preferences::standardDefaults()
{
    // The caller owns the store and must keep it alive for as long as any Preferences built on it.
    return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Velmora"), QStringLiteral("Velmora"));
}

void Preferences::setReadingLanguage(AppLanguage language)
{
    assignStored(this, m_readingLanguage, language, readingLanguageKey, &Preferences::readingLanguageChanged);
}

void Preferences::setWritingLanguage(AppLanguage language)
{
    assignStored(this, m_writingLanguage, language, writingLanguageKey, &Preferences::writingLanguageChanged);
}

void Preferences::setShortcutStyle(ShortcutStyle style)
{
    assignStored(this, m_shortcutStyle, style, shortcutStyleKey, &Preferences::shortcutStyleChanged);
}

// This and the setters below only hold values in memory; nothing here writes them to the store.
void Preferences::setLaunchAtLogin(bool enabled)
{
    assign(this, m_launchAtLogin, enabled, &Preferences::launchAtLoginChanged);
}

void Preferences::setShortcutWarning(const std::optional<QString> &warning)
{
    assign(this, m_shortcutWarning, warning, &Preferences::shortcutWarningChanged);
}

void Preferences::setProofreadingShortcutWarning(const std::optional<QString> &warning)
{
    assign(this, m_proofreadingShortcutWarning, warning, &Preferences::proofreadingShortcutWarningChanged);
}

void Preferences::setAccessibilityGranted(bool granted)
{
    assign(this, m_accessibilityGranted, granted, &Preferences::accessibilityGrantedChanged);
}

void Preferences::setSessionOffersShortcuts(bool offered)
{
    assign(this, m_sessionOffersShortcuts, offered, &Preferences::sessionOffersShortcutsChanged);
}
