#pragma once

#include <QLabel>

// A selectable label whose wrapped text also breaks inside a word too long
// for a line (an address, a long compound, an identifier), as the popup's
// heights are measured, instead of running past the label's edge where the
// card or the pane cuts it off.
class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // QLabel lays a selectable text out in a document of its own and resets
    // it to word-boundary wrapping whenever the text or the font changes;
    // this lets it do that first and then lets long words break.
    void breakLongWords() const;
};
