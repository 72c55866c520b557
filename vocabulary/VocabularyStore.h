#pragma once

#include "vocabulary/VocabularyEntry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <exception>
#include <optional>
#include <string>

// The personal vocabulary: the saved entries, newest first, kept in one JSON
// file that every change rewrites atomically. Memory changes only after the
// file was written. A file that failed to load is never overwritten. Main
// thread only; a large file can be read on a worker thread instead
// (reloadInBackground), so that the main thread stays free meanwhile.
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
    // moves it to the front. Returns the entry as stored.
    VocabularyEntry save(const VocabularyEntry &entry);
    // Removes the entry with this identifier; nothing is written when there
    // is none.
    std::optional<VocabularyEntry> remove(const QUuid &id);
    // Puts back an entry removed earlier, in date order, unless an entry with
    // its key exists again.
    void restore(const VocabularyEntry &entry);

signals:
    void entriesChanged();
    void loadErrorChanged();
    void loadingChanged();

private:
    void persist(const QList<VocabularyEntry> &entries);
    void setEntries(const QList<VocabularyEntry> &entries);
    void setLoadError(const std::optional<QString> &error);
    void setLoading(bool loading);
    void applyLoaded(std::optional<QList<VocabularyEntry>> loaded);

    QString m_fileURL;
    QList<VocabularyEntry> m_entries;
    std::optional<QString> m_loadError;
    bool m_loading = false;
    quint64 m_loadGeneration = 0;
};
