#pragma once

#include <QStyledItemDelegate>

// One row of the dictionary's list: the expression at 14 medium and its
// translation at 12 in the secondary colour, each at most two lines, on a
// rounded selection in the highlight colour.
class VocabularyRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The translation of a row, beside the expression in the display role.
    static constexpr int translationRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
