/*
 * Checks LoginService's autostart entry: where it lives, how isEnabled reads an existing file, how
 * setEnabled writes or removes it, and how desktopEntry quotes the program path in its Exec line.
 * A global IsolatedHome environment keeps the config folder out of the real home. Each fixture
 * test removes that folder afterwards, so entries do not carry over. The quoting cases also go
 * through desktop-file-validate when it is installed.
 */
#include "platform/LoginService.h"

#include "tests/IsolatedHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Registered during static initialisation, so gtest sets it up before any test runs. gtest owns
// the pointer.
const auto *const isolatedHome = testing::AddGlobalTestEnvironment(new IsolatedHome);

void writeEntry(const QByteArray &bytes)
{
    // Creates the autostart folder first, because the fixture removes the whole config folder
    // after each test.
    QDir().mkpath(QFileInfo(LoginService::entryPath()).absolutePath());
    QFile file(LoginService::entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readEntry()
{
    QFile file(LoginService::entryPath());
    // An entry that cannot be opened reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ino_t entryInode()
{
    struct stat status {};
    // Gives 0 when stat fails. Comparing inode numbers before and after a call shows whether the
    // file was replaced by a new one.
    return ::stat(QFile::encodeName(LoginService::entryPath()).constData(), &status) == 0 ? status.st_ino : 0;
}

class LoginServiceTest : public testing::Test {
protected:
    void TearDown() override
    {
        QDir(IsolatedHome::configHome()).removeRecursively();
    }
};

} // namespace

TEST_F(LoginServiceTest, TheEntryLivesInTheUserAutostartFolder)
{
    EXPECT_EQ(LoginService::entryPath(), IsolatedHome::configHome() + QStringLiteral("/autostart/velmora.desktop"));
}

TEST_F(LoginServiceTest, EnabledWhenTheEntryExistsAndIsNotHidden)
{
    struct Case {
        const char *name;
        QByteArray contents;
        bool enabled;
    };
    // isEnabled is false only when Hidden=true sits in the [Desktop Entry] group, with spaces
    // around the sign allowed. A comment, another group, Hidden=false and an empty file all count
    // as enabled.
    const Case cases[] = {
        {"written by us", LoginService::desktopEntry(QStringLiteral("/usr/bin/velmora")).toUtf8(), true},
        {"Hidden=true", "[Desktop Entry]\nType=Application\nHidden=true\n", false},
        {"spaces around the equals sign", "[Desktop Entry]\nHidden = true\n", false},
        {"Hidden=false", "[Desktop Entry]\nHidden=false\n", true},
        {"Hidden=true in another group", "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n", true},
        {"commented out", "[Desktop Entry]\n# Hidden=true\n", true},
        {"empty file", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each write truncates the file, so the cases do not mix.
        writeEntry(c.contents);
        EXPECT_EQ(LoginService::isEnabled(), c.enabled);
    }
}

TEST_F(LoginServiceTest, MissingEntryOrAFolderInItsPlaceIsDisabled)
{
    EXPECT_FALSE(LoginService::isEnabled());
    // A folder carrying the entry's name must not count as an enabled entry.
    QDir().mkpath(LoginService::entryPath());
    EXPECT_FALSE(LoginService::isEnabled());
}

TEST_F(LoginServiceTest, EnablingWritesAnEntryThatStartsThisProgram)
{
    LoginService::setEnabled(true);
    EXPECT_TRUE(LoginService::isEnabled());
    const QString contents = QString::fromUtf8(readEntry());
    EXPECT_TRUE(contents.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(contents.contains(QStringLiteral("\nType=Application\n")));
    // Exec names the running program's path in double quotes.
    EXPECT_TRUE(contents.contains(QStringLiteral("\nExec=\"%1\"\n").arg(QCoreApplication::applicationFilePath())));

    LoginService::setEnabled(false);
    EXPECT_FALSE(LoginService::isEnabled());
    // Disabling removes the file instead of writing a hidden one.
    EXPECT_FALSE(QFileInfo::exists(LoginService::entryPath()));
}

TEST_F(LoginServiceTest, NothingIsWrittenWhenTheStateAlreadyMatches)
{
    // A custom entry that already counts as enabled must stay byte for byte the same and keep its
    // inode.
    const QByteArray custom = "[Desktop Entry]\nExec=velmora --custom\n";
    writeEntry(custom);
    const ino_t inode = entryInode();
    LoginService::setEnabled(true);
    EXPECT_EQ(readEntry(), custom);
    EXPECT_EQ(entryInode(), inode);

    const QByteArray hidden = "[Desktop Entry]\nHidden=true\n";
    writeEntry(hidden);
    LoginService::setEnabled(false);
    EXPECT_EQ(readEntry(), hidden) << "a hidden entry already counts as disabled";

    LoginService::setEnabled(true);
    EXPECT_TRUE(LoginService::isEnabled()) << "enabling replaces the hidden entry";
}

TEST_F(LoginServiceTest, FailuresAreReported)
{
    // A file where the autostart folder should be.
    QDir().mkpath(IsolatedHome::configHome());
    // A plain file named autostart blocks the folder. setEnabled must throw LoginService::Error,
    // and isEnabled stays false.
    QFile blocker(IsolatedHome::configHome() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(LoginService::setEnabled(true), LoginService::Error);
    EXPECT_FALSE(LoginService::isEnabled());
}

// Pairs a program path with the Exec line it must yield. The path is put in double quotes and a
// percent sign is doubled. A quote, backquote, dollar sign or backslash gets a backslash, and
// every backslash is then written doubled, so a lone backslash ends up as four. Spaces and
// semicolons stay as they are.
const char *const awkwardPaths[][2] = {
    {"/usr/bin/velmora", R"(Exec="/usr/bin/velmora")"},
    {"/opt/My Apps/velmora", R"(Exec="/opt/My Apps/velmora")"},
    {"/tmp/100%/velmora %f", R"(Exec="/tmp/100%%/velmora %%f")"},
    {"/tmp/a\"b`c$d\\e/velmora", R"(Exec="/tmp/a\\"b\\`c\\$d\\\\e/velmora")"},
    {"/tmp/x;rm -rf ~/velmora", R"(Exec="/tmp/x;rm -rf ~/velmora")"},
};

TEST(LoginServiceEntry, ExecQuotesThePath)
{
    for (const auto &c : awkwardPaths) {
        SCOPED_TRACE(c[0]);
        // Looks for an exact line, so any extra text on the Exec line fails.
        const QStringList lines = LoginService::desktopEntry(QString::fromUtf8(c[0])).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c[1]))) << lines.join(QLatin1Char('|')).toStdString();
    }
}

// The desktop's own validator reads the entry the way session managers do.
TEST(LoginServiceEntry, TheDesktopValidatorAcceptsIt)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps installs it)";
    QTemporaryDir folder;
    for (const auto &c : awkwardPaths) {
        SCOPED_TRACE(c[0]);
        // The same file is rewritten for each case.
        QFile file(folder.filePath(QStringLiteral("velmora.desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LoginService::desktopEntry(QString::fromUtf8(c[0])).toUtf8());
        file.close();
        QProcess process;
        process.start(validator, {file.fileName()});
        ASSERT_TRUE(process.waitForFinished());
        EXPECT_EQ(process.exitCode(), 0);
        // The validator must exit with 0 and print nothing on standard output, so warnings fail
        // the case too.
        EXPECT_EQ(process.readAll(), QByteArray());
    }
}
