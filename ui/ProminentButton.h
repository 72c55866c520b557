#pragma once

#include <QPushButton>

class BusyIndicator;

// The filled button of a view's main action: a rounded body in the accent
// colour with the text (and symbol) in a colour that reads on it.
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString &text, QWidget *parent = nullptr);

    // The text, which is also the accessible name.
    void setLabel(const QString &text);
    // The symbol beside the text, drawn in the text colour.
    void setSymbol(const QString &name);
    // A small turning wheel before the text while the action runs.
    void setBusy(bool busy);
    bool isBusy() const;
    // What the body is filled with, and what the text, the symbol and the
    // wheel are drawn in on it (hovering and pressing shade the body).
    QColor bodyColor() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void colourWheel();
    // Width of what stands before the text: the symbol or the wheel.
    int leadWidth() const;
    int contentLeft() const;

    QString m_symbol;
    BusyIndicator *m_busy = nullptr;
};
