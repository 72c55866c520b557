/*
 * A scroll area with its own bars turned off and a separate thin scroll bar laid over its right
 * edge. The area's hidden vertical bar still follows the content's range and value, and two
 * connections keep it and the overlay in step in both directions. Each resize fits the content to
 * the viewport width and places the overlay again; a palette change restyles the overlay.
 */
#include "ui/OverlayScrollArea.h"

#include "ui/Appearance.h"
#include "ui/VelmoraScrollBounce.h"

#include <QEvent>
#include <QScrollBar>

namespace {

// Width in pixels of the overlay bar, used both in its stylesheet and in its placement.
constexpr int indicatorWidth = 7;

} // namespace

OverlayScrollArea::OverlayScrollArea(QWidget *content, QWidget *parent)
    : QScrollArea(parent), m_indicator(new QScrollBar(Qt::Vertical, this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is sized here, from its height for the area's width: the
    // resizable mode would use the tall minimum of wrapped texts.
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    setWidget(content);
    // The card shows through; setWidget turned the content's filling on.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    colourIndicator();
    m_indicator->setCursor(Qt::ArrowCursor);

    // The hidden bar of the area and the indicator move together.
    QScrollBar *inner = verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        m_indicator->setRange(minimum, maximum);
        // The overlay shows only while the range is non-empty, so content that fits gets no bar.
        m_indicator->setVisible(maximum > minimum);
    });
    connect(inner, &QScrollBar::valueChanged, m_indicator, &QScrollBar::setValue);
    // The two bars are connected both ways. A slider emits valueChanged only when its value
    // actually changes, so the echo stops after one round trip.
    connect(m_indicator, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // Hidden until a rangeChanged signal reports something to scroll.
    m_indicator->hide();
    velmoraScrollBounce(*this);
}

void OverlayScrollArea::colourIndicator()
{
    QColor handle = Appearance::label(palette(), Appearance::Emphasis::quaternary);
    // The handle uses twice the quaternary alpha, so 0.16 becomes 0.32.
    handle.setAlphaF(handle.alphaF() * 2);
    const QString sheet =
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 20px;"
                       " margin: 0 1px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(indicatorWidth)
            .arg(handle.name(QColor::HexArgb));
    // The stylesheet is applied again only when its text differs, so a palette change that leaves
    // the colour the same causes no restyle.
    if (sheet != m_indicator->styleSheet())
        m_indicator->setStyleSheet(sheet);
}

void OverlayScrollArea::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourIndicator();
}

void OverlayScrollArea::fitContent()
{
    QWidget *content = widget();
    const int width = viewport()->width();
    // Content without height-for-width keeps the height of its size hint.
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    content->resize(width, height);
}

void OverlayScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitContent();
    // The base resize has already recomputed the hidden bar's page step for the new size, and the
    // overlay copies it so a page click on the overlay moves by the same amount.
    m_indicator->setPageStep(verticalScrollBar()->pageStep());
    placeIndicator();
}

void OverlayScrollArea::placeIndicator()
{
    m_indicator->setGeometry(width() - indicatorWidth, 0, indicatorWidth, height());
    // Raising keeps the overlay above the viewport and the content, which would otherwise cover
    // it.
    m_indicator->raise();
}
