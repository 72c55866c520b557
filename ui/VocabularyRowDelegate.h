#pragma once

#include <QStyledItemDelegate>

// One row of the dictionary's list (VocabularyListModel): the expression at
// 14 medium and its translation at 12 in the secondary colour, each at most
// two lines, on a rounded selection in the highlight colour.
class VocabularyRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
