/*
 * Draws a spinner: a faint full circle with a 100-degree arc on top. A looping animation that runs
 * only while the widget is shown turns the arc, storing each step's angle and repainting.
 */
#include "BusyIndicator.h"

#include "ui/Tone.h"

#include <QPainter>
#include <QVariantAnimation>

BusyIndicator::BusyIndicator(int diameter, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_rotation(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    m_rotation->setStartValue(0);
    m_rotation->setEndValue(360);
    // One turn, from 0 to 360 degrees, takes 900 ms, and a loop count of -1 repeats it until
    // hideEvent stops it.
    m_rotation->setDuration(900);
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the diameter but at least 1.5 px, so a diameter of 14 gives 1.75.
    // The circle is inset by half the stroke so the pen stays inside the widget.
    const qreal width = qMax(1.5, m_diameter / 8.0);
    const QRectF circle = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(toneColor(Tone::quaternary, palette()), width));
    painter.drawEllipse(circle);
    QPen arc(toneColor(Tone::secondary, palette()), width);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting
    // at 90 − angle with a span of −100 puts the arc's head at twelve o'clock at angle 0, and it
    // moves clockwise as the angle grows.
    painter.drawArc(circle, (90 - m_angle) * 16, -100 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    m_rotation->start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_rotation->stop();
    QWidget::hideEvent(event);
}
