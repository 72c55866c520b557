/*
 * Holds the filtered dictionary entries as list rows and keeps a hash from each id to its row for
 * lookup. setEntries either reports changed data or resets the model, and rebuilds the hash only
 * on a reset.
 */
#include "VocabularyListModel.h"

#include <algorithm>

void VocabularyListModel::setEntries(const QList<VocabularyEntry> &entries)
{
    // Rows count as the same when the ids match position by position. Views then keep their
    // selection and repaint only, and the id hash stays valid.
    const bool sameRows = entries.size() == m_entries.size()
        && std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(),
                      [](const VocabularyEntry &a, const VocabularyEntry &b) { return a.id == b.id; });
    if (sameRows) {
        m_entries = entries;
        if (!m_entries.isEmpty())
            emit dataChanged(index(0), index(int(m_entries.size()) - 1));
        return;
    }
    beginResetModel();
    m_entries = entries;
    m_rows.clear();
    m_rows.reserve(m_entries.size());
    // When an id is duplicated, the hash keeps the last row that has it.
    for (int row = 0; row < m_entries.size(); ++row)
        m_rows.insert(m_entries[row].id, row);
    endResetModel();
}

int VocabularyListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant VocabularyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const VocabularyEntry &entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.source;
    case translationRole:
    case Qt::AccessibleDescriptionRole:
        return entry.translation;
    case idRole:
        return entry.id;
    default:
        return {};
    }
}
