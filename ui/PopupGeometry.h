#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the popup goes and how it grows, as pure functions over screens, in
// desktop coordinates with the origin at the top left and y growing down.
namespace PopupGeometry {

inline constexpr QSizeF initialSize{324, 180};
inline constexpr double screenMargin = 12;
inline constexpr double loadingHeight = 110;
// The window's top-left corner lies this far right of and below the reference point.
inline constexpr double offsetRight = 10;
inline constexpr double offsetBelow = 6;
// The reference point lies this far below the selection's bottom edge.
inline constexpr double anchorGap = 10;
inline constexpr QRectF fallbackArea{0, 0, 1440, 900};
// Height changes of at most this much are ignored.
inline constexpr double resizeThreshold = 0.5;

struct Screen {
    QRectF frame;
    // Without panels and docks.
    QRectF available;
};

// The selection's left edge, 10 below its bottom edge; else the pointer.
QPointF referencePoint(std::optional<QRectF> anchor, QPointF pointer);

// The available area of the first screen whose frame holds the point, else of
// the primary screen, else the fallback area; inset by the screen margin.
QRectF workingArea(const QList<Screen> &screens, std::optional<qsizetype> primary, QPointF point);
QRectF inset(QRectF area);

// The size to show with: the current one, but the loading height for a
// loading state shown while the window is hidden.
QSizeF shownSize(QSizeF current, bool loading, bool visible);

// The selection's top edge less the gap; else the pointer. A window that
// opens above ends this far above it, as one below starts below the
// reference point.
double upperReference(std::optional<QRectF> anchor, QPointF pointer);

// Which edge stays when the window changes height: the top one for a window
// below the reference point, the bottom one for a window above it, so the
// selection stays uncovered either way.
enum class Growth { downward, upward };

struct Placement {
    QRectF frame;
    Growth growth;
};

// The frame of a window of `size` shown for the reference point (or centred
// in the area), kept inside the area: left then right, bottom then top, so an
// oversized window sticks to the right and top edges. A window with no room
// below opens above `upper` when there is more room there.
Placement shownFrame(QRectF area, QPointF reference, double upper, QSizeF size, bool centered);

// The frame after a height report, or nothing when the report is unusable
// (not finite, not positive) or within the threshold of the current height.
std::optional<QRectF> resizedFrame(QRectF frame, double height, QRectF area, Growth growth = Growth::downward);
// The frame at `height` rounded up and kept inside the area: the edge that
// growth keeps, x and width stay unless the area pushes the window.
QRectF fittedFrame(QRectF frame, double height, QRectF area, Growth growth = Growth::downward);
// After screens changed: the frame fitted at its own height, and moved back
// inside the area horizontally too, since the screen it was on may be gone.
QRectF refittedFrame(QRectF frame, QRectF area);

} // namespace PopupGeometry
