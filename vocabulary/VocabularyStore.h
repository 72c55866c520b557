#pragma once

#include "async/Completion.h"
#include "vocabulary/VocabularyEntry.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <exception>
#include <functional>
#include <optional>
#include <string>

// The personal vocabulary: the saved entries, newest first, kept in one JSON
// file that every change rewrites atomically. Memory changes only after the
// file was written. A file that failed to load is never overwritten. Main
// thread only; the file is written on a worker thread, and a large file can
// be read there too (reloadInBackground), so that a vocabulary of tens of
// thousands of entries never holds up the main thread. Changes take effect
// one after another, in the order they were asked for, each on the entries
// the one before left.
class VocabularyStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<VocabularyEntry> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(std::optional<QString> loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)

public:
    class StoreError : public std::exception {
    public:
        enum class Kind { unreadable, cannotSave, readOnly, noSpace, empty };

        explicit StoreError(Kind kind);

        Kind kind() const { return m_kind; }
        // The Russian user message.
        QString description() const;
        const char *what() const noexcept override { return m_utf8.c_str(); }

    private:
        Kind m_kind;
        std::string m_utf8;
    };

    // Reads the file at once, on the calling thread.
    explicit VocabularyStore(const QString &fileURL, QObject *parent = nullptr);
    // Starts empty without reading the file; reloadInBackground() reads it.
    struct LoadLater {};
    static constexpr LoadLater loadLater{};
    VocabularyStore(const QString &fileURL, LoadLater, QObject *parent = nullptr);

    // The user's data folder (XDG_DATA_HOME, ~/.local/share) +
    // "Velmora/Dictionary/words.json".
    static QString defaultURL();

    const QString &fileURL() const { return m_fileURL; }
    const QList<VocabularyEntry> &entries() const { return m_entries; }
    const std::optional<QString> &loadError() const { return m_loadError; }

    // Reads the file again; the outcome shows in `entries` and `loadError`.
    void reload();
    // The same, with the reading and decoding on a worker thread; returns
    // when the outcome shows. Meanwhile `isLoading()` is true and every
    // change is refused as `unreadable`, since the file's content is not
    // known yet. A later reload decides over an earlier one still running.
    QCoro::Task<> reloadInBackground();
    bool isLoading() const { return m_loading; }
    // The first entry with the same key as the given one.
    std::optional<VocabularyEntry> entry(const VocabularyEntry &matching) const;
    // Stores the entry, or merges it into the entry with the same key, and
    // moves it to the front. Returns the entry as stored, once the file
    // holds it. Throws StoreError.
    QCoro::Task<VocabularyEntry> save(VocabularyEntry entry);
    // Removes the entry with this identifier; nothing is written when there
    // is none.
    QCoro::Task<std::optional<VocabularyEntry>> remove(QUuid id);
    // Puts back an entry removed earlier, in date order, unless an entry with
    // its key exists again.
    QCoro::Task<> restore(VocabularyEntry entry);

signals:
    void entriesChanged();
    void loadErrorChanged();
    void loadingChanged();

private:
    // The new list made from the current one, or none when nothing changes.
    // Runs on a worker thread while its caller waits.
    using Change = std::function<std::optional<QList<VocabularyEntry>>(const QList<VocabularyEntry> &)>;
    // Waits for the changes asked before, applies `change` and writes the
    // result; publishes it once the file holds it.
    QCoro::Task<> persist(Change change);
    // The entries with the position of each key, made on the worker that
    // read or changed them: finding a key among tens of thousands costs the
    // main thread half a second.
    struct Indexed {
        QList<VocabularyEntry> entries;
        QHash<VocabularyEntry::Key, qsizetype> positions;
        static Indexed of(QList<VocabularyEntry> entries);
    };

    // The file's entries, newest first; empty when there is no file; none
    // when it cannot be loaded. Touches no store, so it may run on any thread.
    static std::optional<Indexed> read(const QString &path);
    void setEntries(Indexed indexed);
    void setLoadError(const std::optional<QString> &error);
    void setLoading(bool loading);
    void applyLoaded(std::optional<Indexed> loaded);

    QString m_fileURL;
    QList<VocabularyEntry> m_entries;
    QHash<VocabularyEntry::Key, qsizetype> m_positions;
    std::optional<QString> m_loadError;
    bool m_loading = false;
    quint64 m_loadGeneration = 0;
    // Settles when the last change asked for has ended.
    Completion<void> m_lastChange;
};
