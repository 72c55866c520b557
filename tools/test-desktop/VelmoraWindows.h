#pragma once

#include <QList>
#include <QRect>
#include <QString>

// Velmora's top-level windows as the X server lists them, with where they
// are on screen.
struct VelmoraWindow {
    QString id;
    QRect geometry;
};

QList<VelmoraWindow> velmoraWindows();
