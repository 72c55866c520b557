#pragma once

#include <QWidget>

class QVariantAnimation;

// A small indeterminate spinner: an arc turning in the text colour while the
// indicator is shown.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(int diameter, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QVariantAnimation *m_rotation;
};
