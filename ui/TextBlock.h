#pragma once

#include "ui/WrappingLabel.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// A text of the interface: wrapped over as many lines as it needs, or cut to
// a few lines with an ellipsis; optionally selectable with the mouse.
class TextBlock : public WrappingLabel {
    Q_OBJECT

public:
    TextBlock(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // Shows `text`, cut to the line limit if there is one.
    void setWholeText(const QString &text);
    void setTextStyle(const QFont &font, const QColor &color);
    void setSelectable(bool selectable);
    // One line that never wraps, for short labels in rows.
    void setSingleLine();
    // Cuts the text to `lines` lines of `width` pixels, the last one ending
    // in an ellipsis when the text goes on.
    void limitLines(int lines, double width);

    // Its height comes from its width alone; a wrapped label's own minimum
    // is the height at its narrowest, which would force scroll areas open.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

    // The text as it shows in at most `lines` lines of `width`.
    static QString cutToLines(const QString &text, const QFont &font, double width, int lines);

protected:
    // A text shown again starts unselected, as a new one would.
    void hideEvent(QHideEvent *event) override;
    // A selection that takes in the ellipsis of a cut text copies the text
    // on to its end: the ellipsis stands for it.
    QString selectionToCopy() const override;

private:
    struct LineLimit {
        int lines;
        double width;
    };

    QString m_wholeText;
    std::optional<LineLimit> m_lineLimit;
};
