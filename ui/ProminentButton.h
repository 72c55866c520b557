#pragma once

#include <QPushButton>

// The filled button of a view's main action: a rounded body in the accent
// colour with the text (and symbol) in a colour that reads on it.
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString &text, QWidget *parent = nullptr);

    // The symbol beside the text, drawn in the text colour.
    void setSymbol(const QString &name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor labelColor() const;

    QString m_symbol;
};
