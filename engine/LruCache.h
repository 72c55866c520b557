#pragma once

#include <QHash>

#include <list>
#include <optional>
#include <utility>

// A map of at most `capacity` entries that forgets the least recently used
// one first. Reading an entry counts as using it.
template <class Key, class Value>
class LruCache {
public:
    explicit LruCache(qsizetype capacity) : m_capacity(capacity) {}

    std::optional<Value> value(const Key &key)
    {
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            return std::nullopt;
        touch(found->second);
        return found->first;
    }

    void insert(Value value, const Key &key)
    {
        auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            found->first = std::move(value);
            touch(found->second);
        } else {
            m_order.push_back(key);
            m_entries.insert(key, {std::move(value), std::prev(m_order.end())});
        }
        if (m_entries.size() > m_capacity) {
            m_entries.remove(m_order.front());
            m_order.pop_front();
        }
    }

    qsizetype size() const { return m_entries.size(); }

private:
    using Position = typename std::list<Key>::iterator;

    // Moves the key to the most recently used end.
    void touch(Position position) { m_order.splice(m_order.end(), m_order, position); }

    qsizetype m_capacity;
    std::list<Key> m_order; // least recently used first
    QHash<Key, std::pair<Value, Position>> m_entries;
};
