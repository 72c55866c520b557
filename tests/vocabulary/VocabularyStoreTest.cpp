/*
 * Tests VocabularyStore against real files in fresh temporary folders. Covered: loading and
 * sorting, saving, removing and restoring, merging entries with the same key, keeping permissions
 * and symbolic links, cleaning up temporaries, refusing changes while the file is unreadable or
 * still loading, queuing changes that are not awaited, and the error kind each failure reports.
 * Coroutine results are driven to completion with awaitBlocking. expectStoreError expects a
 * StoreError of a given kind to be thrown. StoreFolder's inode check shows whether the file was
 * replaced.
 */
#include "vocabulary/VocabularyStore.h"
#include "tests/AwaitBlocking.h"
#include "tests/FifoWithoutWriter.h"

#include "tests/IsolatedHome.h"
#include "tests/NamespaceChild.h"
#include "tests/vocabulary/VocabularyFixtures.h"
#include "vocabulary/VocabularyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VocabularyFixtures;
using Kind = VocabularyStore::StoreError::Kind;

namespace {

// Registers IsolatedHome with googletest, which owns it; the variable only forces registration
// during static initialization. defaultURL is checked against its dataHome.
const auto *const isolatedHome = testing::AddGlobalTestEnvironment(new IsolatedHome);

// The text loadError() returns for every file that cannot be read.
const QString unreadableMessage = QStringLiteral("Не удалось открыть словарь. Сохранённый файл оставлен без изменений.");

// A store location two folders below a fresh temporary folder.
class StoreFolder {
public:
    QString root() const { return m_root.path(); }
    // The file sits two folders below the root, so the first save has to create both folders.
    QString file() const { return m_root.filePath(QStringLiteral("Velmora/Dictionary/words.json")); }

    // Creates the folders and writes the bytes. A failed open returns only from this helper,
    // through ASSERT_TRUE.
    void write(const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // Returns an empty array when the file cannot be opened, for example when it does not exist.
    QByteArray read() const
    {
        QFile in(file());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Changes when the file is replaced, even by identical bytes.
    ino_t inode() const { return inodeOf(file()); }
    // Returns 0 when stat fails, so an absent file has inode 0.
    static ino_t inodeOf(const QString &path)
    {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    }

private:
    // QTemporaryDir removes the folder and everything in it when the StoreFolder is destroyed.
    QTemporaryDir m_root;
};

// Every call gets a fresh random id, English as the source language, and the current time as both
// createdAt and updatedAt.
VocabularyEntry newEntry(const char *source, const char *translation, const char *context = nullptr,
                         AppLanguage target = AppLanguage::russian)
{
    VocabularyEntry entry;
    entry.id = QUuid::createUuid();
    entry.source = QString::fromUtf8(source);
    entry.translation = QString::fromUtf8(translation);
    entry.sourceLanguage = QStringLiteral("en");
    entry.targetLanguage = target;
    if (context)
        entry.context = QString::fromUtf8(context);
    entry.createdAt = QDateTime::currentDateTimeUtc();
    entry.updatedAt = entry.createdAt;
    return entry;
}

// Fails if the operation returns normally. A StoreError must carry the expected kind, and any
// other exception is not caught here.
template<typename Operation>
void expectStoreError(Kind kind, Operation operation)
{
    try {
        operation();
        ADD_FAILURE() << "no error";
    } catch (const VocabularyStore::StoreError &error) {
        EXPECT_EQ(error.kind(), kind);
    }
}

QStringList sources(const VocabularyStore &store)
{
    QStringList result;
    for (const VocabularyEntry &entry : store.entries())
        result.append(entry.source);
    return result;
}

} // namespace

// Each error kind maps to a fixed Russian text, and what() returns the same text as UTF-8.
TEST(VocabularyStore, ErrorMessages)
{
    EXPECT_EQ(VocabularyStore::StoreError(Kind::unreadable).description(), unreadableMessage);
    EXPECT_EQ(VocabularyStore::StoreError(Kind::cannotSave).description(),
              QStringLiteral("Не удалось сохранить словарь. Попробуй ещё раз."));
    EXPECT_EQ(VocabularyStore::StoreError(Kind::readOnly).description(),
              QStringLiteral("Не удалось сохранить словарь: файл или его папка открыты только для чтения. "
                             "Проверь права доступа и попробуй ещё раз."));
    EXPECT_EQ(VocabularyStore::StoreError(Kind::noSpace).description(),
              QStringLiteral("Не удалось сохранить словарь: на диске не хватает места. Освободи место и попробуй ещё раз."));
    EXPECT_EQ(VocabularyStore::StoreError(Kind::empty).description(), QStringLiteral("Сначала дождись перевода."));
    EXPECT_STREQ(VocabularyStore::StoreError(Kind::empty).what(), "Сначала дождись перевода.");
}

TEST(VocabularyStore, DefaultLocationIsInTheUserDataFolder)
{
    EXPECT_EQ(VocabularyStore::defaultURL(), IsolatedHome::dataHome() + QStringLiteral("/Velmora/Dictionary/words.json"));
}

// Loading from a path that does not exist gives no entries and no error, and creates nothing. The
// first save then creates both folders as owner-only (0700) and the file as 0600.
TEST(VocabularyStore, WithoutAFileTheFirstSaveCreatesOwnerOnlyFoldersAndFile)
{
    const StoreFolder folder;
    VocabularyStore store(folder.file());
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_EQ(store.loadError(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder.file()).absolutePath())) << "loading creates nothing";

    const VocabularyEntry entry = newEntry("take off", "взлететь", "The plane took off.");
    // A new entry that has no match comes back from save exactly as it was given.
    EXPECT_EQ(awaitBlocking(store.save(entry)), entry) << "a new entry is stored unchanged";
    EXPECT_EQ(store.entries(), QList<VocabularyEntry>{entry});

    const auto ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                 | QFile::WriteUser | QFile::ExeUser;
    EXPECT_EQ(QFileInfo(folder.root() + QStringLiteral("/Velmora")).permissions(), ownerOnlyFolder);
    EXPECT_EQ(QFileInfo(folder.root() + QStringLiteral("/Velmora/Dictionary")).permissions(), ownerOnlyFolder);
    EXPECT_EQ(QFileInfo(folder.file()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // A second store on the same path reads the entry back with its id.
    const VocabularyStore reopened(folder.file());
    ASSERT_EQ(reopened.entries().size(), 1);
    EXPECT_EQ(reopened.entries().first().id, entry.id);
}

// Dotfile setups link words.json to a file kept elsewhere and give it the
// permissions they want; a save replaces that file, not the link.
TEST(VocabularyStore, SavesWriteThroughLinksAndKeepTheFilesPermissions)
{
    // links is the number of symbolic links in the chain in front of the file. With 0, words.json
    // itself is the file and holds the mode under test. relativeLinks makes each link store a path
    // relative to its own folder.
    const struct {
        const char *name;
        mode_t mode;
        int links;          // links in a chain before the file
        bool relativeLinks;
    } cases[] = {
        {"a file readable by others", 0644, 0, false},
        {"a file of the owner's group", 0640, 0, false},
        {"a file behind an absolute link", 0644, 1, false},
        {"a file behind a chain of relative links", 0600, 2, true},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const StoreFolder folder;
        QDir().mkpath(folder.root() + QStringLiteral("/dotfiles"));
        // With links, the real file lives under dotfiles, and words.json becomes the first link in
        // the chain.
        const QString target = test.links == 0 ? folder.file() : folder.root() + QStringLiteral("/dotfiles/words.json");
        QDir().mkpath(QFileInfo(folder.file()).absolutePath());
        {
            QFile out(target);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(twoEntriesFile());
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), test.mode), 0);
        QString next = target;
        // Builds the chain from the file outwards. For links = 2, dotfiles/link2 points to the
        // file and then words.json points to link2, so words.json is always link 1.
        for (int link = test.links; link > 0; --link) {
            const QString path = link == 1 ? folder.file() : folder.root() + QStringLiteral("/dotfiles/link%1").arg(link);
            const QString pointsTo = test.relativeLinks ? QFileInfo(path).absoluteDir().relativeFilePath(next) : next;
            ASSERT_EQ(::symlink(QFile::encodeName(pointsTo).constData(), QFile::encodeName(path).constData()), 0);
            next = path;
        }

        VocabularyStore store(folder.file());
        awaitBlocking(store.save(newEntry("new", "новый")));
        // After the save, words.json is still a link when it was one, so the save replaced the
        // target and not the link.
        EXPECT_EQ(QFileInfo(folder.file()).isSymLink(), test.links > 0);
        // Reading the target directly shows the new entry in front of the two fixture entries.
        EXPECT_EQ(sources(VocabularyStore(target)), (QStringList{"new", "take off", "run"}));
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
        // The file keeps exactly the mode it had before the save (the low 12 bits of st_mode).
        EXPECT_EQ(status.st_mode & 07777, test.mode);
        // The save leaves no file with "saving" in its name next to the target.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).filter(QStringLiteral("saving")),
                  QStringList());
    }
}

// A save that a killed process left unfinished is a whole copy of the file
// under a temporary name; the next start removes it, and nothing else.
TEST(VocabularyStore, LoadingRemovesTheTemporariesOfUnfinishedSaves)
{
    // A stale words.json.saving-* file, backdated one hour, is removed on load. A fresh one (0 s
    // old) is kept as possibly still being written. A backup file and another file's temporary are
    // left alone.
    const StoreFolder folder;
    folder.write(twoEntriesFile());
    const QString dictionary = QFileInfo(folder.file()).absolutePath() + QLatin1Char('/');
    const auto make = [&](const QString &name, qint64 secondsAgo) {
        const QString path = dictionary + name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(twoEntriesFile());
        file.flush();
        // Backdates the modification time, since the store judges age by that time.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    };
    make(QStringLiteral("words.json.saving-Ab3xYz"), 3600);
    make(QStringLiteral("words.json.saving-Q7rT2k"), 0);  // a save still running elsewhere
    make(QStringLiteral("words.json.backup"), 3600);
    make(QStringLiteral("notes.json.saving-Ab3xYz"), 3600);
    const VocabularyStore store(folder.file());
    EXPECT_EQ(QDir(dictionary).entryList(QDir::Files),
              (QStringList{"notes.json.saving-Ab3xYz", "words.json", "words.json.backup", "words.json.saving-Q7rT2k"}));
}

// Run again inside a user and mount namespace, where a small file system of
// its own can fill up or be read-only (root ignores permissions, so only a
// read-only mount refuses it).
TEST(VocabularyStore, FailedSavesSayWhatHappened)
{
    // Outside the child process, the test runs itself again through NamespaceChild and returns at
    // once; everything below runs only inside the child.
    if (!NamespaceChild::isChild()) {
        NamespaceChild::runCurrentTest(QStringLiteral("-rm"));
        return;
    }
    // Both cases write a meaning into a 128 KiB tmpfs. The full-disk case uses 256 × 1024 = 262144
    // characters, more than the whole file system holds. The read-only case remounts read-only
    // first and needs only 10 characters, so only the remount can make it fail.
    const struct {
        const char *name;
        Kind kind;
        std::function<void(const QString &mountPoint)> breakIt;
        qsizetype meaningSize;
    } cases[] = {
        {"a full disk", Kind::noSpace, [](const QString &) {}, 256 * 1024},
        {"a read-only file system", Kind::readOnly,
         [](const QString &mountPoint) {
             ASSERT_EQ(::mount(nullptr, QFile::encodeName(mountPoint).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                 << std::strerror(errno);
         },
         10},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const StoreFolder folder;
        const QString mountPoint = QFileInfo(folder.file()).absolutePath();
        QDir().mkpath(mountPoint);
        // Mounts the small file system over the dictionary folder, so the file and any temporary
        // written beside it both land on it.
        ASSERT_EQ(::mount("velmora-test", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=128k"), 0)
            << std::strerror(errno);
        folder.write(twoEntriesFile());
        // The store loads before the mount is broken, so loading succeeds and only the save fails.
        VocabularyStore store(folder.file());
        test.breakIt(mountPoint);
        VocabularyEntry large = newEntry("new", "новый");
        large.meaning = QString(test.meaningSize, QLatin1Char('m'));
        expectStoreError(test.kind, [&] { awaitBlocking(store.save(large)); });
        // After the failure, memory, the file's bytes and the folder listing are all unchanged,
        // and no temporary is left behind.
        EXPECT_EQ(store.entries(), twoEntries());
        EXPECT_EQ(folder.read(), twoEntriesFile());
        EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files), QStringList{"words.json"});
        ::umount(QFile::encodeName(mountPoint).constData());
    }
}

// One expression saved twice (two copies of the file merged, an edit by
// hand) is one entry, as saving it again makes it; it never makes the whole
// vocabulary unreadable.
TEST(VocabularyStore, DuplicatesInTheFileLoadAsOneEntryEach)
{
    // Gives the run entry the same key as take off: same text up to case and spaces, the same
    // target language and the same context.
    QByteArray duplicateKey = twoEntriesFile();
    duplicateKey.replace("\"source\" : \"run\"", "\"source\" : \"Take  Off \"")
        .replace("\"targetLanguage\" : \"de\"", "\"targetLanguage\" : \"ru\"")
        .replace("\"examples\" : [],", "\"context\" : \"The plane took off.\",\n      \"examples\" : [],");
    const StoreFolder folder;
    folder.write(duplicateKey);
    VocabularyStore store(folder.file());
    EXPECT_EQ(store.loadError(), std::nullopt);
    ASSERT_EQ(store.entries().size(), 1);
    // The newer "take off" (May) over the older "Take  Off " (January).
    EXPECT_EQ(store.entries().first().source, QStringLiteral("take off"));
    // The merged entry keeps the identity of the older entry, which is the second one in the file,
    // but shows the newer one's text.
    EXPECT_EQ(store.entries().first().id, twoEntries()[1].id) << "the older entry's identity";
    EXPECT_EQ(store.entries().first().createdAt, twoEntries()[1].createdAt);
    EXPECT_EQ(store.entries().first().meaning, twoEntries()[0].meaning);

    // This time the keys differ but the ids are the same. Both entries load, and the second gets
    // an id of its own.
    folder.write(QByteArray(twoEntriesFile()).replace("9B2C7E46-3D1A-4E5F-8A6B-0C1D2E3F4A5B",
                                                      "6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    store.reload();
    EXPECT_EQ(store.loadError(), std::nullopt);
    EXPECT_EQ(sources(store), (QStringList{"take off", "run"}));
    EXPECT_NE(store.entries()[0].id, store.entries()[1].id);
    const QList<VocabularyEntry> firstReading = store.entries();
    // A second reload must give the same replacement id, so that removing by that id keeps
    // working.
    store.reload();
    EXPECT_EQ(store.entries(), firstReading) << "the same identifiers at every reading";
    awaitBlocking(store.remove(store.entries()[1].id));
    EXPECT_EQ(sources(store), QStringList{"take off"});
}

// Restoring an entry puts back its id, dates and place in the order, so the written file is
// identical byte for byte to the one before the removal.
TEST(VocabularyStore, RoundTripKeepsTheFileByteForByte)
{
    const StoreFolder folder;
    folder.write(twoEntriesFile());
    VocabularyStore store(folder.file());
    EXPECT_EQ(store.loadError(), std::nullopt);
    EXPECT_EQ(store.entries(), twoEntries());

    const auto removed = awaitBlocking(store.remove(twoEntries()[1].id));
    ASSERT_TRUE(removed.has_value());
    EXPECT_NE(folder.read(), twoEntriesFile());
    awaitBlocking(store.restore(*removed));
    EXPECT_EQ(folder.read(), twoEntriesFile());
}

// Entries are sorted newest updatedAt first, and ties keep their file order. b and d share the
// latest time, then come c and e, then a.
TEST(VocabularyStore, LoadingSortsNewestFirstKeepingFileOrderAmongEqualTimes)
{
    const StoreFolder folder;
    QList<VocabularyEntry> entries;
    const char *rows[][2] = {{"a", "2024-01-01T00:00:00Z"}, {"b", "2024-03-01T00:00:00Z"}, {"c", "2024-02-01T00:00:00Z"},
                             {"d", "2024-03-01T00:00:00Z"}, {"e", "2024-02-01T00:00:00Z"}};
    for (const auto &row : rows) {
        VocabularyEntry entry = newEntry(row[0], "x");
        entry.updatedAt = utc(row[1]);
        entries.append(entry);
    }
    folder.write(VocabularyFile::encode(entries));
    const VocabularyStore store(folder.file());
    EXPECT_EQ(sources(store), QStringList({"b", "d", "c", "e", "a"}));
}

// For each unreadable file: the load error is set and nothing is loaded. Save and restore throw
// unreadable. A remove finds nothing to take out and returns no value. The file keeps both its
// bytes and its inode, so it was not even replaced with the same content.
TEST(VocabularyStore, UnreadableFilesAreNeverOverwritten)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"version 2", QByteArray(twoEntriesFile()).replace("\"version\" : 1", "\"version\" : 2")},
        {"blank translation", QByteArray(twoEntriesFile()).replace("\"laufen\"", "\"  \"")},
        {"examples missing", QByteArray(twoEntriesFile()).replace("\"examples\" : [],", "")},
        {"not JSON", "\x00\x01garbage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StoreFolder folder;
        folder.write(c.bytes);
        const ino_t inode = folder.inode();
        VocabularyStore store(folder.file());
        EXPECT_EQ(store.loadError(), unreadableMessage);
        EXPECT_TRUE(store.entries().isEmpty());

        expectStoreError(Kind::unreadable, [&] { awaitBlocking(store.save(newEntry("new", "новый"))); });
        expectStoreError(Kind::unreadable, [&] { awaitBlocking(store.restore(twoEntries()[1])); });
        // With nothing loaded, the id is not found, so this gives no value rather than an error.
        EXPECT_EQ(awaitBlocking(store.remove(twoEntries()[0].id)), std::nullopt);
        EXPECT_TRUE(store.entries().isEmpty());
        EXPECT_EQ(folder.read(), c.bytes);
        EXPECT_EQ(folder.inode(), inode);

        // Once a good file is in place, a reload clears the error and loads the entries.
        folder.write(twoEntriesFile());
        store.reload();
        EXPECT_EQ(store.loadError(), std::nullopt) << "a reload after the fix clears the error";
        EXPECT_EQ(store.entries(), twoEntries());
    }
}

// A reload that fails keeps the entries loaded earlier on show, but refuses every change until a
// reload succeeds. The broken file is not touched.
TEST(VocabularyStore, AFailedReloadKeepsTheEntriesShown)
{
    const StoreFolder folder;
    folder.write(twoEntriesFile());
    VocabularyStore store(folder.file());
    folder.write("{");
    store.reload();
    EXPECT_EQ(store.loadError(), unreadableMessage);
    EXPECT_EQ(store.entries(), twoEntries());
    expectStoreError(Kind::unreadable, [&] { awaitBlocking(store.remove(twoEntries()[0].id)); });
    EXPECT_EQ(folder.read(), QByteArray("{"));
}

// A folder at the file's path is reported as unreadable, and the store neither saves over it nor
// removes it.
TEST(VocabularyStore, AFolderInPlaceOfTheFileIsUnreadable)
{
    const StoreFolder folder;
    QDir().mkpath(folder.file());
    VocabularyStore store(folder.file());
    EXPECT_EQ(store.loadError(), unreadableMessage);
    expectStoreError(Kind::unreadable, [&] { awaitBlocking(store.save(newEntry("new", "новый"))); });
    EXPECT_TRUE(QFileInfo(folder.file()).isDir());
}

// Opening a FIFO for reading normally blocks until some writer opens it. The store must report the
// FIFO as unreadable without waiting, and readerWasStuck records whether it waited.
TEST(VocabularyStore, AFifoInPlaceOfTheFileIsUnreadableWithoutBlocking)
{
    const StoreFolder folder;
    QDir().mkpath(QFileInfo(folder.file()).absolutePath());
    const FifoWithoutWriter fifo(QFile::encodeName(folder.file()).toStdString());
    ASSERT_TRUE(fifo.created());
    VocabularyStore store(folder.file());
    EXPECT_FALSE(fifo.readerWasStuck()) << "the store waited for a writer";
    EXPECT_EQ(store.loadError(), unreadableMessage);
    expectStoreError(Kind::unreadable, [&] { awaitBlocking(store.save(newEntry("new", "новый"))); });
}

// A symbolic link pointing to a valid file loads without error.
TEST(VocabularyStore, ASymbolicLinkToAFileIsRead)
{
    const StoreFolder folder;
    const QString target = folder.root() + QStringLiteral("/elsewhere.json");
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"version": 1, "entries": []})");
    out.close();
    QDir().mkpath(QFileInfo(folder.file()).absolutePath());
    ASSERT_TRUE(QFile::link(target, folder.file()));
    VocabularyStore store(folder.file());
    EXPECT_EQ(store.loadError(), std::nullopt);
}

// The second save has the same key: case, spacing and a trailing newline in the context differ. It
// keeps the first entry's id and createdAt, takes source, translation and context as given, and
// stamps updatedAt with the current time. The old meaning and examples stay when the new entry
// brings none.
TEST(VocabularyStore, SavingTheSameExpressionAgainUpdatesOneEntry)
{
    const StoreFolder folder;
    VocabularyStore store(folder.file());
    VocabularyEntry first = newEntry("Take off", "взлететь", "The plane  took off.");
    first.meaning = QStringLiteral("Оторваться от земли.");
    first.examples = {{QStringLiteral("We took off."), QStringLiteral("Мы взлетели.")}};
    first.createdAt = first.updatedAt = utc("2024-01-01T00:00:00Z");
    awaitBlocking(store.save(first));
    awaitBlocking(store.save(newEntry("other", "другое")));

    const QDateTime before = QDateTime::currentDateTimeUtc();
    const VocabularyEntry again = newEntry("  take   OFF ", "подняться", "The plane took off.\n");
    const VocabularyEntry stored = awaitBlocking(store.save(again));
    EXPECT_EQ(store.entries().size(), 2);
    EXPECT_EQ(store.entries().first(), stored) << "the updated entry moves to the front";
    EXPECT_EQ(stored.id, first.id);
    EXPECT_EQ(stored.createdAt, first.createdAt);
    EXPECT_EQ(stored.source, again.source);
    EXPECT_EQ(stored.translation, again.translation);
    EXPECT_EQ(stored.context, again.context);
    EXPECT_GE(stored.updatedAt, before);
    EXPECT_LE(stored.updatedAt, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(stored.meaning, first.meaning) << "kept without a new meaning";
    EXPECT_EQ(stored.examples, first.examples) << "kept without new examples";

    // A later save that brings a meaning and examples replaces both, and the change is written to
    // the file.
    VocabularyEntry enriched = again;
    enriched.meaning = QStringLiteral("Взлететь.");
    enriched.examples = {{QStringLiteral("It took off."), QStringLiteral("Он взлетел.")}};
    const VocabularyEntry replaced = awaitBlocking(store.save(enriched));
    EXPECT_EQ(replaced.meaning, enriched.meaning);
    EXPECT_EQ(replaced.examples, enriched.examples);
    EXPECT_EQ(VocabularyStore(folder.file()).entries().first().meaning, enriched.meaning);
}

// A blank context and an absent one give the same key. The later save wins and leaves the context
// absent.
TEST(VocabularyStore, AnAbsentContextReplacesABlankOne)
{
    const StoreFolder folder;
    VocabularyStore store(folder.file());
    awaitBlocking(store.save(newEntry("run", "бежать", " ")));
    EXPECT_EQ(awaitBlocking(store.save(newEntry("run", "бегать"))).context, std::nullopt);
    EXPECT_EQ(store.entries().size(), 1);
}

// Different sentences or target languages give three separate entries. The absent context and the
// empty one share a key, so the last save replaces the absent-context entry, leaving four.
TEST(VocabularyStore, DifferentSentencesOrLanguagesAreSeparateEntries)
{
    const StoreFolder folder;
    VocabularyStore store(folder.file());
    awaitBlocking(store.save(newEntry("run", "бежать", "I run.")));
    awaitBlocking(store.save(newEntry("run", "бежать", "They run.")));
    awaitBlocking(store.save(newEntry("run", "laufen", "They run.", AppLanguage::german)));
    awaitBlocking(store.save(newEntry("run", "бежать")));
    awaitBlocking(store.save(newEntry("run", "бежать", "")));
    EXPECT_EQ(store.entries().size(), 4);
    EXPECT_EQ(store.entries().first().context, QString()) << "the last save is in front";
}

// entry() looks up by key only, so the translation is ignored. An entry with no context does not
// match one saved with a context.
TEST(VocabularyStore, EntryMatchingFindsBySameKey)
{
    const StoreFolder folder;
    VocabularyStore store(folder.file());
    const VocabularyEntry saved = awaitBlocking(store.save(newEntry("take off", "взлететь", "The plane took off.")));
    EXPECT_EQ(store.entry(newEntry("Take Off", "x", " The plane took off. ")), saved);
    EXPECT_EQ(store.entry(newEntry("take off", "x")), std::nullopt);
}

// A blank source or translation throws the empty kind before anything is written, so no file is
// ever created.
TEST(VocabularyStore, SavingWithoutSourceOrTranslationFails)
{
    const StoreFolder folder;
    VocabularyStore store(folder.file());
    expectStoreError(Kind::empty, [&] { awaitBlocking(store.save(newEntry(" \n", "перевод"))); });
    expectStoreError(Kind::empty, [&] { awaitBlocking(store.save(newEntry("text", "\t"))); });
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.file()));
}

// Removing an unknown id gives no value. A removal returns the removed entry and is written at
// once. A restore puts the entry back with its old id and dates, at its place by update time.
TEST(VocabularyStore, RemoveAndRestore)
{
    const StoreFolder folder;
    folder.write(twoEntriesFile());
    VocabularyStore store(folder.file());
    const VocabularyEntry newest = awaitBlocking(store.save(newEntry("newest", "новейший")));

    EXPECT_EQ(awaitBlocking(store.remove(QUuid::createUuid())), std::nullopt);
    const auto removed = awaitBlocking(store.remove(twoEntries()[0].id));
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, twoEntries()[0]);
    EXPECT_EQ(sources(store), QStringList({"newest", "run"}));
    EXPECT_EQ(sources(VocabularyStore(folder.file())), QStringList({"newest", "run"}));

    awaitBlocking(store.restore(*removed));
    EXPECT_EQ(sources(store), QStringList({"newest", "take off", "run"}));
    EXPECT_EQ(store.entries()[1], twoEntries()[0]) << "old id and dates";

    // Saved again after a removal: the undo finds the key and does nothing.
    const auto removedAgain = awaitBlocking(store.remove(newest.id));
    // "Newest" has the same key as the removed entry, so the restore afterwards finds that key
    // taken and writes nothing.
    const VocabularyEntry resaved = awaitBlocking(store.save(newEntry("Newest", "снова")));
    const ino_t inode = StoreFolder::inodeOf(folder.file());
    awaitBlocking(store.restore(*removedAgain));
    EXPECT_EQ(store.entries().first(), resaved);
    EXPECT_EQ(store.entries().size(), 3);
    EXPECT_EQ(StoreFolder::inodeOf(folder.file()), inode) << "nothing written";
}

// Removing an id the store does not have never creates the file.
TEST(VocabularyStore, RemovingAnUnknownIdWritesNothing)
{
    const StoreFolder folder;
    VocabularyStore store(folder.file());
    EXPECT_EQ(awaitBlocking(store.remove(QUuid::createUuid())), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder.file()));
}

// Changes asked for one after another, none awaited: memory shows none of
// them until the file holds it, each applies to what the one before left,
// and one that fails stops none of the others.
TEST(VocabularyStore, ChangesAreWrittenInTheOrderAskedEachOnTheLastOnesResult)
{
    const StoreFolder folder;
    folder.write(twoEntriesFile());
    VocabularyStore store(folder.file());
    QSignalSpy changed(&store, &VocabularyStore::entriesChanged);
    // None of the four tasks is awaited before the checks below. They run in the order they were
    // asked for, each applied to the result of the one before.
    QCoro::Task<VocabularyEntry> first = store.save(newEntry("walk", "идти"));
    QCoro::Task<VocabularyEntry> blank = store.save(newEntry("walk", " "));
    // "Walk " has the same key as "walk", so this save merges into the entry the first save made.
    QCoro::Task<VocabularyEntry> second = store.save(newEntry("Walk ", "гулять"));
    QCoro::Task<std::optional<VocabularyEntry>> removal = store.remove(twoEntries()[1].id);
    EXPECT_EQ(store.entries(), twoEntries()) << "nothing shows before the file holds it";
    EXPECT_EQ(changed.count(), 0);

    const VocabularyEntry walk = awaitBlocking(std::move(first));
    expectStoreError(Kind::empty, [&] { awaitBlocking(std::move(blank)); });
    EXPECT_EQ(awaitBlocking(std::move(second)).id, walk.id) << "merged into the entry the first save made";
    EXPECT_EQ(awaitBlocking(std::move(removal)), twoEntries()[1]);
    EXPECT_EQ(sources(store), (QStringList{"Walk ", "take off"}));
    EXPECT_EQ(sources(VocabularyStore(folder.file())), sources(store));
    // One signal per change that succeeded. The blank save fails and emits none.
    EXPECT_EQ(changed.count(), 3);
}

TEST(VocabularyStore, AFailedWriteChangesNothing)
{
    const StoreFolder folder;
    VocabularyStore store(folder.file());
    const VocabularyEntry first = awaitBlocking(store.save(newEntry("first", "первый")));
    // A file where the folder should be makes the folder impossible to create.
    VocabularyStore blocked(folder.root() + QStringLiteral("/Velmora/Dictionary/words.json/inner/words.json"));
    QSignalSpy changed(&blocked, &VocabularyStore::entriesChanged);
    expectStoreError(Kind::cannotSave, [&] { awaitBlocking(blocked.save(first)); });
    EXPECT_TRUE(blocked.entries().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    // The failed save on the second store left the first store's file as it was.
    EXPECT_EQ(sources(VocabularyStore(folder.file())), QStringList{"first"}) << "the old file is intact";
}

namespace {

// The background load decides nothing before the worker's answer reaches the
// main thread: the caller's thread returns at once, entries and errors show
// only then, and no change may write the file meanwhile.
TEST(VocabularyStoreInBackground, LoadsOffTheCallingThreadAndRefusesChangesUntilDone)
{
    const StoreFolder folder;
    folder.write(twoEntriesFile());
    // With loadLater, the constructor reads nothing, so the store starts empty.
    VocabularyStore store(folder.file(), VocabularyStore::loadLater);
    EXPECT_TRUE(store.entries().isEmpty());
    QSignalSpy loading(&store, &VocabularyStore::loadingChanged);

    QCoro::Task<> load = store.reloadInBackground();
    // isLoading is true as soon as the call returns. Until the worker's result arrives, entries
    // stay empty and a save is refused with the unreadable kind.
    EXPECT_TRUE(store.isLoading());
    EXPECT_TRUE(store.entries().isEmpty()) << "read on the calling thread";
    expectStoreError(Kind::unreadable, [&] { awaitBlocking(store.save(newEntry("new", "новый"))); });
    awaitBlocking(std::move(load));

    EXPECT_FALSE(store.isLoading());
    // loadingChanged fires twice: once when loading starts and once when it ends.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(store.entries().size(), 2);
    EXPECT_EQ(store.loadError(), std::nullopt);
    awaitBlocking(store.save(newEntry("new", "новый")));
    EXPECT_EQ(store.entries().size(), 3);
}

// For each kind of file, loading in the background must give the same entries and the same error
// state as the synchronous constructor.
TEST(VocabularyStoreInBackground, OutcomesMatchTheSynchronousLoad)
{
    const struct {
        const char *name;
        std::optional<QByteArray> content;  // none: no file
        qsizetype entries;
        bool failed;
    } cases[] = {
        {"no file", std::nullopt, 0, false},
        {"two entries", twoEntriesFile(), 2, false},
        {"version 2", QByteArray(R"({"version": 2, "entries": []})"), 0, true},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const StoreFolder folder;
        if (test.content)
            folder.write(*test.content);
        VocabularyStore store(folder.file(), VocabularyStore::loadLater);
        awaitBlocking(store.reloadInBackground());
        EXPECT_EQ(store.entries().size(), test.entries);
        EXPECT_EQ(store.loadError().has_value(), test.failed);
        EXPECT_EQ(store.entries(), VocabularyStore(folder.file()).entries());
    }
}

// A reload that started later decides, also when an earlier one ends last.
TEST(VocabularyStoreInBackground, ALaterReloadWins)
{
    // The file changes after the background load has started. The synchronous reload reads the
    // new, empty file and ends the loading state. When the background task finishes later, its
    // older answer is dropped.
    const StoreFolder folder;
    folder.write(twoEntriesFile());
    VocabularyStore store(folder.file(), VocabularyStore::loadLater);
    QCoro::Task<> background = store.reloadInBackground();
    folder.write(R"({"version": 1, "entries": []})");
    store.reload();
    EXPECT_FALSE(store.isLoading());
    awaitBlocking(std::move(background));
    EXPECT_TRUE(store.entries().isEmpty());
    EXPECT_FALSE(store.isLoading());
}

// The test has no expectations of its own: finishing the task after its store has been destroyed
// must simply complete without error.
TEST(VocabularyStoreInBackground, AStoreGoneBeforeTheAnswerIsLeftAlone)
{
    const StoreFolder folder;
    folder.write(twoEntriesFile());
    auto store = std::make_unique<VocabularyStore>(folder.file(), VocabularyStore::loadLater);
    QCoro::Task<> background = store->reloadInBackground();
    store.reset();
    awaitBlocking(std::move(background));
}

} // namespace
