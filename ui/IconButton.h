#pragma once

#include <QAbstractButton>
#include <QString>

// The small borderless button of a header: a symbol at 11 points in the
// secondary colour, centred in a square (20 × 20 unless given another fixed
// size) that takes clicks over its whole area. Its label is its tooltip and
// its accessible name. It takes no focus unless given a focus policy; then
// the focus shows as a ring.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(const QString &symbol, const QString &label, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    const QString &symbol() const { return m_symbol; }
    // The tooltip and the accessible name.
    void setLabel(const QString &label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};
