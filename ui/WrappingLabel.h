#pragma once

#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QString>

class QTextDocument;

// A selectable label whose wrapped text also breaks inside a word too long
// for a line (an address, a long compound, an identifier), as the popup's
// heights are measured, instead of running past the label's edge where the
// card or the pane cuts it off. Its menu copies what is selected: QLabel
// offers a menu only on links, and the popup never has the keyboard for
// Ctrl+C.
class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // What the menu's copy puts on the clipboard: the selection, its lines
    // separated as a document does.
    virtual QString selectionToCopy() const;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    // What QLabel lays its text out from. It lays a selectable text out in
    // a document of its own, in word-boundary wrapping, whenever one of
    // these changed and after a resize, a font or a style change; after
    // that, long words may break.
    struct Layout {
        QPointer<QTextDocument> document;
        QString text;
        Qt::Alignment alignment;
        int indent = 0;
        int margin = 0;
        QMargins contents;

        bool operator==(const Layout &other) const = default;
    };

    Layout currentLayout() const;
    void breakLongWords() const;
    void copySelection() const;

    mutable Layout m_broken;
};
