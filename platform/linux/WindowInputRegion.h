#pragma once

#include <QRect>

class QWindow;

// The part of a window that takes pointer input, on whichever platform Qt
// draws Velmora's windows: the SHAPE extension's input region on X11
// (XWayland included), the surface's input region on Wayland.
void setWindowInputRegion(QWindow &window, QRect region);
