/*
 * Pure placement arithmetic in desktop coordinates. workingArea picks the inset available area of
 * the screen under a point, and shownFrame places a new window below the reference point or,
 * failing room, above the selection. fittedFrame, resizedFrame and refittedFrame keep later height
 * reports and screen changes inside that area, keeping whichever edge the growth direction holds.
 */
#include "ui/PopupGeometry.h"

#include <cmath>

namespace PopupGeometry {

QPointF referencePoint(std::optional<QRectF> anchor, QPointF pointer)
{
    if (!anchor)
        return pointer;
    // Example: a selection at (200, 300), 400 wide and 20 high, gives (200, 330); shownFrame then
    // puts the window's corner at (210, 336).
    return QPointF(anchor->left(), anchor->bottom() + anchorGap);
}

QRectF inset(QRectF area)
{
    return area.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
}

QRectF workingArea(const QList<Screen> &screens, std::optional<qsizetype> primary, QPointF point)
{
    // The first screen in list order whose frame holds the point wins; a missing or out-of-range
    // primary index falls through to the fallback area.
    for (const Screen &screen : screens) {
        if (screen.frame.contains(point))
            return inset(screen.available);
    }
    if (primary && *primary >= 0 && *primary < screens.size())
        return inset(screens[*primary].available);
    return inset(fallbackArea);
}

QSizeF shownSize(QSizeF current, bool loading, bool visible)
{
    if (loading && !visible)
        return QSizeF(current.width(), loadingHeight);
    return current;
}

double upperReference(std::optional<QRectF> anchor, QPointF pointer)
{
    if (!anchor)
        return pointer.y();
    return anchor->top() - anchorGap;
}

Placement shownFrame(QRectF area, QPointF reference, double upper, QSizeF size, bool centered)
{
    const double width = size.width();
    const double height = size.height();
    double x = reference.x() + offsetRight;
    double y = reference.y() + offsetBelow;
    Growth growth = Growth::downward;
    if (centered) {
        x = area.center().x() - width / 2;
        y = area.center().y() - height / 2;
    } else if (y + height > area.bottom() && upper - offsetBelow - area.top() > area.bottom() - y) {
        y = upper - offsetBelow - height;
        growth = Growth::upward;
    }
    x = std::max(x, area.left());
    x = std::min(x, area.right() - width);
    y = std::min(y, area.bottom() - height);
    y = std::max(y, area.top());
    return {QRectF(x, y, width, height), growth};
}

QRectF fittedFrame(QRectF frame, double height, QRectF area, Growth growth)
{
    // Example: a report of 250.2 becomes 251, capped at the area's height; upward growth keeps the
    // old bottom, so the top moves up by the difference.
    const double newHeight = std::min(area.height(), std::ceil(height));
    double y = growth == Growth::upward ? frame.bottom() - newHeight : frame.top();
    y = std::min(y, area.bottom() - newHeight);
    y = std::max(y, area.top());
    return QRectF(frame.left(), y, frame.width(), newHeight);
}

QRectF refittedFrame(QRectF frame, QRectF area)
{
    QRectF fitted = fittedFrame(frame, frame.height(), area);
    double x = std::max(fitted.left(), area.left());
    x = std::min(x, area.right() - fitted.width());
    fitted.moveLeft(x);
    return fitted;
}

std::optional<QRectF> resizedFrame(QRectF frame, double height, QRectF area, Growth growth)
{
    if (!std::isfinite(height) || height <= 0)
        return std::nullopt;
    // Example: a 180-high frame ignores a report of 180.4 but is refitted for 180.6.
    if (std::abs(frame.height() - height) <= resizeThreshold)
        return std::nullopt;
    return fittedFrame(frame, height, area, growth);
}

} // namespace PopupGeometry
