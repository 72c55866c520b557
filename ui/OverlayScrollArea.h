#pragma once

#include <QScrollArea>

class QScrollBar;

// A vertical scroll area whose content keeps the whole width: the scroll
// indicator is a thin bar drawn over the content's right edge, shown only
// while there is something to scroll.
class OverlayScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit OverlayScrollArea(QWidget *content, QWidget *parent = nullptr);

    // Sizes the content to its height for the area's width; after a resize
    // that happens by itself, after a change of the content it is asked for.
    void fitContent();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void colourIndicator();
    void placeIndicator();

    QScrollBar *m_indicator;
};
