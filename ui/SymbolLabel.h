#pragma once

#include <QString>
#include <QWidget>

// A symbol standing in a row like a glyph, drawn in the widget's text colour
// (so a tone or a palette change recolours it), centred in its box.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString &name, int pixels, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_pixels;
};
