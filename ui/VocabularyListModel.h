#pragma once

#include "vocabulary/VocabularyEntry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

// The dictionary window's list: the entries the search lets through, in the
// store's order, for a list view that lays out only what it shows. Tens of
// thousands of rows cost one copy of the list, not a widget each.
class VocabularyListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The translation of a row, beside the expression in the display role.
    static constexpr int translationRole = Qt::UserRole + 1;
    static constexpr int idRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    // The same rows in the same order only change their texts; any other
    // list starts the model over.
    void setEntries(const QList<VocabularyEntry> &entries);
    const QList<VocabularyEntry> &entries() const { return m_entries; }
    // -1 when no row has the identifier.
    int rowOf(const QUuid &id) const { return m_rows.value(id, -1); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<VocabularyEntry> m_entries;
    QHash<QUuid, int> m_rows;
};
