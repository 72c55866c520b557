#pragma once

#include "ui/Tone.h"

#include <QWidget>

// A plain area on a filled (optionally rounded) background; the fill is a
// tone of the palette at the given opacity, so it follows the theme.
class FilledPanel : public QWidget {
    Q_OBJECT

public:
    FilledPanel(Tone fill, double opacity, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone m_fill;
    double m_opacity;
    qreal m_radius;
};
