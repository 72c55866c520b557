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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitContent();
    void placeIndicator();

    QScrollBar *m_indicator;
};
