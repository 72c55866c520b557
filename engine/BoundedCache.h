#pragma once

#include <QHash>
#include <QString>

#include <optional>

// A map from request keys to answers that starts over, empty, when one more
// entry would exceed `capacity`. Entries are never refreshed or evicted one
// by one, so the cost of a full cache is a single clear.
template <class Value>
class BoundedCache {
public:
    explicit BoundedCache(qsizetype capacity) : m_capacity(capacity) {}

    std::optional<Value> value(const QString &key) const
    {
        auto found = m_entries.constFind(key);
        if (found == m_entries.constEnd())
            return std::nullopt;
        return *found;
    }

    void insert(Value value, const QString &key)
    {
        if (m_entries.size() >= m_capacity)
            m_entries.clear();
        m_entries.insert(key, std::move(value));
    }

    qsizetype size() const { return m_entries.size(); }

private:
    qsizetype m_capacity;
    QHash<QString, Value> m_entries;
};
