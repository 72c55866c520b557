#include "VocabularyStore.h"

#include "async/BackgroundWork.h"
#include "async/Cancellation.h"
#include "platform/AtomicWrite.h"
#include "platform/FileError.h"
#include "platform/RegularFile.h"
#include "vocabulary/VocabularyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <memory>
#include <cerrno>

#include <sys/stat.h>

namespace {

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

void sortNewestFirst(QList<VocabularyEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VocabularyEntry &a, const VocabularyEntry &b) { return a.updatedAt > b.updatedAt; });
}

// Creates the folder and every missing parent, each owner-only. Throws
// FileError.
void makeFolder(const QString &path)
{
    const QFileInfo folder(path);
    if (folder.isDir())
        return;
    if (folder.exists() || folder.isSymLink())
        throw FileError(QStringLiteral("create folder"), path, ENOTDIR);
    const QString parent = folder.absolutePath();
    if (parent != folder.absoluteFilePath())
        makeFolder(parent);
    if (::mkdir(QFile::encodeName(folder.absoluteFilePath()).constData(), 0700) != 0 && errno != EEXIST)
        throw FileError(QStringLiteral("create folder"), path, errno);
}

VocabularyStore::StoreError::Kind failureKind(const FileError &error)
{
    using Kind = VocabularyStore::StoreError::Kind;
    if (error.isDiskFull())
        return Kind::noSpace;
    const int number = error.errorNumber();
    if (number == EROFS || number == EACCES || number == EPERM)
        return Kind::readOnly;
    return Kind::cannotSave;
}

// The file's entries, newest first; empty when there is no file; none when
// it cannot be loaded. Touches no store, so it may run on any thread.
std::optional<QList<VocabularyEntry>> readVocabulary(const QString &path)
{
    // Saves that a killed process left unfinished.
    removeStaleTemporaries(path);
    QByteArray bytes;
    try {
        bytes = RegularFile::read(path);
    } catch (const FileError &error) {
        if (error.errorNumber() == ENOENT || error.errorNumber() == ENOTDIR)
            return QList<VocabularyEntry>();
        return std::nullopt;
    }
    std::optional<QList<VocabularyEntry>> decoded = VocabularyFile::decode(bytes);
    if (decoded)
        sortNewestFirst(*decoded);
    return decoded;
}

} // namespace

VocabularyStore::StoreError::StoreError(Kind kind) : m_kind(kind), m_utf8(description().toStdString()) {}

QString VocabularyStore::StoreError::description() const
{
    switch (m_kind) {
    case Kind::unreadable:
        return QStringLiteral("Не удалось открыть словарь. Сохранённый файл оставлен без изменений.");
    case Kind::cannotSave:
        return QStringLiteral("Не удалось сохранить словарь. Попробуй ещё раз.");
    case Kind::readOnly:
        return QStringLiteral("Не удалось сохранить словарь: файл или его папка открыты только для чтения. "
                              "Проверь права доступа и попробуй ещё раз.");
    case Kind::noSpace:
        return QStringLiteral("Не удалось сохранить словарь: на диске не хватает места. "
                              "Освободи место и попробуй ещё раз.");
    case Kind::empty:
        return QStringLiteral("Сначала дождись перевода.");
    }
    Q_UNREACHABLE();
}

VocabularyStore::VocabularyStore(const QString &fileURL, QObject *parent) : QObject(parent), m_fileURL(fileURL)
{
    m_lastChange.resolve();
    reload();
}

VocabularyStore::VocabularyStore(const QString &fileURL, LoadLater, QObject *parent)
    : QObject(parent), m_fileURL(fileURL)
{
    m_lastChange.resolve();
}

QString VocabularyStore::defaultURL()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Velmora/Dictionary/words.json");
}

void VocabularyStore::reload()
{
    ++m_loadGeneration;
    setLoading(false);
    applyLoaded(readVocabulary(m_fileURL));
}

QCoro::Task<> VocabularyStore::reloadInBackground()
{
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    const QPointer<VocabularyStore> self(this);
    // Named first: GCC 12 mishandles temporaries inside co_await expressions.
    auto read = [path = m_fileURL] { return readVocabulary(path); };
    std::optional<QList<VocabularyEntry>> loaded = co_await runInBackground(std::move(read));
    if (!self || generation != m_loadGeneration)
        co_return;
    setLoading(false);
    applyLoaded(std::move(loaded));
}

void VocabularyStore::applyLoaded(std::optional<QList<VocabularyEntry>> loaded)
{
    if (!loaded) {
        setLoadError(StoreError(StoreError::Kind::unreadable).description());
        return;
    }
    setEntries(*loaded);
    setLoadError(std::nullopt);
}

std::optional<VocabularyEntry> VocabularyStore::entry(const VocabularyEntry &matching) const
{
    const VocabularyEntry::Key key = matching.key();
    for (const VocabularyEntry &candidate : m_entries) {
        if (candidate.key() == key)
            return candidate;
    }
    return std::nullopt;
}

QCoro::Task<VocabularyEntry> VocabularyStore::save(VocabularyEntry entry)
{
    if (isBlank(entry.source) || isBlank(entry.translation))
        throw StoreError(StoreError::Kind::empty);
    VocabularyEntry stored = entry;
    // Named first: GCC 12 mishandles temporaries inside co_await expressions.
    QCoro::Task<> writing = persist([&entry, &stored](const QList<VocabularyEntry> &current) {
        QList<VocabularyEntry> list = current;
        const VocabularyEntry::Key key = entry.key();
        const auto existing = std::find_if(list.begin(), list.end(), [&](const VocabularyEntry &candidate) {
            return candidate.key() == key;
        });
        stored = entry;
        if (existing != list.end()) {
            stored = *existing;
            list.erase(existing);
            stored.source = entry.source;
            stored.translation = entry.translation;
            stored.context = entry.context;
            stored.updatedAt = QDateTime::currentDateTimeUtc();
            if (entry.meaning)
                stored.meaning = entry.meaning;
            if (!entry.examples.isEmpty())
                stored.examples = entry.examples;
        }
        list.prepend(stored);
        return std::optional(list);
    });
    co_await std::move(writing);
    co_return stored;
}

QCoro::Task<std::optional<VocabularyEntry>> VocabularyStore::remove(QUuid id)
{
    std::optional<VocabularyEntry> removed;
    QCoro::Task<> writing = persist([&id, &removed](const QList<VocabularyEntry> &current) -> std::optional<QList<VocabularyEntry>> {
        const auto found = std::find_if(current.cbegin(), current.cend(),
                                        [&](const VocabularyEntry &candidate) { return candidate.id == id; });
        if (found == current.cend())
            return std::nullopt;
        removed = *found;
        QList<VocabularyEntry> list = current;
        list.removeIf([&](const VocabularyEntry &candidate) { return candidate.id == id; });
        return list;
    });
    co_await std::move(writing);
    co_return removed;
}

QCoro::Task<> VocabularyStore::restore(VocabularyEntry entry)
{
    QCoro::Task<> writing = persist([&entry](const QList<VocabularyEntry> &current) -> std::optional<QList<VocabularyEntry>> {
        const VocabularyEntry::Key key = entry.key();
        if (std::any_of(current.cbegin(), current.cend(), [&](const VocabularyEntry &other) { return other.key() == key; }))
            return std::nullopt;
        QList<VocabularyEntry> list = current;
        list.append(entry);
        sortNewestFirst(list);
        return list;
    });
    co_await std::move(writing);
}

QCoro::Task<> VocabularyStore::persist(Change change)
{
    const Completion<void> previous = m_lastChange;
    Completion<void> mine;
    m_lastChange = mine;
    // Settles `mine` however this change ends, so later ones go on.
    const std::shared_ptr<void> settle(nullptr, [mine](void *) mutable { mine.resolve(); });
    const QPointer<VocabularyStore> self(this);
    auto turn = previous.wait();
    co_await turn;
    if (!self)
        throw CancellationError();
    struct Outcome {
        std::optional<QList<VocabularyEntry>> list;  // none: nothing to write
        std::optional<StoreError::Kind> failure;
    };
    // Finding an entry's key among tens of thousands, encoding them all and
    // writing the file take long: all of it runs on a worker, while this
    // coroutine waits and the main thread goes on.
    auto work = [path = m_fileURL, current = m_entries, writable = !m_loadError && !m_loading,
                 change = std::move(change)]() -> Outcome {
        Outcome outcome{change(current), std::nullopt};
        if (!outcome.list)
            return outcome;
        if (!writable) {
            outcome.failure = StoreError::Kind::unreadable;
            return outcome;
        }
        try {
            makeFolder(QFileInfo(path).absolutePath());
            // A new file is owner-only before it takes its place, so its
            // contents are never readable by others; an existing one keeps
            // the permissions its owner gave it.
            writeAtomically(path, VocabularyFile::encode(*outcome.list), 0600);
        } catch (const FileError &error) {
            outcome.failure = failureKind(error);
        }
        return outcome;
    };
    const Outcome outcome = co_await runInBackground(std::move(work));
    if (!self)
        throw CancellationError();
    if (outcome.failure)
        throw StoreError(*outcome.failure);
    if (!outcome.list)
        co_return;
    setEntries(*outcome.list);
}

void VocabularyStore::setEntries(const QList<VocabularyEntry> &entries)
{
    m_entries = entries;
    emit entriesChanged();
}

void VocabularyStore::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void VocabularyStore::setLoadError(const std::optional<QString> &error)
{
    m_loadError = error;
    emit loadErrorChanged();
}
