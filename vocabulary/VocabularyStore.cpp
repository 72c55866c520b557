/*
 * Keeps the vocabulary file and its in-memory, indexed copy in step. Loading reads and decodes the
 * file, sorts it newest first and indexes it by key, then hands the result to applyLoaded. Each
 * save, remove or restore becomes a Change passed to persist. Changes are chained through
 * completions, so each one runs on the list the previous change published. The new list is
 * computed and written on a worker and published on the main thread only after the file holds it.
 * A load generation counter lets a newer reload win over an older one still running. Writes are
 * refused while loading or after a failed load.
 */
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

// Whitespace-only text counts as blank, so " " is rejected just like "".
bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

void sortNewestFirst(QList<VocabularyEntry> &entries)
{
    // Comparing with > puts later dates first, and the stable sort keeps the file order among
    // equal dates. For example, dates 10:00 (A), 12:00 (B) and 10:00 (C) come out as B, A, C.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VocabularyEntry &a, const VocabularyEntry &b) { return a.updatedAt > b.updatedAt; });
}

// Creates the folder and every missing parent, each owner-only. Throws
// FileError.
void makeFolder(const QString &path)
{
    const QFileInfo folder(path);
    // A directory, or a symbolic link that resolves to one, already satisfies the request.
    if (folder.isDir())
        return;
    // A regular file in the way, or a dangling link (exists() is false for it but isSymLink() is
    // true), cannot become a folder.
    if (folder.exists() || folder.isSymLink())
        throw FileError(QStringLiteral("create folder"), path, ENOTDIR);
    const QString parent = folder.absolutePath();
    // The root's parent is itself, which ends the recursion; parents are created before their
    // children.
    if (parent != folder.absoluteFilePath())
        makeFolder(parent);
    // EEXIST is tolerated, so a folder that appeared after the check above still counts as made.
    if (::mkdir(QFile::encodeName(folder.absoluteFilePath()).constData(), 0700) != 0 && errno != EEXIST)
        throw FileError(QStringLiteral("create folder"), path, errno);
}

VocabularyStore::StoreError::Kind failureKind(const FileError &error)
{
    using Kind = VocabularyStore::StoreError::Kind;
    if (error.isDiskFull())
        return Kind::noSpace;
    const int number = error.errorNumber();
    // A read-only filesystem and denied permissions share one message; every other error becomes
    // cannotSave.
    if (number == EROFS || number == EACCES || number == EPERM)
        return Kind::readOnly;
    return Kind::cannotSave;
}

// The file's entries, newest first; empty when there is no file; none when
// it cannot be loaded. Touches no store, so it may run on any thread.
std::optional<QList<VocabularyEntry>> readVocabularyFile(const QString &path)
{
    // Saves that a killed process left unfinished.
    removeStaleTemporaries(path);
    QByteArray bytes;
    try {
        bytes = RegularFile::read(path);
    } catch (const FileError &error) {
        // A missing file, or a path component that is not a folder, means an empty vocabulary
        // rather than a load failure. Any other read error makes the load fail.
        if (error.errorNumber() == ENOENT || error.errorNumber() == ENOTDIR)
            return QList<VocabularyEntry>();
        return std::nullopt;
    }
    // Returns none for bytes that do not decode; they are passed on as a load failure and never
    // replaced with an empty list.
    std::optional<QList<VocabularyEntry>> decoded = VocabularyFile::decode(bytes);
    if (decoded)
        sortNewestFirst(*decoded);
    return decoded;
}

} // namespace

std::optional<VocabularyStore::Indexed> VocabularyStore::read(const QString &path)
{
    std::optional<QList<VocabularyEntry>> entries = readVocabularyFile(path);
    if (!entries)
        return std::nullopt;
    return VocabularyStore::Indexed::of(std::move(*entries));
}

// The UTF-8 text is built once and held in the exception, so the pointer returned by what() stays
// valid for the exception's lifetime.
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
    // Resolved at once, so the first change does not wait on an earlier one.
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
    // Bumping the generation makes any background reload still running discard its result, because
    // this synchronous read supersedes it.
    ++m_loadGeneration;
    setLoading(false);
    applyLoaded(read(m_fileURL));
}

QCoro::Task<> VocabularyStore::reloadInBackground()
{
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    const QPointer<VocabularyStore> self(this);
    // Named first: GCC 12 mishandles temporaries inside co_await expressions.
    auto reading = [path = m_fileURL] { return read(path); };
    std::optional<Indexed> loaded = co_await runInBackground(std::move(reading));
    // The store may have been destroyed while the worker ran. A newer reload or reloadInBackground
    // also changes the generation, and then neither loading nor the outcome is touched.
    if (!self || generation != m_loadGeneration)
        co_return;
    setLoading(false);
    applyLoaded(std::move(loaded));
}

void VocabularyStore::applyLoaded(std::optional<Indexed> loaded)
{
    // On failure the previous entries stay, and the error set here makes persist refuse every
    // write until a load succeeds.
    if (!loaded) {
        setLoadError(StoreError(StoreError::Kind::unreadable).description());
        return;
    }
    setEntries(std::move(*loaded));
    setLoadError(std::nullopt);
}

std::optional<VocabularyEntry> VocabularyStore::entry(const VocabularyEntry &matching) const
{
    const auto found = m_positions.constFind(matching.key());
    if (found == m_positions.constEnd())
        return std::nullopt;
    // The index holds the first position of each key, so duplicates found later in the list are
    // never returned.
    return m_entries[*found];
}

QCoro::Task<VocabularyEntry> VocabularyStore::save(VocabularyEntry entry)
{
    // Blank input is refused before any change is queued or any file is touched.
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
        // For a new key, the entry is stored exactly as given, including its own updatedAt.
        stored = entry;
        if (existing != list.end()) {
            // A merge keeps the existing identifier and all other fields. Source, translation and
            // context are always replaced, even with an absent context, and the date becomes now.
            // Meaning and examples are replaced only when new ones are supplied. For example,
            // saving with no examples over an entry with two keeps those two.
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
        // Prepending puts the entry at the front, matching the newest-first order.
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
        // The copy is taken before the list is changed. An unknown identifier yields none, so
        // nothing is written and none is returned.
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
        // A key that exists again blocks the restore, and nothing is written.
        if (std::any_of(current.cbegin(), current.cend(), [&](const VocabularyEntry &other) { return other.key() == key; }))
            return std::nullopt;
        QList<VocabularyEntry> list = current;
        list.append(entry);
        // The stable sort places the entry by its date; among equal dates it goes after the
        // entries already there.
        sortNewestFirst(list);
        return list;
    });
    co_await std::move(writing);
}

QCoro::Task<> VocabularyStore::persist(Change change)
{
    const Completion<void> previous = m_lastChange;
    Completion<void> mine;
    // Taking this turn before waiting queues the changes in the order they were asked for, even
    // while earlier ones are still running.
    m_lastChange = mine;
    // Settles `mine` however this change ends, so later ones go on.
    const std::shared_ptr<void> settle(nullptr, [mine](void *) mutable { mine.resolve(); });
    const QPointer<VocabularyStore> self(this);
    auto turn = previous.wait();
    co_await turn;
    if (!self)
        throw CancellationError();
    struct Outcome {
        std::optional<Indexed> list;  // none: nothing to write
        std::optional<StoreError::Kind> failure;
    };
    // Finding an entry's key among tens of thousands, encoding them all and
    // writing the file take long: all of it runs on a worker, while this
    // coroutine waits and the main thread goes on.
    auto work = [path = m_fileURL, current = m_entries, writable = !m_loadError && !m_loading,
                 change = std::move(change)]() -> Outcome {
        std::optional<QList<VocabularyEntry>> changed = change(current);
        // No change means no write and no publish; persist returns quietly.
        if (!changed)
            return {};
        Outcome outcome{Indexed::of(std::move(*changed)), std::nullopt};
        // The new list is built but dropped: after a failed or unfinished load the file's content
        // is unknown, so it is not overwritten.
        if (!writable) {
            outcome.failure = StoreError::Kind::unreadable;
            return outcome;
        }
        try {
            // The folder is created on every write, so a deleted folder is made again.
            makeFolder(QFileInfo(path).absolutePath());
            // A new file is owner-only before it takes its place, so its
            // contents are never readable by others; an existing one keeps
            // the permissions its owner gave it.
            writeAtomically(path, VocabularyFile::encode(outcome.list->entries), 0600);
        } catch (const FileError &error) {
            outcome.failure = failureKind(error);
        }
        return outcome;
    };
    const Outcome outcome = co_await runInBackground(std::move(work));
    if (!self)
        throw CancellationError();
    // When the write fails, memory keeps the old list, so it still matches the file.
    if (outcome.failure)
        throw StoreError(*outcome.failure);
    if (!outcome.list)
        co_return;
    setEntries(std::move(*outcome.list));
}

VocabularyStore::Indexed VocabularyStore::Indexed::of(QList<VocabularyEntry> entries)
{
    // Only the first position of each key is recorded, which is what entry() relies on.
    Indexed indexed{std::move(entries), {}};
    indexed.positions.reserve(indexed.entries.size());
    for (qsizetype position = 0; position < indexed.entries.size(); ++position)
    {
        const VocabularyEntry::Key key = indexed.entries[position].key();
        if (!indexed.positions.contains(key))
            indexed.positions.insert(key, position);
    }
    return indexed;
}

void VocabularyStore::setEntries(Indexed indexed)
{
    m_entries = std::move(indexed.entries);
    m_positions = std::move(indexed.positions);
    // Emitted on every publish, even when the list is unchanged.
    emit entriesChanged();
}

void VocabularyStore::setLoading(bool loading)
{
    // Emits only on an actual change, so repeated setLoading(false) calls stay silent.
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
