/*
 * Tests Preferences against a real QSettings INI file. It covers what construction reads and
 * migrates, that choices are written at once and reload after a restart, that every setter
 * notifies, and how a store that cannot be written is reported. IsolatedHome is registered as a
 * global environment so standardDefaults resolves inside a test home. DefaultsFile gives the other
 * tests a private temporary file, and its contents() reads that file back as a key-to-value map.
 */
#include "state/Preferences.h"

#include "tests/IsolatedHome.h"
#include "tests/NotificationRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Registered during static initialization. gtest takes ownership of the environment and sets it up
// before any test runs.
const auto *const isolatedHome = testing::AddGlobalTestEnvironment(new IsolatedHome);

using Stored = std::map<QString, QVariant>;

// A defaults store in its own file, filled with the given values.
class DefaultsFile {
public:
    // folder is declared before settings, so it already exists when settings takes a path inside
    // it. sync writes the seeded values before any Preferences reads them.
    explicit DefaultsFile(const Stored &values = {})
        : settings(folder.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat)
    {
        for (const auto &[key, value] : values)
            settings.setValue(key, value);
        settings.sync();
    }

    // contents() reads through the same QSettings object, so it also sees values set but not yet
    // synced to disk.
    Stored contents() const
    {
        Stored result;
        for (const QString &key : settings.allKeys())
            result[key] = settings.value(key);
        return result;
    }

    QTemporaryDir folder;
    QSettings settings;
};

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(Preferences, ConstructionFromStoredValues)
{
    struct Case {
        const char *name;
        Stored stored;
        AppLanguage reading, writing;
        ShortcutStyle style;
        Stored afterwards;
    };
    // Each case lists the stored values, the expected languages and style, and the exact store
    // afterwards. A missing or older version is brought to 3 and a style text that is no known raw
    // value is written as "option". At version 3 an unknown text such as "ctrl" is read as option
    // but left stored, and version 7 is not touched. Language codes must match exactly: "DE" and
    // "xx" fall back to Russian and English and stay as stored.
    const Case cases[] = {
        {"empty store: defaults, then migrated; languages stay absent",
         {}, AppLanguage::russian, AppLanguage::english, ShortcutStyle::option,
         {{"shortcutStyle", "option"}, {"shortcutBindingsVersion", 3}}},
        {"other style text at version 3 is the Alt scheme and stays untouched",
         {{"shortcutStyle", "ctrl"}, {"shortcutBindingsVersion", 3}}, AppLanguage::russian, AppLanguage::english,
         ShortcutStyle::option, {{"shortcutStyle", "ctrl"}, {"shortcutBindingsVersion", 3}}},
        {"other style text before version 3 is rewritten",
         {{"shortcutStyle", "Control"}, {"shortcutBindingsVersion", 2}}, AppLanguage::russian, AppLanguage::english,
         ShortcutStyle::option, {{"shortcutStyle", "option"}, {"shortcutBindingsVersion", 3}}},
        {"controlOption without version keeps the style and gets version 3",
         {{"shortcutStyle", "controlOption"}}, AppLanguage::russian, AppLanguage::english, ShortcutStyle::controlOption,
         {{"shortcutStyle", "controlOption"}, {"shortcutBindingsVersion", 3}}},
        {"a newer version is left alone",
         {{"shortcutBindingsVersion", 7}}, AppLanguage::russian, AppLanguage::english, ShortcutStyle::option,
         {{"shortcutBindingsVersion", 7}}},
        {"stored languages are read and not written back",
         {{"readingLanguage", "de"}, {"writingLanguage", "uk"}, {"shortcutBindingsVersion", 3}},
         AppLanguage::german, AppLanguage::ukrainian, ShortcutStyle::option,
         {{"readingLanguage", "de"}, {"writingLanguage", "uk"}, {"shortcutBindingsVersion", 3}}},
        {"codes in another case or outside the table fall back",
         {{"readingLanguage", "DE"}, {"writingLanguage", "xx"}, {"shortcutBindingsVersion", 3}},
         AppLanguage::russian, AppLanguage::english, ShortcutStyle::option,
         {{"readingLanguage", "DE"}, {"writingLanguage", "xx"}, {"shortcutBindingsVersion", 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DefaultsFile defaults(c.stored);
        // The second argument is the accessibility trust, which accessibilityGranted later
        // returns.
        const Preferences preferences(defaults.settings, true);
        EXPECT_EQ(preferences.readingLanguage(), c.reading);
        EXPECT_EQ(preferences.writingLanguage(), c.writing);
        EXPECT_EQ(preferences.shortcutStyle(), c.style);
        EXPECT_FALSE(preferences.launchAtLogin());
        EXPECT_EQ(preferences.shortcutWarning(), std::nullopt);
        EXPECT_EQ(preferences.proofreadingShortcutWarning(), std::nullopt);
        EXPECT_TRUE(preferences.accessibilityGranted());
        const Stored after = defaults.contents();
        // Sizes are compared first, so an extra key written that the case does not list fails the
        // test, not only a wrong value.
        ASSERT_EQ(after.size(), c.afterwards.size());
        for (const auto &[key, value] : c.afterwards)
            EXPECT_EQ(after.at(key).toString(), value.toString()) << key.toStdString();
    }
}

TEST(Preferences, AccessibilityTrustIsTakenFromCreation)
{
    DefaultsFile defaults;
    EXPECT_FALSE(Preferences(defaults.settings, false).accessibilityGranted());
}

TEST(Preferences, ChoicesAreStoredAtOnceAndSurviveARestart)
{
    DefaultsFile defaults;
    {
        // The instance is destroyed before the checks, so the stored values cannot come from its
        // members.
        Preferences preferences(defaults.settings, false);
        preferences.setReadingLanguage(AppLanguage::japanese);
        preferences.setWritingLanguage(AppLanguage::french);
        preferences.setShortcutStyle(ShortcutStyle::controlOption);
        preferences.setLaunchAtLogin(true);
        preferences.setShortcutWarning(text("занято"));
    }
    EXPECT_EQ(defaults.contents().at("readingLanguage").toString(), "ja");
    EXPECT_EQ(defaults.contents().at("writingLanguage").toString(), "fr");
    EXPECT_EQ(defaults.contents().at("shortcutStyle").toString(), "controlOption");
    // The four keys are the three choices plus shortcutBindingsVersion, which the migration added
    // during construction.
    EXPECT_EQ(defaults.contents().size(), 4u) << "runtime members are not stored";

    // After a sync, a second QSettings on the same file sees only what reached disk. launchAtLogin
    // and the warning come back at their defaults.
    defaults.settings.sync();
    QSettings reopened(defaults.settings.fileName(), QSettings::IniFormat);
    const Preferences restarted(reopened, false);
    EXPECT_EQ(restarted.readingLanguage(), AppLanguage::japanese);
    EXPECT_EQ(restarted.writingLanguage(), AppLanguage::french);
    EXPECT_EQ(restarted.shortcutStyle(), ShortcutStyle::controlOption);
    EXPECT_FALSE(restarted.launchAtLogin());
    EXPECT_EQ(restarted.shortcutWarning(), std::nullopt);
}

TEST(Preferences, EveryAssignmentNotifiesOnceEvenWhenEqual)
{
    DefaultsFile defaults;
    Preferences preferences(defaults.settings, false);
    NotificationRecorder recorder(&preferences);
    preferences.setReadingLanguage(preferences.readingLanguage());
    preferences.setWritingLanguage(preferences.writingLanguage());
    preferences.setShortcutStyle(preferences.shortcutStyle());
    preferences.setLaunchAtLogin(false);
    preferences.setShortcutWarning(std::nullopt);
    preferences.setProofreadingShortcutWarning(std::nullopt);
    preferences.setAccessibilityGranted(false);
    preferences.setSessionOffersShortcuts(true);
    // There is one name per setter, in call order, including the setters that were given the value
    // already held.
    EXPECT_EQ(recorder.names(),
              QStringList({"readingLanguage", "writingLanguage", "shortcutStyle", "launchAtLogin", "shortcutWarning",
                           "proofreadingShortcutWarning", "accessibilityGranted", "sessionOffersShortcuts"}));
}

TEST(Preferences, ChoicesThatCannotBeWrittenSaySoOnceAndHoldUntilTheEnd)
{
    struct Case {
        const char *name;
        // Makes the store's file unwritable; false where this user cannot.
        std::function<bool(QTemporaryDir &)> block;
        bool saved;
    };
    // Each case damages the store's location before creation. A plain file named "config" stops
    // the folder from being created. Mode 0555 denies writes unless the process is root, in which
    // case the lambda returns false and the case is skipped.
    const Case cases[] = {
        {"writable", [](QTemporaryDir &) { return true; }, true},
        {"a file where the folder should be",
         [](QTemporaryDir &folder) {
             QFile blocker(folder.filePath(QStringLiteral("config")));
             return blocker.open(QIODevice::WriteOnly);
         },
         false},
        {"read-only folder",
         [](QTemporaryDir &folder) {
             const QString config = folder.filePath(QStringLiteral("config"));
             return QDir().mkpath(config) && ::chmod(qPrintable(config), 0555) == 0 && ::geteuid() != 0;
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        if (!c.block(folder))
            continue; // root writes into a read-only folder
        // The store's path runs through the "config" entry that the case may have blocked.
        QSettings settings(folder.filePath(QStringLiteral("config/velmora.conf")), QSettings::IniFormat);
        // Current bindings: the creation itself writes nothing.
        settings.setValue(QStringLiteral("shortcutBindingsVersion"), Preferences::shortcutBindingsVersion);
        Preferences preferences(settings, false);
        EXPECT_TRUE(preferences.defaultsSaved());
        NotificationRecorder recorder(&preferences);
        preferences.setReadingLanguage(AppLanguage::german);
        preferences.setWritingLanguage(AppLanguage::french);
        // Failure is reported once: defaultsSaved notifies a single time across both setters.
        EXPECT_EQ(preferences.defaultsSaved(), c.saved);
        EXPECT_EQ(recorder.names().count(QStringLiteral("defaultsSaved")), c.saved ? 0 : 1);
        EXPECT_EQ(preferences.readingLanguage(), AppLanguage::german) << "the choice holds while Velmora runs";
        // The value is still readable from the settings object even when the disk write failed.
        EXPECT_EQ(settings.value(QStringLiteral("writingLanguage")).toString(), QStringLiteral("fr"));
        ::chmod(qPrintable(folder.filePath(QStringLiteral("config"))), 0755);
    }
}

TEST(Preferences, StandardDefaultsLiveInTheUserConfigFolder)
{
    // Constructing Preferences on the standard store runs the migration, which is what creates the
    // file. sync flushes it before the status and existence checks.
    const auto defaults = Preferences::standardDefaults();
    const Preferences preferences(*defaults, false);
    defaults->sync();
    EXPECT_EQ(defaults->status(), QSettings::NoError);
    const QString expected = IsolatedHome::configHome() + QStringLiteral("/Velmora/Velmora.conf");
    EXPECT_EQ(defaults->fileName(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected)) << "the migration wrote the store";
}
