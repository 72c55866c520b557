#pragma once

#include <QLineEdit>

// A search field with fully rounded ends and a magnifying glass before the
// text; its border takes the accent colour while it has the focus.
class SearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit SearchField(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void clearBackground();
};
