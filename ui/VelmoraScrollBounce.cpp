/*
 * Configures the QScroller of a scroll area's viewport so touch drags scroll it with a vertical
 * bounce.
 */
#include "ui/VelmoraScrollBounce.h"

#include <QAbstractScrollArea>
#include <QScroller>
#include <QScrollerProperties>

void velmoraScrollBounce(QAbstractScrollArea &area)
{
    // Touch drags only: a mouse drag inside the area selects text.
    QScroller::grabGesture(area.viewport(), QScroller::TouchGesture);
    QScroller *scroller = QScroller::scroller(area.viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    // OvershootWhenScrollable bounces only when the content exceeds the viewport; horizontal
    // overshoot is switched off entirely.
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootWhenScrollable));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
}
